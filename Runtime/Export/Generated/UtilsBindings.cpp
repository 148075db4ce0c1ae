// Native bodies of the QueltEngine.Debug, QueltEngine.Application, QueltEngine.Resources and
// QueltEngine.QueltLogWriter internal calls (tables: Debug.bindings, Application.bindings,
// Resources.bindings, QueltLogWriter.bindings).
#include "Runtime/Export/Generated/AsyncOperationBindings.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Utilities/LogAssert.h"

void Debug_CUSTOM_Internal_Log(SInt32 level, MonoString* msg, Reference<Object> obj)
{
    const int mode = level == 0 ? 0x4400 : level == 1 ? 0x4200 : 0x4100;
    // The context is the wrapper's instance ID, unresolved: a destroyed object still names itself.
    // The text goes into a kept per-thread string (a script logging every contact would allocate);
    // a line logged while this one is written (by managed code its trace runs) uses a fresh one.
    thread_local std::string keptText;
    thread_local bool keptTextInUse = false;
    if (keptTextInUse)
    {
        DebugStringToFile(MonoStringToCpp(msg), 0, "", 0, mode, obj.GetInstanceID());
        return;
    }
    keptTextInUse = true;
    MonoStringToCpp(msg, keptText);
    DebugStringToFile(keptText, 0, "", 0, mode, obj.GetInstanceID());
    keptTextInUse = false;
}

MonoBoolean Debug_Get_Custom_PropIsDebugBuild()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr && settings->GetIsDebugBuild();
}

// The player draws no debug lines and has no debugger to break into.
void Debug_CUSTOM_DrawLine(Vector3f&, Vector3f&, ColorRGBAf&) {}

void Debug_CUSTOM_Break() {}

void Debug_CUSTOM_DebugBreak() {}

namespace
{
// The engine's log callback while a script callback is defined. A threaded callback is called on
// whichever thread logs: that thread is attached to the runtime for the call (and detached after it
// when this call attached it), because touching managed objects from an unattached thread aborts.
void LogCallbackImplementation(const std::string& message, const std::string& stackTrace, LogType type)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* callback = manager ? manager->GetCommonClasses().callLogCallback : nullptr;
    if (callback == nullptr)
        return;
    const bool attached = AttachThreadToScriptingIfNeeded();
    {
        LogCallbackScope scope;
        SInt32 logType = static_cast<SInt32>(type);
        void* args[] = {MonoStringNew(message), MonoStringNew(stackTrace), &logType};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(callback, nullptr, args, &exception);
        // An exception of the callback is dropped: logging it would call the callback again.
    }
    if (attached)
        DetachThreadFromScripting();
}
} // namespace

// Every level load of the scripts: index -1 finds the level by name. A level that is not in the build
// has been logged by GetLevelAndAssetPath and gives null; otherwise the load is queued and the managed
// operation holds the reference it was created with (the queue keeps its own).
MonoObject* Application_CUSTOM_LoadLevelAsync(MonoString* monoLevelName, SInt32 index, MonoBoolean additive,
                                              MonoBoolean mustCompleteNextFrame)
{
    const std::string levelName = MonoStringToCpp(monoLevelName);
    std::string levelPath;
    std::string assetPath;
    int levelIndex = -1;
    if (!GetLevelAndAssetPath(levelName, index, &levelPath, &assetPath, &levelIndex))
        return nullptr;
    PreloadLevelOperation* operation = PreloadLevelOperation::LoadLevel(
        levelPath, assetPath, levelIndex, additive ? kLoadLevelAdditive : kLoadLevel,
        mustCompleteNextFrame != 0);
    return CreateManagedAsyncOperation(operation);
}

void Application_CUSTOM_SetLogCallbackDefined(MonoBoolean defined, MonoBoolean threaded)
{
    RegisterLogCallback(defined ? &LogCallbackImplementation : nullptr, threaded != 0);
}

// Every object of the type, assets and hidden objects included (find mode 2).
MonoArray* Resources_CUSTOM_FindObjectsOfTypeAll(MonoReflectionType* type)
{
    return MonoFindObjectsOfType(type, 2);
}

// Console output of scripts and class libraries, written as it comes (the writer adds no line ends).
void QueltLogWriter_CUSTOM_WriteStringToQueltLog(MonoString* s)
{
    if (s == nullptr)
        return;
    printf_console("%s", MonoStringToCpp(s).c_str());
}
