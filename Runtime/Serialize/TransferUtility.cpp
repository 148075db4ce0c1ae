#include "Runtime/Serialize/TransferUtility.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"

#include <cstring>

void GenerateTypeTree(Object& object, TypeTree& tree, UInt32 options)
{
    tree.Reset();
    const Object::RTTI* rtti = Object::ClassIDToRTTI(object.GetClassID());
    const int objectSize = rtti != nullptr ? rtti->size : 0;
    ProxyTransfer proxy(tree, options, &object, objectSize);
    object.VirtualRedirectTransfer(proxy);
}

const TypeTree* FindAttributeInTypeTree(const TypeTree& tree, const char* path)
{
    if (path == nullptr)
        return nullptr;
    const TypeTree* node = &tree;
    for (;;)
    {
        const char* dot = std::strchr(path, '.');
        const size_t length = dot != nullptr ? static_cast<size_t>(dot - path) : std::strlen(path);
        if (length == 0)
            return nullptr;
        const TypeTree* found = nullptr;
        for (const TypeTree& child : node->m_Children)
        {
            if (child.m_Name.size() == length && std::memcmp(child.m_Name.data(), path, length) == 0)
            {
                found = &child;
                break;
            }
        }
        if (found == nullptr)
            return nullptr;
        if (dot == nullptr)
            return found;
        node = found;
        path = dot + 1;
    }
}

TypeTree* FindAttributeInTypeTree(TypeTree& tree, const char* path)
{
    return const_cast<TypeTree*>(FindAttributeInTypeTree(static_cast<const TypeTree&>(tree), path));
}
