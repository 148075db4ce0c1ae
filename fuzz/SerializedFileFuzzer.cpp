// libFuzzer target for the player's serialized-file reader: the input is taken as a whole serialized
// file held in memory blocks (as downloaded files are), and every listed object whose class can be
// produced is read and unloaded again. The reader must reject or read any input without a crash,
// an out-of-bounds access, a leak or undefined behaviour.
//
// References read resolve to nothing (no persistent manager runs), so no object is loaded on demand.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentManagerHooks.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/DataBuilder/BuilderStartup.h"
#include "fuzz/SerializedFileInput.h"

#include <algorithm>
#include <cstdint>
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

void StartOnce()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    // The same classes the data builder writes, so that every object kind it makes gets read.
    InitializeDataBuilderEngine();
    PersistentManagerHooks hooks = GetPersistentManagerHooks();
    hooks.localSerializedObjectIdentifierToInstanceID = &NoReference;
    SetPersistentManagerHooks(hooks);
    // Rejections are logged on every run; keep the fuzzer's output readable.
    static FILE* s_Null = std::fopen("/dev/null", "w");
    if (s_Null != nullptr)
        SetConsoleFile(s_Null);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    FuzzedFileBlocks memory;
    SerializedFile file;
    if (!OpenFuzzedSerializedFile(data, size, memory, file))
        return 0;
    std::vector<SInt32> fileIDs;
    file.GetAllFileIDs(fileIDs);
    for (SInt32 fileID : fileIDs)
    {
        Object* object = nullptr;
        file.ReadObject(fileID, 0, kCreateObjectDefault, false, nullptr, nullptr, object);
        if (object != nullptr)
            UnloadObject(object);
    }
    return 0;
}
