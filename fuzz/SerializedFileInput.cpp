/*
 * Copies a fuzz input into heap blocks, opens a serialized file over them, then reads the objects
 * of a chosen class one at a time and passes each to a callback. Opening and walking do not start
 * the engine, so a target does that first. The start-up keeps its state for the whole process,
 * while blocks, file and objects last for one input.
 */
#include "fuzz/SerializedFileInput.h"

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentManagerHooks.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
void NoReference(const LocalSerializedObjectIdentifier&, SInt32& instanceID)
{
    instanceID = 0;
}
} // namespace

void StartSerializedFileInputOnce(void (*registerClasses)())
{
    // Only the first call has an effect: a later call with another `registerClasses` returns
    // without running it.
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    Object::SetMaximumClassID(Object::kDefaultMaxClassID);
    RegisterBaseClassesClasses();
    registerClasses();
    RegisterPlaceholderClasses();
    Object::InitializeAllClasses();
    Quelt::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Quelt::GameObject::InitializeMessageHandlers();

    // Changes one hook in a copy of the current set, so the others stay as they were.
    PersistentManagerHooks hooks = GetPersistentManagerHooks();
    hooks.localSerializedObjectIdentifierToInstanceID = &NoReference;
    SetPersistentManagerHooks(hooks);
    static FILE* s_Null = std::fopen("/dev/null", "w");
    if (s_Null != nullptr)
        SetConsoleFile(s_Null);
}

bool OpenFuzzedSerializedFile(const uint8_t* data, size_t size, FuzzedFileBlocks& memory,
                              SerializedFile& file)
{
    const size_t blockSize = MemoryCacherReadBlocks::kBlockSize;
    for (size_t offset = 0; offset < size; offset += blockSize)
    {
        const size_t length = std::min(blockSize, size - offset);
        // An input of two and a half blocks gives two full blocks and one of half the size; an
        // empty input gives none.
        memory.blocks.emplace_back(new UInt8[offset + blockSize <= size ? blockSize : length]);
        std::memcpy(memory.blocks.back().get(), data + offset, length);
        // Growing `blocks` moves only the owning pointers, not the arrays, so these addresses stay
        // valid.
        memory.pointers.push_back(memory.blocks.back().get());
    }
    return file.InitializeMemoryBlocks("fuzzed", memory.pointers.data(), size, 0, kSerializedFileOptions);
}

void ForEachLoadedObject(const uint8_t* data, size_t size, int classID, void (*use)(Object& object))
{
    // Declared before `file`, so it is destroyed after it.
    FuzzedFileBlocks memory;
    SerializedFile file;
    if (!OpenFuzzedSerializedFile(data, size, memory, file))
        return;
    std::vector<SInt32> fileIDs;
    file.GetAllFileIDs(fileIDs);
    for (SInt32 fileID : fileIDs)
    {
        // Checked from the file's listing before the read, so objects of other classes are never
        // created.
        if (!Object::IsDerivedFromClassID(file.GetClassID(fileID), classID))
            continue;
        Object* object = nullptr;
        if (!file.ReadObject(fileID, 0, kCreateObjectDefault, false, nullptr, nullptr, object) ||
            object == nullptr)
            continue;
        object->AwakeFromLoadThreaded();
        object->AwakeFromLoad(kDidLoadFromDisk);
        // The object is unloaded right after this, so `use` must not keep the reference.
        use(*object);
        UnloadObject(object);
    }
}
