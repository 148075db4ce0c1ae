// The class registry: callback recording, registration, the derived-from matrix, lookups, Produce.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"
#include <cstring>

// Stays 0 until InitializeAllClasses builds the matrix, then holds the highest registered class ID
// plus one, which is the matrix's side length.
UInt32 Object::ms_MaxClassID = 0;
// A square matrix stored row by row: the row is the derived class, the column the base class.
dynamic_bitset Object::ms_IsDerivedFromBitMap;

namespace
{
// One slot of the callback table, which is indexed by class ID. IDs nobody recorded leave slots
// with three null pointers, which is what IsEmpty detects.
struct ClassCallbacks
{
    Object::ClassCallback registerClass = nullptr;
    Object::ClassCallback initializeClass = nullptr;
    Object::ClassCallback cleanupClass = nullptr;
    bool IsEmpty() const { return !registerClass && !initializeClass && !cleanupClass; }
};

// Orders the keys by their text. Without it the map would compare addresses, and a name from
// another buffer would not be found.
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// Function-local statics so that registration may run from any static initialiser.
std::map<int, Object::RTTI>& RTTIMap()
{
    static std::map<int, Object::RTTI> gRTTI;
    return gRTTI;
}
// Keys point at the names held by the records of RTTIMap (std::map nodes never move).
std::map<const char*, int, CStringLess>& StringToClassIDMap()
{
    static std::map<const char*, int, CStringLess> gStringToClassID;
    return gStringToClassID;
}
// Returns the pointer itself by reference, so that callers can create the table and reset it. It
// is null before the first recording and again after CleanupAllClasses.
std::vector<ClassCallbacks>*& CallbackTable()
{
    static std::vector<ClassCallbacks>* gClassCallbacks = nullptr;
    return gClassCallbacks;
}
dynamic_bitset& RegisteredClassIDs()
{
    static dynamic_bitset gRegisteredClassIDs;
    return gRegisteredClassIDs;
}
// Gives ClassIDToString something lasting to return a reference to when the class ID is unknown.
const std::string& EmptyString()
{
    static const std::string empty;
    return empty;
}
} // namespace

void ObjectDefinesDetail::RecordClassCallbacks(int classID, void (*registerClass)(),
                                               void (*initializeClass)(), void (*cleanupClass)())
{
    Object::RegisterInitializeClassCallback(classID, registerClass, initializeClass, cleanupClass);
}

// Only stores the three callbacks; they run later, from InitializeAllClasses, CallInitializeClass
// and CleanupAllClasses, or singly through CallRegisterClassCallback.
void Object::RegisterInitializeClassCallback(int classID, ClassCallback registerClass,
                                             ClassCallback initializeClass, ClassCallback cleanupClass)
{
    if (classID < 0)
    {
        ErrorString(Format("ClassID: %d is not a valid class ID", classID));
        return;
    }
    std::vector<ClassCallbacks>*& table = CallbackTable();
    if (table == nullptr)
        table = new std::vector<ClassCallbacks>();
    // The table grows to fit the ID: recording class 7 in an empty table makes 8 slots, with 0 to
    // 6 left empty.
    if (static_cast<size_t>(classID) >= table->size())
        table->resize(static_cast<size_t>(classID) + 1);

    ClassCallbacks& entry = (*table)[classID];
    // A duplicate ID is logged, yet the later callbacks still replace the earlier ones below.
    if (!entry.IsEmpty())
    {
        QUELT_LOG(Format("ClassID: %d is already registered. ClassID's have to be unique", classID), __FILE__,
                  kLogModeDuplicateRegistration);
    }
    entry.registerClass = registerClass;
    entry.initializeClass = initializeClass;
    entry.cleanupClass = cleanupClass;
}

bool Object::HasRecordedClassCallbacks(int classID)
{
    const std::vector<ClassCallbacks>* table = CallbackTable();
    return table != nullptr && classID >= 0 && static_cast<size_t>(classID) < table->size() &&
           !(*table)[classID].IsEmpty();
}

// Registers a single class on demand. It does nothing when the class already has a record or no
// callbacks were recorded for it.
void Object::CallRegisterClassCallback(int classID)
{
    if (ClassIDToRTTI(classID) != nullptr || !HasRecordedClassCallbacks(classID))
        return;
    const ClassCallbacks& callbacks = (*CallbackTable())[classID];
    if (callbacks.registerClass != nullptr)
        callbacks.registerClass();
}

// The root of the hierarchy. No class has ID -1, so its base pointer is null, which ends every
// walk up the bases; the null factory makes Produce return null for it.
void Object::RegisterClass()
{
    RegisterClass(ClassID(Object), -1, "Object", sizeof(Object), nullptr, true);
}

// The first registration of an ID wins and later ones return without effect, so register callbacks
// may run repeatedly.
void Object::RegisterClass(int classID, int baseClassID, const std::string& name, int size,
                           FactoryFunction factory, bool isAbstract, bool isPlaceholder)
{
    std::map<int, RTTI>& classes = RTTIMap();
    if (classes.count(classID) != 0)
        return;

    RTTI& record = classes[classID];
    // The base is looked up now and kept as a pointer, so it must be registered before this class;
    // otherwise the chain would end here. The pointer stays valid because map nodes do not move.
    record.base = ClassIDToRTTI(baseClassID);
    record.factory = factory;
    record.classID = classID;
    record.className = name;
    record.size = size;
    record.isAbstract = isAbstract;
    record.isPlaceholder = isPlaceholder;
    // The key has to come from the record's own string, since the name parameter may not outlive
    // this call. If two classes share a name, the first keeps it.
    StringToClassIDMap().emplace(record.className.c_str(), classID);
}

// Runs the register callbacks, then builds the derived-from matrix from the base pointers. Until
// this has run, IsDerivedFromClassID answers false for everything.
void Object::InitializeAllClasses()
{
    std::vector<ClassCallbacks>* table = CallbackTable();
    if (table == nullptr)
        return;

    // The range loop holds iterators into the table, so a register callback must not record
    // further callbacks.
    for (const ClassCallbacks& callbacks : *table)
    {
        if (callbacks.registerClass != nullptr)
            callbacks.registerClass();
    }

    std::map<int, RTTI>& classes = RTTIMap();
    if (classes.empty())
        return;
    const UInt32 highest = static_cast<UInt32>(classes.rbegin()->first);
    if (ms_MaxClassID != 0 && ms_MaxClassID < highest + 1)
        ErrorString("ms_MaxClassID < (--gRTTI.end ())->first + 1");
    // The size is fixed by the first call. On a later call, classes with higher IDs are reported
    // above and left out of the matrix.
    if (ms_MaxClassID == 0)
        ms_MaxClassID = highest + 1;

    const size_t max = ms_MaxClassID;
    ms_IsDerivedFromBitMap.clear();
    ms_IsDerivedFromBitMap.resize(max * max, false);
    dynamic_bitset& registered = RegisteredClassIDs();
    registered.clear();
    registered.resize(max, false);

    for (size_t k = 0; k < max; ++k)
        registered.set(k, classes.count(static_cast<int>(k)) != 0);

    for (auto& [k, record] : classes)
    {
        if (static_cast<size_t>(k) >= max)
            continue;
        for (auto& [l, candidate] : classes)
        {
            if (static_cast<size_t>(l) >= max)
                continue;
            bool derived = false;
            // The walk starts at the class itself, so each class counts as derived from itself.
            for (const RTTI* walk = &record; walk != nullptr; walk = walk->base)
            {
                if (walk == &candidate)
                {
                    derived = true;
                    break;
                }
            }
            // With max 5, class 4 under base 1 is bit 4 * 5 + 1 = 21.
            ms_IsDerivedFromBitMap.set(static_cast<size_t>(k) * max + static_cast<size_t>(l), derived);
        }
    }
}

void Object::CallInitializeClass()
{
    std::vector<ClassCallbacks>* table = CallbackTable();
    if (table == nullptr)
        return;
    // Index loop: an initialize callback may record further callbacks and grow the table.
    for (size_t i = 0; i < table->size(); ++i)
    {
        if ((*table)[i].initializeClass != nullptr)
            (*table)[i].initializeClass();
    }
}

void Object::CleanupAllClasses()
{
    std::vector<ClassCallbacks>*& table = CallbackTable();
    if (table == nullptr)
        return;
    for (size_t i = 0; i < table->size(); ++i)
    {
        if ((*table)[i].cleanupClass != nullptr)
            (*table)[i].cleanupClass();
    }
    // Setting the pointer to null as well lets a later registration start a new table. The class
    // records in RTTIMap are kept.
    delete table;
    table = nullptr;
}

Object::RTTI* Object::ClassIDToRTTI(int classID)
{
    std::map<int, RTTI>& classes = RTTIMap();
    auto found = classes.find(classID);
    return found == classes.end() ? nullptr : &found->second;
}

const std::string& Object::ClassIDToString(int classID)
{
    const RTTI* record = ClassIDToRTTI(classID);
    return record ? record->className : EmptyString();
}

// Returns -1 for a null or unknown name.
int Object::StringToClassID(const char* name)
{
    if (name == nullptr)
        return -1;
    const auto& names = StringToClassIDMap();
    auto found = names.find(name);
    return found == names.end() ? -1 : found->second;
}

int Object::StringToClassID(const std::string& name)
{
    return StringToClassID(name.c_str());
}

// The result 0 stands both for an unknown class and for a class without a base, so callers cannot
// tell the two apart.
int Object::GetSuperCassID(int classID)
{
    const RTTI* record = ClassIDToRTTI(classID);
    return (record && record->base) ? record->base->classID : 0;
}

bool Object::IsDerivedFromClassID(int derivedClassID, int baseClassID)
{
    // Class IDs from data may be anything; never index outside the matrix.
    if (derivedClassID < 0 || baseClassID < 0)
        return false;
    const size_t max = ms_MaxClassID;
    const size_t derived = static_cast<size_t>(derivedClassID);
    const size_t base = static_cast<size_t>(baseClassID);
    if (derived >= max || base >= max || ms_IsDerivedFromBitMap.size() < max * max)
        return false;
    return ms_IsDerivedFromBitMap.test(derived * max + base);
}

// Appends to the vector without clearing it, in ascending class ID order. The base class itself is
// included unless onlyNonAbstract filters it out.
void Object::FindAllDerivedClasses(int baseClassID, std::vector<SInt32>& derived, bool onlyNonAbstract)
{
    for (const auto& [classID, record] : RTTIMap())
    {
        if (onlyNonAbstract && record.isAbstract)
            continue;
        if (IsDerivedFromClassID(classID, baseClassID))
            derived.push_back(classID);
    }
}

bool Object::IsPlaceholderClass(int classID)
{
    const RTTI* record = ClassIDToRTTI(classID);
    return record != nullptr && record->isPlaceholder;
}

bool Object::IsClassRegistered(int classID)
{
    return ClassIDToRTTI(classID) != nullptr;
}

const std::map<int, Object::RTTI>& Object::GetRegisteredClasses()
{
    return RTTIMap();
}

// Creates an object through its class's factory and gives it an instance ID. Returns null for an
// unknown class, a class without a factory or a factory that returns null.
Object* Object::Produce(int classID, int instanceID, BaseAllocator* allocator, ObjectCreationMode mode)
{
    const RTTI* record = ClassIDToRTTI(classID);
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    if (allocator == nullptr)
        allocator = &g_DefaultAllocator;
    Object* object = record->factory(allocator, mode);
    if (object == nullptr)
        return nullptr;

    // A caller's non-zero ID is stored in every mode, but the object is registered under it only
    // in the two default modes. With ID 0 a fresh one is allocated, without locking only in the
    // NoLock mode.
    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        if (mode == kCreateObjectDefault)
            RegisterInstanceID(object);
        else if (mode == kCreateObjectDefaultNoLock)
            RegisterInstanceIDNoLock(object);
    }
    else if (mode == kCreateObjectDefaultNoLock)
        AllocateAndAssignInstanceIDNoLock(object);
    else
        AllocateAndAssignInstanceID(object);
    return object;
}
