// Runtime/Serialize/TransferFunctions/TransferKinds.h
// The definitions of the four live transfer kinds, for sources that instantiate classes' Transfer
// templates (every class source expanding IMPLEMENT_OBJECT_SERIALIZE reaches this through BaseObject.h).
#pragma once
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
