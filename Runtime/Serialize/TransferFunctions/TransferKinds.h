// Runtime/Serialize/TransferFunctions/TransferKinds.h
// The definitions of the live transfer kinds, for sources that instantiate classes' Transfer templates
// (the class sources that expand IMPLEMENT_OBJECT_SERIALIZE, serialized files, tests).
// RemapPPtrTransfer, the fourth live kind, arrives with the reference-remapping module.
#pragma once
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
