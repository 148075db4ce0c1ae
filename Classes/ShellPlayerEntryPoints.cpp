/*
 * Holds one table by value; a reference obtained earlier sees later sets.
 */
#include "Classes/ShellPlayerEntryPoints.h"

namespace
{
ShellPlayerEntryPoints s_EntryPoints;
}

void SetShellPlayerEntryPoints(const ShellPlayerEntryPoints& entryPoints)
{
    s_EntryPoints = entryPoints;
}

const ShellPlayerEntryPoints& GetShellPlayerEntryPoints()
{
    return s_EntryPoints;
}
