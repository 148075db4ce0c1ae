/*
 * Expands the registration and serialization macros for Filter and Pipeline.
 */
#include "Runtime/BaseClasses/Filter.h"
#include "Runtime/BaseClasses/TransferRedirects.h"

IMPLEMENT_ABSTRACT_CLASS(Filter)
IMPLEMENT_OBJECT_SERIALIZE(Filter)
IMPLEMENT_CLASS(Pipeline)
IMPLEMENT_OBJECT_SERIALIZE(Pipeline)
