// Runtime/Misc/SaveAndLoadHelper.h
// Filling the manager context from loaded managers. Slots 0-16 hold the global managers (main data
// file), slots 17-20 the level managers (each level file); a slot whose expected class is -1 stays
// empty.
//
// Main thread only. Problems are logged (or, for ResetManagerContextFromLoaded, returned) and the load
// goes on.
#pragma once
#include "Runtime/BaseClasses/GameManager.h"

#include <string>
#include <vector>

// A new manager of the class: produced, Reset, woken with kDefaultAwakeFromLoad and named after its class. A
// class that cannot be produced (unregistered, abstract, or not a game manager) is logged and answers null.
GameManager* CreateManager(int classID);

// Fills every slot from the existing managers of exactly the slot's class: none creates one
// (CreateManager), several log "Multiple managers are loaded of type: <class>" and keep one. Each of
// `managerIDs` that does not resolve to a game manager logs "manager == NULL".
void LoadManagers(const std::vector<SInt32>& managerIDs);

// Rebuilds every slot from the existing managers derived from the slot's class: a slot gets its manager
// when exactly one exists, and keeps the one it held when that is one of several. For slots 0-16 a
// missing or doubled manager appends " Missing <class>" / " Too many instances of <class>" to the
// answer (empty when all is well); slots 17-20 stay empty otherwise, without a message.
std::string ResetManagerContextFromLoaded();

// The instance IDs of the managers in the 21 slots that derive from LevelGameManager (each once).
void CollectLevelGameManagers(std::vector<SInt32>& instanceIDs);
