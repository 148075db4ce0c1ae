// Runtime/Misc/PlayerHookTables.h
// Every hook table the player's start-up fills, walked entry by entry through the tables' own lists
// (Runtime/Utilities/HookTable.h); the same lists give the hook map (docs/Hooks.md).
#pragma once
#include "Runtime/Utilities/HookTable.h"

#include <functional>
#include <string>
#include <vector>

// Calls `visit` for every entry of every table the player fills, and for the single hooks it fills,
// as they stand now.
void ForEachPlayerHookEntry(const std::function<void(const HookEntryState&)>& visit);

// "Table::entry" of every entry the start-up must fill and left empty (plovex --report-hooks).
std::vector<std::string> EmptyPlayerHookEntries();
