/*
 * Keeps the one table of destruction hooks and asks it whether an immediate destruction is taken
 * over; a null entry answers false.
 */
#include "Runtime/GameCode/DestroyHooks.h"

namespace
{
DestroyHooks gDestroyHooks;
}

void SetDestroyHooks(const DestroyHooks& hooks)
{
    gDestroyHooks = hooks;
}

const DestroyHooks& GetDestroyHooks()
{
    return gDestroyHooks;
}

bool DestroyServices::DeferImmediateDestroy(Object& object, bool force)
{
    return gDestroyHooks.deferImmediateDestroy != nullptr &&
           gDestroyHooks.deferImmediateDestroy(object, force);
}
