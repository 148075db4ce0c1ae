// Classes/ShellGlobals.h
// The pieces of the device layer that need the areas this shell links: the screen dimensions handed
// to the screen manager, and the process-wide Globals instance (Runtime/Misc/Globals.h) with the
// services of those areas.
#pragma once
#include "Runtime/Misc/Globals.h"

namespace iphone
{
// Stores the larger of the two as the screen manager's long side and the smaller as its short side.
void SetScreenDimensions(int width, int height);
} // namespace iphone

// Constructed before main (it sets up the screen manager), destroyed at process exit.
extern Globals gGlobals;
