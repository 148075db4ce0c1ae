/*
 * Stores and finds assets by path, lower-casing on both sides so that "UI/Icon" finds "ui/icon".
 */
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Utilities/StringUtilities.h"

IMPLEMENT_CLASS(ResourceManager)
IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

ResourceManager::ResourceManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode)
{
}

// An unknown path gives an empty range, with first equal to second.
ResourceManager::Range ResourceManager::GetPathRange(const std::string& path) const
{
    return m_Container.equal_range(ToLower(path));
}

void ResourceManager::AddResource(const std::string& path, Object* object)
{
    m_Container.insert(std::make_pair(ToLower(path), PPtr<Object>(object)));
}
