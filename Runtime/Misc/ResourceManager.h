// Runtime/Misc/ResourceManager.h
// The assets that scripts load by path (Resources.Load): the resource manager (class 147, manager-
// context slot 14) holds a multimap from lower-case asset path to object reference, built into the
// main data; a path may name several objects, visited in the container's order. It lives for the run.
// Main thread only.
#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include <map>
#include <string>

class ResourceManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(ResourceManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(ResourceManager)

public:
    typedef std::multimap<std::string, PPtr<Object>> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    ResourceManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // Every entry, in key order.
    Range GetAll() const { return Range(m_Container.begin(), m_Container.end()); }
    // The entries whose key equals the path lower-cased.
    Range GetPathRange(const std::string& path) const;

    // Adds an entry under the lower-cased path (the data builder's and tests' way in).
    void AddResource(const std::string& path, Object* object);
    const Container& GetContainer() const { return m_Container; }

    // The unused-asset collection keeps the manager but does not follow its references: an asset that
    // only the container names is unloaded, and loads again from its file when asked for.
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

private:
    Container m_Container;
};

template <class TransferFunction> void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Container, "m_Container");
}
