// Runtime/Math/RandomDirections.h
// Random directions, points and rotations drawn from a `Rand`. The draw order of every mapping is
// fixed so that seeded sequences replay exactly.
#pragma once
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Random.h"

Vector2f RandomUnitVector2(Rand& rand);           // one draw
Vector2f RandomPointInsideUnitCircle(Rand& rand); // two draws, uniform by area
Vector3f RandomUnitVector(Rand& rand);            // two draws, uniform by area
Vector3f RandomPointInsideUnitSphere(Rand& rand); // three draws, uniform by volume
Quaternionf RandomQuaternion(Rand& rand);         // four draws, unit length, w >= 0
