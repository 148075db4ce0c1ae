// The joints' value records as scripts lay them out. All but the motor are bit-for-bit copies of the
// engine's (the binding tables say "copies"); the motor's free-spin flag is one managed byte where the
// engine keeps an integer.
#pragma once
#include "Runtime/Dynamics/JointValueTypes.h"
#include "Runtime/Mono/MonoExportUtility.h"

struct ScriptJointSpring
{
    float spring, damper, targetPosition;
};
struct ScriptJointLimits
{
    float min, minBounce, minHardness, max, maxBounce, maxHardness;
};
struct ScriptJointMotor
{
    float targetVelocity, force;
    MonoBoolean freeSpin;
};
static_assert(sizeof(ScriptJointSpring) == sizeof(Quelt::JointSpring));
static_assert(sizeof(ScriptJointLimits) == sizeof(Quelt::JointLimits));
static_assert(sizeof(ScriptJointMotor) == 12);
struct ScriptSoftJointLimit
{
    float limit, bounciness, spring, damper;
};
struct ScriptJointDrive
{
    int mode;
    float positionSpring, positionDamper, maximumForce;
};
static_assert(sizeof(ScriptSoftJointLimit) == sizeof(Quelt::SoftJointLimit));
static_assert(sizeof(ScriptJointDrive) == sizeof(Quelt::JointDrive));
