// Runtime/BaseClasses/TransferRedirects.h
// Included by every source file that expands IMPLEMENT_OBJECT_SERIALIZE. While QUELT_TRANSFER_REDIRECTS
// is 0 (ObjectDefines.h) it adds nothing. The serialization layer switches the redirects on by setting
// QUELT_TRANSFER_REDIRECTS to 1 and including the definitions of its transfer kinds below; no class
// source needs changing.
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"

#if QUELT_TRANSFER_REDIRECTS
// The transfer kinds' definitions go here.
#endif
