// Shared pieces of the line, trail and text tests.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"

#include <gtest/gtest.h>

class Font;

// An active game object with a transform and the named components (a null-terminated list).
Quelt::GameObject& MakeGameObject(const char* component, ...);
// A small authored font (not a grid font): letters A..z 10 units wide drawn as the quad (1, -16) to
// (9, -2) with uv (0.25, 0.5) sized 0.125 x 0.0625, space 5, lines 20 apart, the pair "AV" kerned by -3, and
// "F" stored flipped.
Font& TestFont();
