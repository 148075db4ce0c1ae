// Runtime/BaseClasses/WorldPlaying.h
// Whether the world is playing: the render loop, the GUI, audio, animation and particles behave
// differently when it is not. It sits in the engine core so that every area can ask it. The player
// has no edit mode, so the answer is always true.
#pragma once

bool IsWorldPlaying();
