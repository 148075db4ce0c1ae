/*
 * Expands the class registration and serialization macros for EditorExtension.
 */
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/TransferRedirects.h"

IMPLEMENT_CLASS(EditorExtension)
IMPLEMENT_OBJECT_SERIALIZE(EditorExtension)
