// Native bodies of the QueltEngine.MaterialPropertyBlock internal calls (table:
// MaterialPropertyBlock.bindings) and the property-name conversion the bindings share.
#include "Runtime/Export/Generated/MaterialPropertyBlockBindings.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

#include <mono/metadata/object.h>

// Keeps the native block of a managed property block alive by a count and forwards script writes
// to it. InitBlock creates the block, stores its pointer in the managed object and takes the first
// reference; DestroyBlock clears that pointer and gives the reference back. The Clear and Add
// calls in between reach the properties through Block, which raises when the pointer is null.
void MonoMaterialPropertyBlock::Retain()
{
    lock.Lock();
    ++referenceCount;
    lock.Unlock();
}

void MonoMaterialPropertyBlock::Release()
{
    // The count is judged under the lock, but the delete waits until after the unlock, because the
    // mutex is a member of the block and would be destroyed while held.
    lock.Lock();
    const bool last = --referenceCount <= 0;
    lock.Unlock();
    if (last)
        delete this;
}

MonoMaterialPropertyBlock* GetNativePropertyBlock(MonoObject* block)
{
    return block != nullptr ? static_cast<MonoMaterialPropertyBlock*>(
                                  reinterpret_cast<MonoNativeRecordLayout*>(block)->nativeRecord)
                            : nullptr;
}

Vorlex::FastPropertyName MonoStringToProperty(MonoString* name)
{
    Vorlex::FastPropertyName property;
    if (name == nullptr)
        return property;
    const int length = mono_string_length(name);
    const mono_unichar2* characters = mono_string_chars(name);
    char buffer[256];
    // 255 characters leave the last of the 256 bytes for the terminator; a longer name, or one
    // with a character of 128 or more, takes the converting path below.
    bool ascii = length <= 255;
    for (int i = 0; ascii && i < length; ++i)
    {
        ascii = characters[i] < 128;
        buffer[i] = static_cast<char>(characters[i]);
    }
    if (ascii)
    {
        buffer[length] = 0;
        property.Init(buffer);
    }
    else
        property.Init(MonoStringToCpp(name).c_str());
    return property;
}

namespace
{
// Raises for a null receiver or a block already destroyed.
MaterialPropertyBlock& Block(MonoObject* self)
{
    MonoMaterialPropertyBlock* block = GetNativePropertyBlock(self);
    if (block == nullptr)
        RaiseNullExceptionObject(self);
    return block->properties;
}
} // namespace

void MaterialPropertyBlock_CUSTOM_InitBlock(MonoObject* self)
{
    auto* block = new MonoMaterialPropertyBlock;
    reinterpret_cast<MonoNativeRecordLayout*>(self)->nativeRecord = block;
    // The count starts at 0, so this raises it to 1, the managed object's own reference.
    block->Retain();
}

void MaterialPropertyBlock_CUSTOM_DestroyBlock(MonoObject* self)
{
    MonoMaterialPropertyBlock* block = GetNativePropertyBlock(self);
    // Cleared before the release, so the managed object is not left pointing at a deleted block
    // and a second destroy finds null.
    reinterpret_cast<MonoNativeRecordLayout*>(self)->nativeRecord = nullptr;
    if (block != nullptr)
        block->Release();
}

void MaterialPropertyBlock_CUSTOM_Clear(MonoObject* self)
{
    Block(self).Clear();
}

void MaterialPropertyBlock_CUSTOM_AddFloat(MonoObject* self, SInt32 nameID, float value)
{
    Block(self).AddPropertyFloat(Vorlex::FastPropertyName(nameID), value);
}

void MaterialPropertyBlock_CUSTOM_AddVector(MonoObject* self, SInt32 nameID, Vector4f& value)
{
    const float values[4] = {value.x, value.y, value.z, value.w};
    Block(self).AddPropertyVector(Vorlex::FastPropertyName(nameID), values);
}

void MaterialPropertyBlock_CUSTOM_AddColor(MonoObject* self, SInt32 nameID, ColorRGBAf& value)
{
    Block(self).AddPropertyColor(Vorlex::FastPropertyName(nameID), value);
}

void MaterialPropertyBlock_CUSTOM_AddMatrix(MonoObject* self, SInt32 nameID, Matrix4x4f& value)
{
    Block(self).AddPropertyMatrix(Vorlex::FastPropertyName(nameID), value);
}
