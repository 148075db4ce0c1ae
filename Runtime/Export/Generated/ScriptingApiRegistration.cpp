/*
 * Connects the scripting host and the character controller to the bindings by filling in their
 * hook tables.
 */
#include "Runtime/Export/Generated/ScriptingApiRegistration.h"
#include "Libraries/RegisterMonoModules.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Export/Generated/CharacterControllerBindings.h"
#include "Runtime/Export/Generated/PhysicsBindings.h"
#include "Runtime/Mono/ScriptingApiHooks.h"

void InstallScriptingApiHooks()
{
    // Read, change, write back: entries that others have set are kept, and nothing takes effect
    // until the setter call.
    ScriptingApiHooks hooks = GetScriptingApiHooks();
    hooks.registerInternalCalls = &RegisterAllStrippedInternalCalls;
    hooks.convertCollision = &ConvertContactToMono;
    SetScriptingApiHooks(hooks);

    CharacterControllerHooks controllers = GetCharacterControllerHooks();
    controllers.makeControllerColliderHit = &MakeControllerColliderHit;
    SetCharacterControllerHooks(controllers);
}
