/*
 * Loads the managed script assemblies named in the script manager's data and ties them to the
 * engine's native types. AwakeFromLoad builds a mask of assemblies and hands it to ReloadAssembly,
 * which releases the old managed instances, fills m_ScriptImages, checks the managed object layout
 * and then rebuilds the class ID tables, the common classes, the scripts and the behaviours, in
 * that order. The tables live in the manager but are read through three globals, which have to be
 * published again after a resize. Later lookups go from a class or assembly name to an image slot,
 * where index 0 is the engine assembly. The free functions at the end call managed methods, log
 * what they throw, and convert an argument through a managed helper when it does not fit.
 */
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/AssemblyFileCheck.h"
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptCallDispatch.h"
#include "Runtime/Mono/ScriptStackTrace.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

const char* const kEngineNameSpace = "QueltEngine";

// These three are views into the vectors of the manager that published last, indexed by class ID.
// They own nothing, so a vector that reallocates without a new Publish would leave them dangling.
MonoClass** gClassIDToClass = nullptr;
MonoVTable** gClassIDToVTable = nullptr;
int gClassIDTableSize = 0;

namespace
{
// Each hook is tested before it is called, so a hook that is not set turns its step of the reload
// into a no-op.
ScriptComponentReloadHooks gReloadHooks;

// The one size serves both tables, so the two vectors must have the same length. Empty vectors are
// published as null, which the lookups test before they index.
void Publish(std::vector<MonoClass*>& classes, std::vector<MonoVTable*>& vtables)
{
    gClassIDToClass = classes.empty() ? nullptr : classes.data();
    gClassIDToVTable = vtables.empty() ? nullptr : vtables.data();
    gClassIDTableSize = static_cast<int>(classes.size());
}

// A null on either side answers false, so callers can pass lookup results straight in. The last
// argument makes the runtime accept interfaces as well as base classes.
bool DerivesFrom(MonoClass* klass, MonoClass* base)
{
    return klass && base && mono_class_is_subclass_of(klass, base, true);
}

// One field that native code reads in place: the managed field's offset after the object header
// must be the engine record's offset.
struct LayoutField
{
    const char* className;
    const char* fieldName;
    // Counted from the first byte after the object header, for classes and value types alike.
    // CheckField brings the runtime's number to the same base.
    size_t nativeOffset;
};

// The native wrapper record begins with the object header, so the header's size is taken off here
// to get the same base that CheckField uses.
const LayoutField kObjectLayout[] = {
    {"Object", "m_InstanceID", offsetof(MonoObjectWrapperLayout, instanceID) - sizeof(MonoObject)},
    {"Object", "m_CachedPtr", offsetof(MonoObjectWrapperLayout, cachedPtr) - sizeof(MonoObject)},
};

// The offsets of value types start at the record itself, because the native records have no
// header. The matrix rows are column by column: the index is the first digit plus four times the
// second, so e12 is 1 + 4 * 2 = 9, at byte 36. A row here is read only when its class name is also
// in kValueSizes, since that table drives the loop.
const LayoutField kValueLayouts[] = {
    {"Vector2", "x", offsetof(Vector2f, x)},
    {"Vector2", "y", offsetof(Vector2f, y)},
    {"Vector3", "x", offsetof(Vector3f, x)},
    {"Vector3", "y", offsetof(Vector3f, y)},
    {"Vector3", "z", offsetof(Vector3f, z)},
    {"Vector4", "x", offsetof(Vector4f, x)},
    {"Vector4", "y", offsetof(Vector4f, y)},
    {"Vector4", "z", offsetof(Vector4f, z)},
    {"Vector4", "w", offsetof(Vector4f, w)},
    {"Quaternion", "x", offsetof(Quaternionf, x)},
    {"Quaternion", "y", offsetof(Quaternionf, y)},
    {"Quaternion", "z", offsetof(Quaternionf, z)},
    {"Quaternion", "w", offsetof(Quaternionf, w)},
    {"Color", "r", offsetof(ColorRGBAf, r)},
    {"Color", "g", offsetof(ColorRGBAf, g)},
    {"Color", "b", offsetof(ColorRGBAf, b)},
    {"Color", "a", offsetof(ColorRGBAf, a)},
    {"Color32", "r", offsetof(ColorRGBA32, r)},
    {"Color32", "g", offsetof(ColorRGBA32, g)},
    {"Color32", "b", offsetof(ColorRGBA32, b)},
    {"Color32", "a", offsetof(ColorRGBA32, a)},
    {"Matrix4x4", "e00", 0 * sizeof(float)},
    {"Matrix4x4", "e10", 1 * sizeof(float)},
    {"Matrix4x4", "e20", 2 * sizeof(float)},
    {"Matrix4x4", "e30", 3 * sizeof(float)},
    {"Matrix4x4", "e01", 4 * sizeof(float)},
    {"Matrix4x4", "e11", 5 * sizeof(float)},
    {"Matrix4x4", "e21", 6 * sizeof(float)},
    {"Matrix4x4", "e31", 7 * sizeof(float)},
    {"Matrix4x4", "e02", 8 * sizeof(float)},
    {"Matrix4x4", "e12", 9 * sizeof(float)},
    {"Matrix4x4", "e22", 10 * sizeof(float)},
    {"Matrix4x4", "e32", 11 * sizeof(float)},
    {"Matrix4x4", "e03", 12 * sizeof(float)},
    {"Matrix4x4", "e13", 13 * sizeof(float)},
    {"Matrix4x4", "e23", 14 * sizeof(float)},
    {"Matrix4x4", "e33", 15 * sizeof(float)},
    {"Rect", "m_XMin", offsetof(Rectf, x)},
    {"Rect", "m_YMin", offsetof(Rectf, y)},
    {"Rect", "m_Width", offsetof(Rectf, width)},
    {"Rect", "m_Height", offsetof(Rectf, height)},
    {"Bounds", "m_Center", offsetof(AABB, m_Center)},
    {"Bounds", "m_Extents", offsetof(AABB, m_Extent)},
    // Ray keeps its two vectors private, origin first.
    {"Ray", "m_Origin", 0},
    {"Ray", "m_Direction", sizeof(Vector3f)},
    {"Plane", "m_Normal", offsetof(Plane, normal)},
    {"Plane", "m_Distance", offsetof(Plane, distance)},
};

// The whole size is compared as well as the fields, because offsets cannot show an extra field at
// the end. A managed Matrix4x4 with a seventeenth float would pass all its field rows and be
// caught by its size alone.
struct ValueSize
{
    const char* className;
    size_t nativeSize;
};
const ValueSize kValueSizes[] = {
    {"Vector2", sizeof(Vector2f)},     {"Vector3", sizeof(Vector3f)},
    {"Vector4", sizeof(Vector4f)},     {"Quaternion", sizeof(Quaternionf)},
    {"Color", sizeof(ColorRGBAf)},     {"Color32", sizeof(ColorRGBA32)},
    {"Matrix4x4", sizeof(Matrix4x4f)}, {"Rect", sizeof(Rectf)},
    {"Bounds", sizeof(AABB)},          {"Ray", sizeof(Ray)},
    {"Plane", sizeof(Plane)},
};

// Answers whether the field sits where native code expects it; logs the mismatch otherwise.
bool CheckField(MonoImage* image, const LayoutField& f)
{
    MonoClass* klass = mono_class_from_name(image, kEngineNameSpace, f.className);
    if (klass == nullptr)
        return true; // a class the assembly does not define yet is checked when it does
    MonoClassField* field = mono_class_get_field_from_name(klass, f.fieldName);
    // Stays -1 for a field that does not exist. That equals none of the expected offsets, so the
    // code falls through to the message that says the field is missing.
    long offset = -1;
    // The runtime counts field offsets from the start of the boxed object, for value types too. On
    // a 64-bit platform the header is 16 bytes, so Matrix4x4.e10 is reported at 20, and 20 - 16 =
    // 4 matches its row.
    if (field != nullptr)
        offset = static_cast<long>(mono_field_get_offset(field)) - static_cast<long>(sizeof(MonoObject));
    if (offset == static_cast<long>(f.nativeOffset))
        return true;
    std::string text =
        std::string("Managed field ") + kEngineNameSpace + "." + f.className + "." + f.fieldName;
    text += field ? " is at offset " + std::to_string(offset) : std::string(" is missing");
    text += ", the engine expects offset " + std::to_string(f.nativeOffset);
    QUELT_LOG(text, __FILE__, kLogModeError);
    return false;
}
} // namespace

// The hooks are copied, so the caller's structure need not outlive the call. They have to be in
// place before ReloadAssembly runs, or existing behaviours are neither released nor rebuilt.
void SetScriptComponentReloadHooks(const ScriptComponentReloadHooks& hooks)
{
    gReloadHooks = hooks;
}

const ScriptComponentReloadHooks& GetScriptComponentReloadHooks()
{
    return gReloadHooks;
}

namespace ScriptComponentReloadServices
{
// ReloadAssembly calls this for each behaviour before the assemblies are loaded, while the old
// classes are still the current ones.
void ReleaseMonoInstance(Object& behaviour)
{
    if (gReloadHooks.releaseMonoInstance)
        gReloadHooks.releaseMonoInstance(&behaviour);
}

// The counterpart of the release. It comes last in the reload, when the class tables and each
// script's class are up to date, and it is not reached when the engine assembly is unusable.
void RebuildMonoInstance(Object& behaviour)
{
    if (gReloadHooks.rebuildMonoInstance)
        gReloadHooks.rebuildMonoInstance(&behaviour);
}
} // namespace ScriptComponentReloadServices

IMPLEMENT_CLASS(MonoManager)
IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

MonoManager::MonoManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
{
    // Without an image this still sizes and publishes the tables, filled with null. A class ID
    // lookup made before the first load therefore answers null.
    RebuildClassIDToMonoClass(nullptr, nullptr);
}

MonoManager::~MonoManager()
{
    // The globals are cleared only if they still point into this manager's table. If another
    // manager has published since, its tables must stay in force.
    if (gClassIDToClass == (m_ClassIDToMonoClass.empty() ? nullptr : m_ClassIDToMonoClass.data()))
    {
        gClassIDToClass = nullptr;
        gClassIDToVTable = nullptr;
        gClassIDTableSize = 0;
    }
    RegisterLogPreprocessor(nullptr);
    ForgetScriptFrameLocations();
}

// The list of assembly names must already be filled when this runs, because both the mask and the
// paths are derived from it.
void MonoManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ReloadAssembly(GetAvailableDllAssemblyMask());
}

// Chooses which entries of the name list are loaded. With four names, of which the third exists on
// disk and the fourth does not, the mask is 1, 0, 1, 0. An absent file from index 2 on is thus
// left out quietly rather than reported as a failed load.
dynamic_bitset MonoManager::GetAvailableDllAssemblyMask() const
{
    dynamic_bitset mask(m_AssemblyNames.size(), false);
    // The engine assembly is requested without looking for its file, so that its absence is
    // reported as a load failure instead of being skipped.
    if (!m_AssemblyNames.empty())
        mask.set(0, true);
    // Index 1 keeps its cleared bit; FindScriptWithoutAssembly relies on this in its message. A
    // name that is no plain file name gets its bit set although no file is looked up, so that
    // LoadAssemblies can refuse it and record the reason.
    for (size_t i = 2; i < m_AssemblyNames.size(); ++i)
        mask.set(i, !IsPlainAssemblyFileName(m_AssemblyNames[i]) ||
                        IsFileCreated(PathToAbsolutePath(GetAssemblyPath(static_cast<int>(i)))));
    return mask;
}

// The path is relative to the data folder root used by PathToAbsolutePath. The index is not
// checked here and must lie within the name list.
std::string MonoManager::GetAssemblyPath(int index) const
{
    return AppendPathName("Managed", m_AssemblyNames[static_cast<size_t>(index)]);
}

// Fills the image slots for the set bits. A failure does not stop the loop: the slot stays null, a
// sentence goes into m_AssemblyProblems and the next assembly is tried. ReloadAssembly then
// recognises failures by the null slots.
void MonoManager::LoadAssemblies(const dynamic_bitset& mask)
{
    m_AssemblyProblems.clear();
    std::vector<std::string> searchFolders = gMonoPaths;
    if (searchFolders.empty())
        searchFolders.push_back(PathToAbsolutePath("Managed"));
    // One checker serves the whole loop, so what it learns from one assembly is there when the
    // next is checked.
    AssemblyFileCheck check(searchFolders, IsMonoFullAot());
    // The runtime's start checked the core library in these folders.
    if (IsMonoRunning() && searchFolders == gMonoPaths)
        check.TakeAsChecked(kCoreLibraryName);
    auto refuse = [this](const std::string& problem)
    {
        printf_console("%s\n", problem.c_str());
        m_AssemblyProblems.push_back(problem);
    };
    for (size_t i = 0; i < mask.size(); ++i)
    {
        // The mask may be longer than the name list, in which case the name is empty. The
        // conditional yields a temporary string, which the const reference keeps alive for the
        // rest of the iteration.
        const std::string& name = i < m_AssemblyNames.size() ? m_AssemblyNames[i] : std::string();
        if (!mask.test(i))
        {
            // A cleared bit empties an existing slot but does not lengthen the list.
            if (i < m_ScriptImages.size())
                m_ScriptImages[i] = nullptr;
            continue;
        }
        // Slot numbers have to equal assembly indices. With the mask 1, 0, 1 the list grows to one
        // entry, is left alone at index 1, then grows to three, and slot 1 is null.
        if (m_ScriptImages.size() < i + 1)
            m_ScriptImages.resize(i + 1, nullptr);
        // Cleared first, so that every early continue below leaves a null slot and not the image
        // of an earlier load.
        m_ScriptImages[i] = nullptr;
        if (i >= m_AssemblyNames.size())
            continue;

        // A name from the data file never leaves the Managed folder: it is refused unread.
        if (!IsPlainAssemblyFileName(name))
        {
            refuse("The script manager's assembly name \"" + name +
                   "\" is no plain file name in the Managed folder; it is not loaded");
            continue;
        }
        const std::string relative = GetAssemblyPath(static_cast<int>(i));
        // The absolute path names the image: the runtime finds the AOT image as that path plus ".so".
        const std::string absolute = PathToAbsolutePath(relative);
        std::string bytes;
        if (!IsFileCreated(absolute) || !ReadStringFromFile(&bytes, absolute))
        {
            refuse("The assembly " + relative +
                   (IsFileCreated(absolute) ? " cannot be read" : " is missing"));
            continue;
        }
        // The checker sees the same bytes that are handed to the runtime below, not a second read
        // of the file. An empty answer means there is no objection.
        const std::string problem = check.Check(absolute, bytes);
        if (!problem.empty())
        {
            refuse(problem);
            continue;
        }
        MonoImageOpenStatus status = MONO_IMAGE_OK;
        // The first true asks the runtime to copy the data, which is needed because the byte
        // string dies at the end of this iteration. The false asks for a normal image, not a
        // reflection-only one.
        MonoImage* image = mono_image_open_from_data_with_name(
            bytes.data(), static_cast<uint32_t>(bytes.size()), true, &status, false, absolute.c_str());
        if (image == nullptr || status != MONO_IMAGE_OK)
        {
            printf_console("Failed loading assembly %s\n", relative.c_str());
            m_AssemblyProblems.push_back("The scripting runtime could not open the assembly " + relative);
            continue;
        }
        // An opened image alone cannot be executed from; this step registers it as an assembly.
        // The absolute path is given again so that image and assembly carry the same name.
        MonoAssembly* assembly = mono_assembly_load_from_full(image, absolute.c_str(), &status, false);
        if (assembly == nullptr || status != MONO_IMAGE_OK)
        {
            printf_console("Failed loading assembly '%s'\n", relative.c_str());
            m_AssemblyProblems.push_back("The scripting runtime could not load the assembly " + relative);
            continue;
        }
        // The image is asked back from the assembly, so the slot holds the one the loaded assembly
        // really uses.
        m_ScriptImages[i] = mono_assembly_get_image(assembly);
    }
}

// The order of the steps matters: old instances and wrappers go first, then the assemblies are
// loaded, then tables, scripts and behaviours are rebuilt, each from the one before. A failed
// script assembly only changes the result and the rest goes on. An unusable engine assembly ends
// the reload early with everything set to null.
int MonoManager::ReloadAssembly(const dynamic_bitset& mask)
{
    // Nothing may be read on the loading thread while wrappers and instances are released and rebuilt:
    // the queued loads finish first and the thread stops (it starts again with the next load).
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    StopPreloadManager();
    // The load failures below are logged under this manager's instance ID, so removing by that ID
    // clears the messages of an earlier attempt before new ones are written.
    RemoveErrorWithIdentifierFromConsole(GetInstanceID());
    if (!m_ScriptImages.empty())
        QUELT_LOG("Reload Assembly may not be called multiple times in the player", __FILE__, kLogModeError);

    // IDs are kept instead of pointers because releasing, loading and rebuilding can run code that
    // destroys objects. Each ID is resolved again before use and skipped if its object is gone.
    std::vector<SInt32> behaviours;
    Object::FindAllDerivedObjects(ClassID(MonoBehaviour), &behaviours);
    for (SInt32 id : behaviours)
        if (Object* behaviour = Object::IDToPointer(id))
            ScriptComponentReloadServices::ReleaseMonoInstance(*behaviour);

    // The behaviours have been released by now; this drops the managed wrappers of every other
    // kind of object too, so that none survives from before the load.
    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID(Object), &objects);
    for (Object* object : objects)
        if (object->GetCachedMonoObject() != nullptr)
            object->SetCachedMonoObject(nullptr);

    SetSecurityMode();
    ResetScriptingTypeCaches();
    ForgetScriptFrameLocations();
    LoadAssemblies(mask);

    int result = kReloadSucceeded;
    // A requested assembly with a null slot has failed, whatever the reason was. The loop does not
    // stop at the first one, so each failure gets its own message.
    for (size_t i = 0; i < mask.size(); ++i)
    {
        if (mask.test(i) && (i >= m_ScriptImages.size() || m_ScriptImages[i] == nullptr))
        {
            QUELT_LOG("Loading script assembly \"" + GetAssemblyPath(static_cast<int>(i)) + "\" failed!",
                      __FILE__, kLogModeAssemblyLoadFailure, 0, GetInstanceID());
            result = kReloadAssemblyFailed;
        }
    }

    // Collecting up to the highest generation is a full collection. It comes after the wrappers
    // were let go above, so their memory can be reclaimed before new instances are made.
    mono_gc_collect(mono_gc_max_generation());

    // The layout check reads slot 0 directly, so it may run only once that slot is known to hold
    // an image.
    bool engineUsable = !m_ScriptImages.empty() && m_ScriptImages[0] != nullptr;
    if (engineUsable && !CheckManagedLayouts())
    {
        engineUsable = false;
        m_AssemblyProblems.push_back("The engine assembly " + GetAssemblyPath(0) +
                                     " does not match this engine (its managed object layout differs)");
    }
    // Native code reads wrapper fields in place, so it cannot run with an engine assembly of
    // another layout. All state derived from the images is reset together; a table or common class
    // left behind would still point into an image that is no longer listed.
    if (!engineUsable)
    {
        // The list keeps its length and only the entries become null, which is how the name
        // lookups know to pass over them.
        for (MonoImage*& image : m_ScriptImages)
            image = nullptr;
        RebuildClassIDToMonoClass(nullptr, nullptr);
        m_CommonClasses = CommonMonoClasses();
        ScriptCallDispatch::Uninstall();
        ResetScriptingTypeCaches();
        return kReloadEngineAssemblyMissing;
    }

    // This has to precede RebuildCommonMonoClasses, which takes the MonoBehaviour class out of the
    // table built here.
    RebuildClassIDToMonoClass(m_ScriptImages[0], GetImage(1));
    RebuildCommonMonoClasses();
    ResetScriptingTypeCaches();
    if (!ScriptCallDispatch::Install(m_ScriptImages[0]))
        ScriptCallDispatch::Uninstall();

    // Scripts receive their managed classes before any behaviour is rebuilt. A script whose class
    // or assembly cannot be found is rebuilt with null, so it does not keep a class from before.
    std::vector<Object*> scripts;
    Object::FindObjectsOfType(ClassID(MonoScript), &scripts);
    for (Object* object : scripts)
    {
        MonoScript* script = static_cast<MonoScript*>(object);
        script->Rebuild(GetMonoClassWithAssemblyName(script->GetScriptClassName(), script->GetNameSpace(),
                                                     script->GetAssemblyName()));
    }
    for (SInt32 id : behaviours)
    {
        Object* behaviour = Object::IDToPointer(id);
        if (behaviour == nullptr)
            continue;
        ScriptComponentReloadServices::RebuildMonoInstance(*behaviour);
        // The set of messages a game object answers depends on the classes of its components,
        // which may have changed with the reload, so it is marked for recomputation. The cast
        // filters out behaviours that are no components, and a component may have no game object.
        if (Quelt::Component* component = dynamic_cast<Quelt::Component*>(behaviour))
            if (component->GetGameObjectPtr())
                component->GetGameObjectPtr()->SetSupportedMessagesDirty();
    }
    // The GUI state's ID list comes with the immediate-mode GUI.
    return result;
}

// Decides whether the engine assembly can be used at all, and so looks only at the object wrapper.
// Value types are checked later and cost no more than their own entries. Slot 0 must not be null.
bool MonoManager::CheckManagedLayouts()
{
    MonoImage* engine = m_ScriptImages[0];
    // CheckField accepts an unknown class, so the existence of the base class has to be asked for
    // separately.
    bool objectOk = mono_class_from_name(engine, kEngineNameSpace, "Object") != nullptr;
    // CheckField stands on the left of the && so that it runs for each row; the other way round,
    // the first mismatch would hide the rest from the log.
    for (const LayoutField& f : kObjectLayout)
        objectOk = CheckField(engine, f) && objectOk;
    return objectOk;
}

// Maps each native class ID to the closest managed class. A native class without a managed
// counterpart takes that of its nearest ancestor that has one, so a wrapper can still be made for
// it. With a null image, the tables are sized and left empty.
void MonoManager::RebuildClassIDToMonoClass(MonoImage* engineImage, MonoImage*)
{
    std::vector<SInt32> classIDs;
    Object::FindAllDerivedClasses(ClassID(Object), classIDs, false);
    int largest = 0;
    for (SInt32 id : classIDs)
        largest = std::max(largest, static_cast<int>(id));
    // The ID is the index, hence one entry more than the largest ID: IDs 0, 4 and 114 give 115
    // entries. IDs that no class uses stay null.
    m_ClassIDToMonoClass.assign(static_cast<size_t>(largest) + 1, nullptr);
    m_ClassIDToVTable.assign(static_cast<size_t>(largest) + 1, nullptr);
    // Published as soon as the vectors have their final size. The entries below are written in
    // place, so the globals see them without another call.
    Publish(m_ClassIDToMonoClass, m_ClassIDToVTable);
    if (engineImage == nullptr)
        return;

    MonoClass* baseClass = mono_class_from_name(engineImage, kEngineNameSpace, "Object");
    MonoDomain* domain = mono_domain_get();
    for (SInt32 id : classIDs)
    {
        MonoClass* found = nullptr;
        // Climbs from the class itself to the root, which has ID 0. The root is tried too before
        // the loop ends, because the test for 0 comes after the lookup.
        for (int walk = id;; walk = Object::GetSuperCassID(walk))
        {
            MonoClass* candidate =
                mono_class_from_name(engineImage, kEngineNameSpace, Object::ClassIDToString(walk).c_str());
            // Equal names are not enough: a managed class that does not derive from the managed
            // Object cannot be its wrapper, so the search goes on with the parent. If the base
            // class itself is absent, no candidate passes and the entry stays null.
            if (candidate && (candidate == baseClass || DerivesFrom(candidate, baseClass)))
            {
                found = candidate;
                break;
            }
            if (walk == 0)
                break;
        }
        m_ClassIDToMonoClass[static_cast<size_t>(id)] = found;
        // The vtable belongs to one domain and is fetched here, so that creating a wrapper later
        // needs only an array access.
        m_ClassIDToVTable[static_cast<size_t>(id)] = found ? mono_class_vtable(domain, found) : nullptr;
    }
}

// The flag affects logging only; the caller gets null either way. A null image counts as not
// found, which lets a caller use this function just to produce the message.
MonoClass* MonoManager::LookupClass(const char* nameSpace, const char* className, bool required,
                                    MonoImage* image)
{
    MonoClass* klass = image ? mono_class_from_name(image, nameSpace, className) : nullptr;
    if (klass == nullptr && required)
    {
        // snprintf cuts an overlong name at the buffer's end and still terminates the text.
        char text[512];
        std::snprintf(text, sizeof(text),
                      "Mono Class %s couldn't be found! This might lead to random crashes later on!",
                      className);
        QUELT_LOG(text, __FILE__, kLogModeError);
    }
    return klass;
}

MonoMethod* MonoManager::LookupStaticMethod(const char* className, const char* methodName, bool required)
{
    MonoMethod* method = GetStaticMonoMethodDontRequireHack(className, methodName);
    if (method == nullptr && required)
    {
        char text[512];
        std::snprintf(
            text, sizeof(text),
            "Mono Class %s and method %s couldn't be found! This might lead to random crashes later on!",
            className, methodName);
        QUELT_LOG(text, __FILE__, kLogModeError);
    }
    return method;
}

// Needs the class ID tables to be rebuilt already. It looks up the classes and methods that native
// code uses by name, compares the value types with their engine records, and passes the project
// folder to the managed stack trace code.
void MonoManager::RebuildCommonMonoClasses()
{
    CommonMonoClasses& c = m_CommonClasses;
    // Starting from an empty record makes each failed lookup leave null instead of a class from
    // the previous load.
    c = CommonMonoClasses();
    MonoImage* engine = GetEngineImage();
    MonoImage* corlib = mono_get_corlib();
    const char* ns = kEngineNameSpace;
    auto engineClass = [&](const char* name, bool required = true)
    { return LookupClass(ns, name, required, engine); };
    auto systemClass = [&](const char* name) { return LookupClass("System", name, true, corlib); };

    c.monoBehaviour = ClassIDToMonoClass(ClassID(MonoBehaviour));
    // The table has no entry for it, so this call with a null image serves only to log the usual
    // message.
    if (c.monoBehaviour == nullptr)
        LookupClass(ns, "MonoBehaviour", true, nullptr);
    c.component = engineClass("Component");
    c.scriptableObject = engineClass("ScriptableObject");
    c.vector2 = engineClass("Vector2");
    c.vector3 = engineClass("Vector3");
    c.vector4 = engineClass("Vector4");
    c.rect = engineClass("Rect");
    c.quaternion = engineClass("Quaternion");
    c.matrix4x4 = engineClass("Matrix4x4");
    c.resolution = engineClass("Resolution");
    c.particle = engineClass("Particle");
    c.color = engineClass("Color");
    // The false marks classes and methods that the engine assembly may lack. They become null
    // without a message, so code that uses them has to test first.
    c.raycastHit = engineClass("RaycastHit", false);
    c.animationState = engineClass("AnimationState", false);
    c.collider = engineClass("Collider", false);
    c.camera = engineClass("Camera");
    c.renderTexture = engineClass("RenderTexture");
    c.layerMask = engineClass("LayerMask");
    c.serializeField = engineClass("SerializeField");
    c.systemEnum = systemClass("Enum");
    c.iEnumerator = LookupClass("System.Collections", "IEnumerator", true, corlib);
    c.uInt16 = systemClass("UInt16");
    c.uInt32 = systemClass("UInt32");
    c.int16 = systemClass("Int16");
    c.int32 = systemClass("Int32");
    c.byteClass = systemClass("Byte");
    c.string = systemClass("String");
    c.floatSingle = systemClass("Single");
    c.floatDouble = systemClass("Double");
    c.waitForSeconds = engineClass("WaitForSeconds");
    c.waitForFixedUpdate = engineClass("WaitForFixedUpdate");
    c.waitForEndOfFrame = engineClass("WaitForEndOfFrame");
    c.www = engineClass("WWW", false);
    c.iPhoneKeyboard = engineClass("iPhoneKeyboard");
    c.mesh = engineClass("Mesh", false);
    c.coroutine = engineClass("Coroutine");
    c.collision = engineClass("Collision", false);
    c.contactPoint = engineClass("ContactPoint", false);
    c.controllerColliderHit = engineClass("ControllerColliderHit", false);
    c.event = engineClass("Event");
    c.engineObject = engineClass("Object");
    c.hideInInspector = engineClass("HideInInspector");
    c.serializePrivateVariables = engineClass("SerializePrivateVariables");
    c.rpc = engineClass("RPC", false);
    c.hostData = engineClass("HostData", false);
    c.bitStream = engineClass("BitStream", false);
    c.networkPlayer = engineClass("NetworkPlayer", false);
    c.networkViewID = engineClass("NetworkViewID", false);
    c.networkMessageInfo = engineClass("NetworkMessageInfo", false);
    c.guiStyle = engineClass("GUIStyle");
    c.animationCurve = engineClass("AnimationCurve");
    c.boneWeight = engineClass("BoneWeight");

    // CallMethodChecked falls back on these two when an argument has to be converted.
    c.invokeMember = LookupStaticMethod("SetupCoroutine", "InvokeMember", true);
    c.invokeStatic = LookupStaticMethod("SetupCoroutine", "InvokeStatic", true);
    c.getRequiredComponents = LookupStaticMethod("AttributeHelperEngine", "GetRequiredComponents", true);
    c.checkIsEditorScript = LookupStaticMethod("AttributeHelperEngine", "CheckIsEditorScript", true);
    c.extractStackTrace = LookupStaticMethod("StackTraceUtility", "ExtractStackTrace", true);
    c.extractStringFromExceptionInternal =
        LookupStaticMethod("StackTraceUtility", "ExtractStringFromExceptionInternal", true);
    c.postprocessStacktrace = LookupStaticMethod("StackTraceUtility", "PostprocessStacktrace", true);
    c.beginGUI = LookupStaticMethod("GUIUtility", "BeginGUI", false);
    c.endGUI = LookupStaticMethod("GUIUtility", "EndGUI", false);
    c.beginWindows = LookupStaticMethod("GUI", "BeginWindows", false);
    c.beginTabControlSearch = LookupStaticMethod("GUIUtility", "BeginTabControlSearch", false);
    c.endTabControlSearch = LookupStaticMethod("GUIUtility", "EndTabControlSearch", false);
    c.getKeyboardControl = LookupStaticMethod("GUIUtility", "Internal_GetKeyboardControl", true);
    c.setKeyboardControl = LookupStaticMethod("GUIUtility", "Internal_SetKeyboardControl", true);
    c.endWindows = LookupStaticMethod("GUI", "EndWindows", false);
    c.cullAllTerrains = LookupStaticMethod("Terrain", "CullAllTerrains", false);
    c.cullAllTerrainsShadowCaster = LookupStaticMethod("Terrain", "CullAllTerrainsShadowCaster", false);
    c.callLogCallback = LookupStaticMethod("Application", "CallLogCallback", true);
    c.doSendMouseEvents = LookupStaticMethod("SendMouseEvents", "DoSendMouseEvents", false);

    c.animationEvent = engineClass("AnimationEvent");
    c.assetBundleRequest = engineClass("AssetBundleRequest");
    c.asyncOperation = engineClass("AsyncOperation");
    c.cacheIndex = engineClass("CacheIndex");
    c.cachedFile = engineClass("CachedFile", false);
    c.keyframe = engineClass("Keyframe");
    c.idList = engineClass("IDList");
    // The same managed class as c.event, kept under a second field.
    c.inputEvent = engineClass("Event");

    // Value types that differ from their engine records are left out: bindings read them in place.
    for (const ValueSize& v : kValueSizes)
    {
        MonoClass* klass = mono_class_from_name(engine, ns, v.className);
        // Nothing to compare. Where the type has a field in the record, the lookup above has
        // already left it null.
        if (klass == nullptr)
            continue;
        bool ok = true;
        // The layout rows of all types share one table, so they are picked out by name. As in
        // CheckManagedLayouts, each row is checked even after one has failed.
        for (const LayoutField& f : kValueLayouts)
            if (std::strcmp(f.className, v.className) == 0)
                ok = CheckField(engine, f) && ok;
        uint32_t alignment = 0;
        // This size excludes the object header, so it compares directly with sizeof of the engine
        // record.
        const int32_t size = mono_class_value_size(klass, &alignment);
        if (size != static_cast<int32_t>(v.nativeSize))
        {
            QUELT_LOG(std::string("Managed value type ") + ns + "." + v.className + " has " +
                          std::to_string(size) + " bytes, the engine record " + std::to_string(v.nativeSize),
                      __FILE__, kLogModeError);
            ok = false;
        }
        if (!ok)
        {
            // Slots are found by class pointer. Color32, Bounds, Ray and Plane have no slot in
            // this list, so for them a mismatch is logged and nothing is cleared.
            MonoClass** slots[] = {&c.vector2, &c.vector3,   &c.vector4, &c.quaternion,
                                   &c.color,   &c.matrix4x4, &c.rect};
            for (MonoClass** slot : slots)
                if (*slot == klass)
                    *slot = nullptr;
        }
    }

    MonoMethod* setProjectFolder = LookupStaticMethod("StackTraceUtility", "SetProjectFolder", true);
    if (setProjectFolder)
    {
        std::string folder = File::GetCurrentDirectory();
        // The slash is appended before the separators are converted, so it becomes the platform's
        // own along with the rest.
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        folder = ConvertSeparatorsToPlatform(folder);
        void* args[] = {MonoStringNew(folder)};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(setProjectFolder, nullptr, args, &exception);
        // The native side takes over the folder only after the managed call succeeded, so the two
        // do not end up with different folders.
        if (exception)
            LogException(exception, 0);
        else
            SetScriptStackTraceProjectFolder(folder);
    }
}

// A null answer covers three cases: no table is published, the ID is out of range, or the class
// has no managed counterpart. Negative IDs, such as the -1 of a failed name lookup, are allowed.
MonoClass* MonoManager::ClassIDToMonoClass(int classID)
{
    if (gClassIDToClass == nullptr || classID < 0 || classID >= gClassIDTableSize)
        return nullptr;
    return gClassIDToClass[classID];
}

MonoVTable* MonoManager::ClassIDToVTable(int classID)
{
    if (gClassIDToVTable == nullptr || classID < 0 || classID >= gClassIDTableSize)
        return nullptr;
    return gClassIDToVTable[classID];
}

// Searches the images in index order and takes the first hit, so the engine assembly wins over a
// script assembly that defines the same full name. Null slots are passed over.
MonoClass* MonoManager::GetMonoClass(const char* className, const char* nameSpace) const
{
    for (MonoImage* image : m_ScriptImages)
        if (image)
            if (MonoClass* klass = mono_class_from_name(image, nameSpace, className))
                return klass;
    return nullptr;
}

MonoClass* MonoManager::GetBuiltinMonoClass(const char* className, bool) const
{
    MonoImage* engine = GetEngineImage();
    return engine ? mono_class_from_name(engine, kEngineNameSpace, className) : nullptr;
}

// The name is first compared exactly with the list, extension included. A listed assembly that was
// not loaded gives null and the runtime is not asked; only an unlisted one is looked up among the
// assemblies the runtime has loaded already. Nothing is loaded here.
MonoClass* MonoManager::GetMonoClassWithAssemblyName(const std::string& className,
                                                     const std::string& nameSpace,
                                                     const std::string& assemblyName) const
{
    MonoImage* image = nullptr;
    bool listed = false;
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (m_AssemblyNames[i] == assemblyName)
        {
            image = i < m_ScriptImages.size() ? m_ScriptImages[i] : nullptr;
            listed = true;
            break;
        }
    }
    if (!listed)
    {
        if (MonoAssemblyName* name = mono_assembly_name_new(assemblyName.c_str()))
        {
            if (MonoAssembly* assembly = mono_assembly_loaded(name))
                image = mono_assembly_get_image(assembly);
            // The name object is owned here and freed whether or not an assembly was found.
            mono_assembly_name_free(name);
        }
    }
    if (image == nullptr)
        return nullptr;
    return mono_class_from_name(image, nameSpace.c_str(), className.c_str());
}

// Accepts the name with or without its extension: "Game" finds the entry "Game.dll". Callers must
// handle -1 for a name that is not listed.
int MonoManager::GetAssemblyIndexFromAssemblyName(const std::string& name) const
{
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
        if (m_AssemblyNames[i] == name || m_AssemblyNames[i] == name + ".dll")
            return static_cast<int>(i);
    return -1;
}

// Describes the first registered script whose listed assembly has no image, or returns an empty
// string if there is none.
std::string MonoManager::FindScriptWithoutAssembly()
{
    for (const PPtr<MonoScript>& reference : m_Scripts)
    {
        const MonoScript* script = reference;
        if (script == nullptr)
            continue;
        const int index = GetAssemblyIndexFromAssemblyName(script->GetAssemblyName());
        // An assembly that is not in the list is passed over, because without an index there is no
        // path to report.
        if (index < 0 || GetImage(index) != nullptr)
            continue;
        const std::string path = GetAssemblyPath(index);
        // The reasons are told apart by what is known now: index 1 is left out by the mask, a file
        // that exists must have failed to load, and otherwise the file is absent.
        return "The script " + script->GetScriptFullClassName() + " needs the assembly " + path + ", which " +
               (index == 1                                ? "is never loaded (index 1)"
                : IsFileCreated(PathToAbsolutePath(path)) ? "could not be loaded"
                                                          : "is missing");
    }
    return std::string();
}

// A null image is ruled out explicitly; it would otherwise match the first empty slot.
int MonoManager::GetAssemblyIndexFromImage(MonoImage* image) const
{
    for (size_t i = 0; i < m_ScriptImages.size(); ++i)
        if (image != nullptr && m_ScriptImages[i] == image)
            return static_cast<int>(i);
    return -1;
}

namespace
{
// The first registered script that `matches`; entries whose script is gone are dropped on the way.
template <class Scripts, class Match> MonoScript* FindRegisteredScript(Scripts& scripts, Match matches)
{
    for (auto i = scripts.begin(); i != scripts.end();)
    {
        MonoScript* script = *i;
        if (script == nullptr)
        {
            // Erasing invalidates the iterator, so the loop continues from the one erase returns
            // and must not advance it again. This is also why a search needs the container to be
            // mutable.
            i = scripts.erase(i);
            continue;
        }
        if (matches(*script))
            return script;
        ++i;
    }
    return nullptr;
}
} // namespace

// The script is held through a PPtr, not a raw pointer, so one that has been destroyed reads as
// null in later searches and is dropped there.
void MonoManager::RegisterRuntimeScript(MonoScript& script)
{
    m_Scripts.insert(PPtr<MonoScript>(&script));
}

// Compares class pointers, so a script matches only after the reload has given it its class. With
// a null klass the first script without a class would match.
MonoScript* MonoManager::FindRuntimeScript(MonoClass* klass)
{
    return FindRegisteredScript(m_Scripts,
                                [klass](MonoScript& script) { return script.GetClass() == klass; });
}

// The namespace is not compared. If two scripts share a class name, the one that comes first in
// the container is returned.
MonoScript* MonoManager::FindRuntimeScript(const std::string& className)
{
    return FindRegisteredScript(m_Scripts, [&className](MonoScript& script)
                                { return script.GetScriptClassName() == className; });
}

MonoMethod* MonoManager::GetStaticMonoMethodRequire(const char* className, const char* methodName) const
{
    return GetStaticMonoMethodDontRequireHack(className, methodName);
}

MonoMethod* MonoManager::GetStaticMonoMethodDontRequireHack(const char* className,
                                                            const char* methodName) const
{
    MonoClass* klass = GetMonoClass(className, kEngineNameSpace);
    // The -1 accepts any number of parameters, so overloads are not told apart. A missing class
    // and a missing method both give null, without a message.
    return klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

// The pointer to member selects which common class is wanted. If there is no manager or the field
// is null, the class is looked up by name in the assembly that the class of `beside` belongs to;
// without that object the answer is null.
MonoClass* GetEngineValueClass(MonoClass* CommonMonoClasses::*which, const char* name, MonoObject* beside)
{
    if (const MonoManager* manager = GetMonoManagerPtr())
        if (MonoClass* kept = manager->GetCommonClasses().*which)
            return kept;
    if (beside == nullptr)
        return nullptr;
    return mono_class_from_name(mono_class_get_image(mono_object_get_class(beside)), kEngineNameSpace, name);
}

// Finds the nearest engine class on the way up. A script class Player in the global namespace that
// derives from MonoBehaviour is skipped by the namespace test, and its parent then supplies the
// ID. The result is -1 when the chain ends without a known class.
int GetClassIDFromMonoClass(MonoClass* klass)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        if (std::strcmp(mono_class_get_namespace(klass), kEngineNameSpace) != 0)
            continue;
        const char* name = mono_class_get_name(klass);
        // Scriptable objects have the MonoBehaviour class on the native side, so the name is
        // replaced before the lookup.
        if (std::strcmp(name, "ScriptableObject") == 0)
            name = "MonoBehaviour";
        const int classID = Object::StringToClassID(name);
        if (classID != -1)
            return classID;
    }
    return -1;
}

// The editor namespaces are tried only if the class itself is not found. A class in the engine
// namespace that lacks the method gives null and the search does not go on.
MonoMethod* FindStaticMonoMethod(const char* className, const char* methodName)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    MonoClass* klass = manager->GetMonoClass(className, kEngineNameSpace);
    if (klass == nullptr)
        klass = manager->GetMonoClass(className, "QueltEditor");
    if (klass == nullptr)
        klass = manager->GetMonoClass(className, "QueltEditorInternal");
    return klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

// The method must be static and not null. A null result is also what a void method returns, so
// callers have to look at *exception to recognise a failure, which has been logged by then.
MonoObject* CallStaticMonoMethod(MonoMethod* method, void** arguments, MonoObject** exception)
{
    *exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, exception);
    if (*exception != nullptr)
    {
        LogException(*exception, 0);
        return nullptr;
    }
    return result;
}

MonoObject* CallStaticMonoMethod(MonoMethod* method, void** arguments)
{
    MonoObject* exception = nullptr;
    return CallStaticMonoMethod(method, arguments, &exception);
}

// If the method is not found, nothing is written to *exception, so callers should set it to null
// before the call.
MonoObject* CallStaticMonoMethod(const char* className, const char* methodName, void** arguments,
                                 MonoObject** exception)
{
    MonoMethod* method = FindStaticMonoMethod(className, methodName);
    if (method == nullptr)
    {
        char text[512];
        std::snprintf(text, sizeof(text), "Couldn't call method %s because the class %s couldn't be found.",
                      methodName, className);
        QUELT_LOG(text, __FILE__, kLogModeError);
        return nullptr;
    }
    return CallStaticMonoMethod(method, arguments, exception);
}

MonoObject* CallStaticMonoMethod(const char* className, const char* methodName, void** arguments)
{
    MonoObject* exception = nullptr;
    return CallStaticMonoMethod(className, methodName, arguments, &exception);
}

namespace
{
int InstanceIDOrZero(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Whether the boxed or reference argument can be passed directly to a parameter of that type.
bool ArgumentFits(MonoType* parameter, MonoObject* argument, bool& passUnboxed)
{
    const int type = mono_type_get_type(parameter);
    MonoClass* parameterClass = mono_class_from_mono_type(parameter);
    MonoClass* argumentClass = mono_object_get_class(argument);
    // Set before the first return, so the caller reads a defined value whatever the answer is.
    passUnboxed = false;
    // The element types from boolean to double are numbered without gaps, so a range test covers
    // bool, char, the sized integers and both floating types. The class must match exactly: a
    // boxed Int32 does not fit a Single parameter and takes the converting route.
    if (type >= MONO_TYPE_BOOLEAN && type <= MONO_TYPE_R8)
    {
        passUnboxed = true;
        return argumentClass == parameterClass;
    }
    if (type == MONO_TYPE_VALUETYPE)
    {
        passUnboxed = true;
        return argumentClass == parameterClass;
    }
    // An object parameter takes any argument and keeps it boxed.
    if (type == MONO_TYPE_OBJECT)
        return true;
    if (type == MONO_TYPE_STRING)
        return argumentClass == mono_get_string_class();
    // What remains is treated as a reference: the same class, a derived class or an implementer of
    // the interface fits.
    return argumentClass == parameterClass || mono_class_is_subclass_of(argumentClass, parameterClass, true);
}
} // namespace

// Calls a method with no argument or one. Every failed precondition is logged against the context
// object and gives null; a thrown exception is logged against the instance instead. The klass
// parameter matters for static methods only.
MonoObject* CallMethodChecked(MonoClass* klass, MonoObject* instance, MonoMethod* method,
                              MonoObject* argument, Object* context)
{
    if (method == nullptr)
    {
        QUELT_LOG("Failed to call function because it was null", __FILE__, kLogModeError,
                  InstanceIDOrZero(context));
        return nullptr;
    }
    const char* name = mono_method_get_name(method);
    const bool isStatic = (mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC) != 0;
    if (!isStatic && instance == nullptr)
    {
        QUELT_LOG(std::string("Failed to call function ") + name + " because the instance was null", __FILE__,
                  kLogModeError, InstanceIDOrZero(context));
        return nullptr;
    }
    // The instance's actual class replaces the one passed in, so the messages below name the real
    // type.
    if (!isStatic)
        klass = mono_object_get_class(instance);
    if (isStatic && klass == nullptr)
    {
        QUELT_LOG(std::string("Failed to call function ") + name + " because the class was null", __FILE__,
                  kLogModeError, InstanceIDOrZero(context));
        return nullptr;
    }
    MonoMethodSignature* signature = mono_method_signature(method);
    if (signature == nullptr)
    {
        QUELT_LOG(std::string("Failed to call function ") + name + " because its signature cannot be loaded",
                  __FILE__, kLogModeError, InstanceIDOrZero(context));
        return nullptr;
    }
    const uint32_t count = mono_signature_get_param_count(signature);
    MonoObject* exception = nullptr;
    MonoObject* result = nullptr;
    const int exceptionContext = instance ? GetWrapperInstanceID(instance) : 0;
    // Captures by reference, so it sees the exception and the result as they are when it is called
    // after an invoke.
    auto finish = [&]() -> MonoObject*
    {
        if (exception)
        {
            LogException(exception, exceptionContext);
            return nullptr;
        }
        return result;
    };
    // A method without parameters is called even if an argument was supplied; the argument is
    // ignored.
    if (count == 0)
    {
        result = mono_runtime_invoke(method, isStatic ? nullptr : instance, nullptr, &exception);
        return finish();
    }
    const std::string className = mono_class_get_name(klass);
    if (argument == nullptr)
    {
        QUELT_LOG("Failed to call function " + std::string(name) + " of class " + className +
                      "\nCalling function " + name + " with no parameters but the function requires " +
                      std::to_string(count) + ".",
                  __FILE__, kLogModeError, InstanceIDOrZero(context));
        return nullptr;
    }
    if (count != 1)
    {
        QUELT_LOG("Failed to call function " + std::string(name) + " of class " + className +
                      "\nCalling function " + name + " with 1 parameter but the function requires " +
                      std::to_string(count) + ".",
                  __FILE__, kLogModeError, InstanceIDOrZero(context));
        return nullptr;
    }
    // The runtime keeps its position in this variable, and it must be null to get the first
    // parameter.
    void* iterator = nullptr;
    MonoType* parameter = mono_signature_get_params(signature, &iterator);
    bool passUnboxed = false;
    if (parameter && ArgumentFits(parameter, argument, passUnboxed))
    {
        // The runtime expects a pointer to the raw value for value types and the object itself for
        // references. For a boxed Int32 this is the address of the four bytes behind the header.
        void* args[] = {passUnboxed ? mono_object_unbox(argument) : static_cast<void*>(argument)};
        result = mono_runtime_invoke(method, isStatic ? nullptr : instance, args, &exception);
        return finish();
    }
    // The argument needs converting: the managed helper does it by reflection.
    MonoManager* manager = GetMonoManagerPtr();
    if (!isStatic)
    {
        MonoMethod* helper = manager ? manager->GetCommonClasses().invokeMember : nullptr;
        if (helper == nullptr)
            return nullptr;
        // The helper is itself static, so it is invoked without an instance and receives the
        // target as its first argument. It gets the method's name, not the method.
        void* args[] = {instance, MonoStringNew(name), argument};
        result = mono_runtime_invoke(helper, nullptr, args, &exception);
    }
    else
    {
        MonoMethod* helper = manager ? manager->GetCommonClasses().invokeStatic : nullptr;
        if (helper == nullptr)
            return nullptr;
        // A static method has no instance to pass, so the helper gets the reflection object of the
        // class instead.
        void* args[] = {mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)),
                        MonoStringNew(name), argument};
        result = mono_runtime_invoke(helper, nullptr, args, &exception);
    }
    return finish();
}

// Resolves the name, then leaves all other checks to the overload above. A null instance or an
// unknown name reaches it as a null method and is logged there.
MonoObject* CallMethodChecked(MonoObject* instance, const char* methodName, MonoObject* argument,
                              Object* context)
{
    MonoMethod* method = nullptr;
    // The runtime lists only the methods a class declares itself, so inherited ones are found by
    // climbing the parents. Starting at the actual class makes an override win over the base
    // version.
    if (instance)
        for (MonoClass* klass = mono_object_get_class(instance); klass && !method;
             klass = mono_class_get_parent(klass))
        {
            void* iterator = nullptr;
            // The first non-static method of that name is taken whatever its parameters are; the
            // parameter count is judged later, at the call.
            while (MonoMethod* m = mono_class_get_methods(klass, &iterator))
                if ((mono_method_get_flags(m, nullptr) & MONO_METHOD_ATTR_STATIC) == 0 &&
                    std::strcmp(mono_method_get_name(m), methodName) == 0)
                {
                    method = m;
                    break;
                }
        }
    return CallMethodChecked(nullptr, instance, method, argument, context);
}

int RegisterClass_MonoManager();
int RegisterClass_MonoScript();
int RegisterClass_MonoBehaviour();

void RegisterMonoClasses()
{
    RegisterClass_MonoManager();
    RegisterClass_MonoScript();
    RegisterClass_MonoBehaviour();
}
