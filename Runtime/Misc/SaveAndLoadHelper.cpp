/*
 * Matches the slots of the manager context with the game managers that exist. LoadManagers
 * rebuilds every slot and creates what is absent through CreateManager;
 * ResetManagerContextFromLoaded refills the slots from the objects present, creates nothing and
 * returns a text of problems, empty when there are none. CollectLevelGameManagers only reads the
 * slots, so they must have been filled before it runs.
 */
#include "Runtime/Misc/SaveAndLoadHelper.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <map>

namespace
{
const char* const kSaveAndLoadSource = "Runtime/Misc/SaveAndLoadHelper";
} // namespace

// Returns null, after logging, for a class that is not a game manager or cannot be produced. The
// class check comes first because the new object is cast to GameManager without another test.
GameManager* CreateManager(int classID)
{
    if (!Object::IsDerivedFromClassID(classID, ClassID(GameManager)))
    {
        QUELT_LOG("Could not create the manager of class " + std::to_string(classID) +
                      ": it is not a game manager.",
                  kSaveAndLoadSource, kLogModeError);
        return nullptr;
    }
    Object* object = Object::Produce(classID);
    if (object == nullptr)
    {
        QUELT_LOG("Could not create the manager " + Object::ClassIDToString(classID) + " (class " +
                      std::to_string(classID) + ").",
                  kSaveAndLoadSource, kLogModeError);
        return nullptr;
    }
    object->Reset();
    object->AwakeFromLoad(kDefaultAwakeFromLoad);
    object->SetName(Object::ClassIDToString(classID).c_str());
    return static_cast<GameManager*>(object);
}

void LoadManagers(const std::vector<SInt32>& managerIDs)
{
    // A bad ID is logged and the rest still load. The resolved objects are not kept here: the
    // search below finds them together with managers that were already present.
    for (SInt32 instanceID : managerIDs)
    {
        Object* object = PPtrInstanceIDToObject(instanceID);
        if (object == nullptr || !object->IsDerivedFrom(ClassID(GameManager)))
            QUELT_LOG("manager == NULL", kSaveAndLoadSource, kLogModeError);
    }

    std::vector<Object*> existing;
    Object::FindObjectsOfType(ClassID(GameManager), &existing);
    std::map<int, std::vector<GameManager*>> byClass;
    for (Object* object : existing)
        byClass[object->GetClassID()].push_back(static_cast<GameManager*>(object));
    // The table's order is arbitrary: keep the oldest (lowest ID) of several.
    for (auto& [classID, managers] : byClass)
        std::sort(managers.begin(), managers.end(),
                  [](const GameManager* a, const GameManager* b)
                  { return a->GetInstanceID() < b->GetInstanceID(); });

    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        // Cleared before the class check, so a slot that expects no class (-1) ends up null.
        SetManagerPtrInContext(slot, nullptr);
        const int expected = context.m_ManagerClassIDs[slot];
        if (expected == -1)
            continue;
        // Indexing adds an empty list for a class with no managers, which then leads to
        // CreateManager.
        const std::vector<GameManager*>& found = byClass[expected];
        if (found.empty())
            SetManagerPtrInContext(slot, CreateManager(expected));
        else
        {
            if (found.size() > 1)
                QUELT_LOG("Multiple managers are loaded of type: " + Object::ClassIDToString(expected),
                          kSaveAndLoadSource, kLogModeError);
            SetManagerPtrInContext(slot, found.front());
        }
    }
}

std::string ResetManagerContextFromLoaded()
{
    std::string error;
    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        const int expected = context.m_ManagerClassIDs[slot];
        if (expected == -1)
            continue;
        // Remembered before the slot is cleared, to recognise the manager in use among several.
        GameManager* current = GetManagerPtrFromContext(slot);
        SetManagerPtrInContext(slot, nullptr);
        std::vector<Object*> found;
        Object::FindObjectsOfType(expected, &found);
        std::vector<GameManager*> managers;
        for (Object* object : found)
        {
            if (object->IsDerivedFrom(ClassID(GameManager)))
                managers.push_back(static_cast<GameManager*>(object));
        }
        // Only global slots add to the error text. With two instances of a global manager, one of
        // them current, the slot keeps the current one and " Too many instances of " is still
        // reported. A level slot with no manager stays null without a message.
        const bool global = slot < ManagerContext::kGlobalManagerCount;
        // A doubled manager (a damaged level can bring a second one) must not empty the slot: the
        // frame loop reads the global ones without asking. The one in use stays.
        if (managers.size() > 1 && std::find(managers.begin(), managers.end(), current) != managers.end())
            SetManagerPtrInContext(slot, current);
        if (managers.size() == 1)
            SetManagerPtrInContext(slot, managers.front());
        else if (global)
            error += (managers.empty() ? " Missing " : " Too many instances of ") +
                     Object::ClassIDToString(expected);
    }
    return error;
}

// Appends to what the caller passes in and skips IDs already there: {12} with level managers 12
// and 15 becomes {12, 15}. Empty slots and managers that are not level managers are left out.
void CollectLevelGameManagers(std::vector<SInt32>& instanceIDs)
{
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        GameManager* manager = GetManagerPtrFromContext(slot);
        if (manager == nullptr || !manager->IsDerivedFrom(ClassID(LevelGameManager)))
            continue;
        const SInt32 instanceID = manager->GetInstanceID();
        if (std::find(instanceIDs.begin(), instanceIDs.end(), instanceID) == instanceIDs.end())
            instanceIDs.push_back(instanceID);
    }
}
