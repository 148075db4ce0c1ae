/*
 * Records the callbacks of the core's classes through one call per class; the order of the calls
 * is free, since InitializeAllClasses later registers classes in ascending class-ID order.
 */
#include "Runtime/BaseClasses/BaseClassesRegistration.h"

int RegisterClass_EditorExtension();
int RegisterClass_NamedObject();
int RegisterClass_TextAsset();
int RegisterClass_Filter();
int RegisterClass_Pipeline();
int RegisterClass_GameManager();
int RegisterClass_GlobalGameManager();
int RegisterClass_LevelGameManager();
int RegisterClass_NotificationManager();
int RegisterClass_TagManager();
int RegisterClass_Behaviour();
namespace Quelt
{
// These two are defined inside Quelt, so a declaration at global scope would name different
// functions and fail to link.
int RegisterClass_GameObject();
int RegisterClass_Component();
} // namespace Quelt

void RegisterBaseClassesClasses()
{
    Quelt::RegisterClass_GameObject();
    Quelt::RegisterClass_Component();
    RegisterClass_LevelGameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_Behaviour();
    RegisterClass_GameManager();
    RegisterClass_Filter();
    RegisterClass_Pipeline();
    RegisterClass_EditorExtension();
    RegisterClass_TextAsset();
    RegisterClass_NotificationManager();
    RegisterClass_TagManager();
    RegisterClass_NamedObject();
}
