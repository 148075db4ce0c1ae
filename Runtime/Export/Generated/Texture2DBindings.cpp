// Native bodies of the QueltEngine.Texture2D internal calls (table: Texture2D.bindings). Members that
// read pixels first require a readable texture whose data scripts may read.
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

#include <cstring>
#include <mono/metadata/object.h>

namespace
{
Texture2D& ReadableTexture(Reference<Texture2D> self)
{
    Texture2D& texture = self.GetReference();
    if (!texture.IsReadable())
        RaiseMonoException(
            "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
            "can make the texture readable in the Texture Import Settings.",
            texture.GetName());
    if (!texture.GetReadAllowed())
        RaiseSecurityException("No read access to the texture data: %s", texture.GetName());
    return texture;
}
} // namespace

MonoArray* Texture2D_CUSTOM_EncodeToPNG(Reference<Texture2D> self)
{
    Texture2D& texture = ReadableTexture(self);
    std::vector<uint8_t> file;
    if (!texture.EncodeToPNG(file))
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), file.size());
    std::memcpy(mono_array_addr(array, uint8_t, 0), file.data(), file.size());
    return array;
}
