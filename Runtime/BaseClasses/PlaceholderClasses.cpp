/*
 * Supplies placeholder classes for rows of the engine class table that have no recorded callbacks,
 * so their IDs can still be registered and, unless abstract, produced. Each placeholder is a
 * template instance picked by row number and derived from the nearest core class above it.
 * RegisterPlaceholderClasses fills a table with one registration function per non-core row, then
 * records those still needed; registration itself happens when the recorded callback is called.
 */
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/GameCode/Behaviour.h"
#include <type_traits>
#include <utility>

namespace
{
// The nearest class of the core on the row's base chain (the row itself excluded).
constexpr int NearestCoreBase(int classID)
{
    // Climbs baseClassID row by row until it reaches a core class or an ID of 0 or less; an ID
    // missing from the table continues as Object.
    const int index = FindEngineClassTableIndex(classID);
    int base = index < 0 ? ClassID(Object) : kEngineClassTable[index].baseClassID;
    while (base > 0 && !IsBaseClassesClassID(base))
    {
        const int baseIndex = FindEngineClassTableIndex(base);
        base = baseIndex < 0 ? ClassID(Object) : kEngineClassTable[baseIndex].baseClassID;
    }
    return base;
}

// The C++ base of placeholders on Behaviour's chain: an enabled state, but no manager to join.
class PlaceholderBehaviourBase : public Behaviour
{
public:
    PlaceholderBehaviourBase(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode)
    {
    }
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// Left undefined, so a row whose nearest core base has no specialization below fails to compile.
template <int kCoreClassID> struct CoreClass;
template <> struct CoreClass<ClassID(Behaviour)>
{
    typedef PlaceholderBehaviourBase type;
};
template <> struct CoreClass<ClassID(EditorExtension)>
{
    typedef EditorExtension type;
};
template <> struct CoreClass<ClassID(Component)>
{
    typedef Quelt::Component type;
};
template <> struct CoreClass<ClassID(NamedObject)>
{
    typedef NamedObject type;
};
template <> struct CoreClass<ClassID(TextAsset)>
{
    typedef TextAsset type;
};
template <> struct CoreClass<ClassID(GameManager)>
{
    typedef GameManager type;
};
template <> struct CoreClass<ClassID(GlobalGameManager)>
{
    typedef GlobalGameManager type;
};
template <> struct CoreClass<ClassID(LevelGameManager)>
{
    typedef LevelGameManager type;
};

// Declares no transfer redirects of its own, so its objects are transferred with the core base's
// fields only.
template <size_t kRow>
class PlaceholderObject : public CoreClass<NearestCoreBase(kEngineClassTable[kRow].classID)>::type
{
    typedef typename CoreClass<NearestCoreBase(kEngineClassTable[kRow].classID)>::type Base;

public:
    PlaceholderObject(BaseAllocator* allocator, ObjectCreationMode mode) : Base(allocator, mode) {}
    // Without this override the object would report the core base's class ID.
    int GetClassID() const override { return kEngineClassTable[kRow].classID; }

    static Object* PRODUCE(BaseAllocator* allocator, ObjectCreationMode mode)
    {
        return ObjectDefinesDetail::Producer<PlaceholderObject, kEngineClassTable[kRow].isAbstract>::Produce(
            allocator, mode);
    }

    // Registers the base first; a placeholder base does the same, so a chain of placeholders
    // registers from the top down.
    static void RegisterClass()
    {
        const ClassTableRow& row = kEngineClassTable[kRow];
        // The base may be a placeholder or a class of any area: run whatever it recorded.
        if (Object::ClassIDToRTTI(row.baseClassID) == nullptr)
            Object::CallRegisterClassCallback(row.baseClassID);
        Object::RegisterClass(row.classID, row.baseClassID, row.className, sizeof(PlaceholderObject),
                              &PRODUCE, row.isAbstract, true);
    }
};

typedef void (*RegisterFunction)();
RegisterFunction gPlaceholderRegisterFunctions[kEngineClassCount];

// The core's own rows never get a placeholder (their classes are in this library).
template <size_t kRow> RegisterFunction PlaceholderRegisterFunction()
{
    // The discarded branch keeps PlaceholderObject from being instantiated for core rows.
    if constexpr (IsBaseClassesClassID(kEngineClassTable[kRow].classID))
        return nullptr;
    else
        return &PlaceholderObject<kRow>::RegisterClass;
}

template <size_t... kRows> void FillRegisterFunctions(std::index_sequence<kRows...>)
{
    ((gPlaceholderRegisterFunctions[kRows] = PlaceholderRegisterFunction<kRows>()), ...);
}
} // namespace

int RegisterPlaceholderClasses()
{
    // Must precede the loop, which reads the function pointers from this table.
    FillRegisterFunctions(std::make_index_sequence<kEngineClassCount>());
    int recorded = 0;
    for (size_t row = 0; row < kEngineClassCount; ++row)
    {
        const int classID = kEngineClassTable[row].classID;
        // Callbacks recorded earlier win, so real classes have to be recorded before this call;
        // skipped rows are not counted in the result.
        if (IsBaseClassesClassID(classID) || Object::HasRecordedClassCallbacks(classID))
            continue;
        Object::RegisterInitializeClassCallback(classID, gPlaceholderRegisterFunctions[row], nullptr,
                                                nullptr);
        ++recorded;
    }
    return recorded;
}
