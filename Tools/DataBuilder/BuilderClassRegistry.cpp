#include "Tools/DataBuilder/BuilderClassRegistry.h"

#include "Runtime/BaseClasses/BaseObject.h"

#include <map>
#include <vector>

namespace
{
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
            for (BuilderFillFunction fill : found->second)
                fill(object, transfer);
        }
        if (classID == ClassID(Object))
            break;
        classID = Object::GetSuperCassID(classID);
    }
}

void ClearBuilderClassRegistry()
{
    StreamFunctions().clear();
    Fillers().clear();
    ExtraFillers().clear();
}
