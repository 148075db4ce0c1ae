/*
 * Gives a constant answer that depends on no engine state.
 */
#include "Runtime/BaseClasses/WorldPlaying.h"

bool IsWorldPlaying()
{
    return true;
}
