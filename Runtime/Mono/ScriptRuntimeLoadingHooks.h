// Runtime/Mono/ScriptRuntimeLoadingHooks.h
// The scripting runtime's entries of the loading and collection tables: the unused-asset collection's
// managed collection and script-component steps (GarbageCollectionScriptHooks), the level load's
// full collection (LevelLoadingHooks::collectScriptGarbage), and the loading thread's domain, attach
// and detach (PreloadManagerHooks). Only those entries change; the other entries of the shared tables
// stay as other areas set them. The player calls this once at start-up, after the runtime started.
#pragma once

void InstallScriptRuntimeLoadingHooks();
