// The native block behind a managed MaterialPropertyBlock, shared by reference count: the managed
// object holds one reference; the block is deleted when the last holder releases it. The lock guards
// only the count.
#pragma once
#include "Runtime/Materials/Material.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Threads/Mutex.h"

struct MonoMaterialPropertyBlock
{
    MaterialPropertyBlock properties;
    Mutex lock;
    int referenceCount = 0;

    void Retain();
    void Release();
};

// The block of a managed MaterialPropertyBlock; null for null or a destroyed block.
MonoMaterialPropertyBlock* GetNativePropertyBlock(MonoObject* block);

// The identifier of a shader property name (ASCII names up to 255 characters without allocating).
Vorlex::FastPropertyName MonoStringToProperty(MonoString* name);
