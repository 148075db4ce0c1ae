// Runtime/BaseClasses/NamedObject.h
// The base of assets that carry their own name (textures, meshes, materials, text assets ...).
// Serialized after the base fields: "m_Name" (string, kHintBit0).
#pragma once
#include "Runtime/BaseClasses/EditorExtension.h"
#include <string>

class NamedObject : public EditorExtension
{
    REGISTER_DERIVED_CLASS(NamedObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(NamedObject)
public:
    NamedObject(BaseAllocator* allocator, ObjectCreationMode mode) : EditorExtension(allocator, mode) {}

    const char* GetName() const override { return m_Name.c_str(); }
    // Leaves the string untouched when the name is unchanged.
    void SetName(const char* name) override;

protected:
    std::string m_Name;
};

template <class TransferFunction> void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Name, "m_Name", kHintBit0);
}
