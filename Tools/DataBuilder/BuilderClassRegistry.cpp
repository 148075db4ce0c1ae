/*
 * Keeps the builder's per-class functions in five tables keyed by class ID and looks them up or
 * runs them for an object. Fillers and stream functions are single entries found by exact class.
 * Extra fillers, completions and checks are lists, run for the object's class and then for each
 * base up to Object. The tables have no locking, so recording has to be finished before other
 * threads read them.
 */
#include "Tools/DataBuilder/BuilderClassRegistry.h"

#include "Runtime/BaseClasses/BaseObject.h"

#include <map>
#include <vector>

namespace
{
// Being a function-local static, the table is built on first call, so it is ready even for a
// registration made during static initialization.
std::map<int, BuilderFillFunction>& Fillers()
{
    static std::map<int, BuilderFillFunction> fillers;
    return fillers;
}

std::map<int, std::vector<BuilderFillFunction>>& ExtraFillers()
{
    static std::map<int, std::vector<BuilderFillFunction>> fillers;
    return fillers;
}

std::map<int, std::vector<BuilderCompleteFunction>>& Completions()
{
    static std::map<int, std::vector<BuilderCompleteFunction>> completions;
    return completions;
}

std::map<int, std::vector<BuilderCheckFunction>>& Checks()
{
    static std::map<int, std::vector<BuilderCheckFunction>> checks;
    return checks;
}

std::map<int, BuilderStreamFunction>& StreamFunctions()
{
    static std::map<int, BuilderStreamFunction> functions;
    return functions;
}
} // namespace

void RegisterBuilderStreamedData(int classID, BuilderStreamFunction stream)
{
    StreamFunctions()[classID] = stream;
}

BuilderStreamFunction FindBuilderStreamedData(int classID)
{
    // Uses find, not the index operator, so that a lookup never adds an empty entry to the table.
    auto found = StreamFunctions().find(classID);
    return found == StreamFunctions().end() ? nullptr : found->second;
}

void RegisterBuilderFiller(int classID, BuilderFillFunction fill)
{
    Fillers()[classID] = fill;
}

BuilderFillFunction FindBuilderFiller(int classID)
{
    auto found = Fillers().find(classID);
    return found != Fillers().end() ? found->second : nullptr;
}

void RegisterBuilderExtraFields(int classID, BuilderFillFunction fill)
{
    // Duplicates are not filtered: a function recorded twice for a class runs twice.
    ExtraFillers()[classID].push_back(fill);
}

void FillBuilderExtraFields(Object& object, JSONRead& transfer)
{
    int classID = object.GetClassID();
    // The chain ends at Object (0), whose base query also answers 0.
    for (int guard = 0; guard < 256; ++guard)
    {
        auto found = ExtraFillers().find(classID);
        if (found != ExtraFillers().end())
        {
            // A filler must not record another one for the same class while this loop runs,
            // because growing the vector would invalidate the iteration.
            for (BuilderFillFunction fill : found->second)
                fill(object, transfer);
        }
        // Tested after the lookup, so functions recorded for Object itself still run. The guard
        // bounds the walk at 256 classes should a chain never reach Object.
        if (classID == ClassID(Object))
            break;
        classID = Object::GetSuperCassID(classID);
    }
}

void RegisterBuilderCompletion(int classID, BuilderCompleteFunction complete)
{
    Completions()[classID].push_back(complete);
}

void CompleteBuiltObject(Object& object)
{
    int classID = object.GetClassID();
    for (int guard = 0; guard < 256; ++guard)
    {
        auto found = Completions().find(classID);
        if (found != Completions().end())
        {
            for (BuilderCompleteFunction complete : found->second)
                complete(object);
        }
        if (classID == ClassID(Object))
            break;
        classID = Object::GetSuperCassID(classID);
    }
}

void RegisterBuilderCheck(int classID, BuilderCheckFunction check)
{
    Checks()[classID].push_back(check);
}

// Every check runs even after one has failed, so a single call gathers all the complaints. A check
// recorded for Joint also covers the classes derived from it.
std::vector<std::string> CheckBuiltObject(const Object& object)
{
    std::vector<std::string> messages;
    int classID = object.GetClassID();
    for (int guard = 0; guard < 256; ++guard)
    {
        auto found = Checks().find(classID);
        if (found != Checks().end())
        {
            for (BuilderCheckFunction check : found->second)
                if (std::string message = check(object); !message.empty())
                    messages.push_back(message);
        }
        if (classID == ClassID(Object))
            break;
        classID = Object::GetSuperCassID(classID);
    }
    return messages;
}

// Once InitializeDataBuilderEngine has run, calling it again does not refill these tables, since
// it returns early; RegisterDataBuilderClasses has to be called directly.
void ClearBuilderClassRegistry()
{
    Completions().clear();
    Checks().clear();
    StreamFunctions().clear();
    Fillers().clear();
    ExtraFillers().clear();
}
