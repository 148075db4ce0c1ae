/*
 * Expands the manager base classes' macros and unhooks dying managers from the context.
 */
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TransferRedirects.h"

IMPLEMENT_ABSTRACT_CLASS(GameManager)
IMPLEMENT_ABSTRACT_CLASS(GlobalGameManager)
IMPLEMENT_OBJECT_SERIALIZE(GlobalGameManager)
IMPLEMENT_ABSTRACT_CLASS(LevelGameManager)
IMPLEMENT_OBJECT_SERIALIZE(LevelGameManager)

GameManager::~GameManager()
{
    ManagerContext& context = GetManagerContext();
    // No early exit, because one manager may fill several slots.
    for (GameManager*& slot : context.m_Managers)
    {
        if (slot == this)
            slot = nullptr;
    }
}
