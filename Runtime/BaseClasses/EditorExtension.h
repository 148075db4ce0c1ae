// Runtime/BaseClasses/EditorExtension.h
// The base of every object that can sit in a scene or an asset file (game objects, components, named
// assets). It has no fields; it adds IsDataTemplate, which the player always answers false.
#pragma once
#include "Runtime/BaseClasses/BaseObject.h"

class EditorExtension : public Object
{
    REGISTER_DERIVED_CLASS(EditorExtension, Object)
    DECLARE_OBJECT_SERIALIZE(EditorExtension)
public:
    EditorExtension(BaseAllocator* allocator, ObjectCreationMode mode) : Object(allocator, mode) {}

    virtual bool IsDataTemplate() const { return false; }
};

template <class TransferFunction> void EditorExtension::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
