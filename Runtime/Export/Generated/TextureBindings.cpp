// Native bodies of the Texture internal calls (table: Texture.bindings).
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Mono/MonoExportUtility.h"

SInt32 Texture_CUSTOM_Internal_GetWidth(Reference<Texture> mono)
{
    return mono.GetReference().GetDataWidth();
}

SInt32 Texture_CUSTOM_Internal_GetHeight(Reference<Texture> mono)
{
    return mono.GetReference().GetDataHeight();
}
