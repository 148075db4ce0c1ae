// tests/Support/ScriptHostStartup.h
// The engine core with the scripting host in the program's own process, as the scripting host's tests
// and the script benchmarks run it: the classes started in the player's order, a clock of the
// program's own for the time and delayed-call managers, and the runtime with a script manager over
// one script assembly.
#pragma once
#include "Libraries/RegisterMonoModules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/Generated/ScriptingApiRegistration.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Utilities/File.h"
#include "tests/Support/EngineStartup.h"

#include <cstdint>
#include <string>

// A time manager (fixed step 0.02 s) and a delayed-call manager on the clock `ticks`, with the core's
// delayed-call hook going to them.
inline void InstallTimeAndDelayedCalls(uint64_t (*ticks)())
{
    SetSystemTickSource(ticks);
    TimeManager* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
    DelayedCallManager* calls =
        static_cast<DelayedCallManager*>(Object::Produce(ClassID(DelayedCallManager)));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, calls);
    time->SetFixedDeltaTime(0.02f);
    SetCallDelayedHook(
        [](CoreDelayedCall* call, int instanceID, float delay, void* userData, float repeatRate,
           CoreCleanupUserData* cleanup, int mode) {
            CallDelayed(call, PPtr<Object>::FromInstanceID(instanceID), delay, userData, repeatRate, cleanup,
                        mode);
        });
}

// The scripting runtime over `managedDir` with the internal calls registered (and the program's own,
// `addInternalCalls`, once the runtime runs), then a script manager in `dataDir`, whose Managed folder
// holds the engine assembly and `scriptAssembly`: image 0 the engine's, 1 never loaded, 2 the scripts.
// Null when the runtime does not start.
inline MonoManager* StartScriptHost(const char* managedDir, const char* dataDir,
                                    const std::string& scriptAssembly, void (*addInternalCalls)() = nullptr)
{
    InstallScriptingApiHooks();
    RegisterMonoModules();
    if (!InitializeMonoFromMain({managedDir}, managedDir, 0, nullptr))
        return nullptr;
    if (addInternalCalls != nullptr)
        addInternalCalls();
    File::SetCurrentDirectory(dataDir);
    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager)));
    manager->GetAssemblyNames() = {"QueltEngine.dll", "NeverLoaded.dll", scriptAssembly};
    SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
    manager->AwakeFromLoad(kDidLoadFromDisk);
    return manager;
}
