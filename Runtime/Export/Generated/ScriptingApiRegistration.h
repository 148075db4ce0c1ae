// Runtime/Export/Generated/ScriptingApiRegistration.h
// The scripting API's installer: fills its entries of the scripting host's ScriptingApiHooks (the
// internal calls' registration, the managed view of collision records). The player's and the data
// builder's start-up call it before the runtime starts; so does every program that starts the runtime.
#pragma once

void InstallScriptingApiHooks();
