// Runtime/Utilities/HookTable.h
// The one list of a hook table's entries. Beside each table its header declares (one ENTRY a line)
//
//   #define QUELT_FOO_HOOK_ENTRIES(ENTRY, T) ENTRY(T, bar, Player, "nothing") ENTRY(T, baz, ...)
//   QUELT_HOOK_TABLE_COVERS(FooHooks, QUELT_FOO_HOOK_ENTRIES);
//
// naming every entry once with whether the player's start-up fills it (Player: a start-up that leaves
// it empty is a fault, which `plovex --report-hooks` names) or may leave it empty (Optional: the absent
// answer is how this edition runs there), and what the entry point answers when it is absent.
// QUELT_HOOK_TABLE_COVERS fails the build when the list misses an entry of the table or names one it
// lacks. The player walks the lists (Runtime/Misc/PlayerHookTables.cpp) and tools/make_maps.py writes
// the hook map (docs/Hooks.md) from the same lists.
#pragma once

enum class HookFill
{
    Player,
    Optional
};

// One entry of a table as the player's start-up left it.
struct HookEntryState
{
    const char* table;
    const char* entry;
    HookFill fill;
    const char* absent;
    bool filled;
};

#define QUELT_HOOK_ENTRY_SIZE(Table, name, fill, absent) +sizeof(Table::name)
// Every entry is a function pointer: the entries' sizes add up to the table's only when the list names
// each entry once.
#define QUELT_HOOK_TABLE_COVERS(Table, ENTRIES)                                                              \
    static_assert(sizeof(Table) == 0 ENTRIES(QUELT_HOOK_ENTRY_SIZE, Table),                                  \
                  #ENTRIES " names every entry of " #Table " once")
