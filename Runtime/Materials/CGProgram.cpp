/*
 * Registers CGProgram and its serialization; the header holds the rest.
 */
#include "Runtime/Materials/CGProgram.h"
#include "Runtime/BaseClasses/TransferRedirects.h"

IMPLEMENT_CLASS(CGProgram)
IMPLEMENT_OBJECT_SERIALIZE(CGProgram)
