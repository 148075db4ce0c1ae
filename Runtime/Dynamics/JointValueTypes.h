// Runtime/Dynamics/JointValueTypes.h
// The value records the joints and the wheel collider share (springs, motors, limits, drives), with
// their transfers.
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h" // TransferSetVersion
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

namespace Quelt
{
// Degrees where angles; the same layout as the scripts' records.
struct JointSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetPosition = 0.0f;
    static const char* GetTypeString() { return "JointSpring"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct JointMotor
{
    float targetVelocity = 0.0f; // degrees per second
    float force = 0.0f;
    int freeSpin = 0; // non-zero: the motor drives but never brakes
    static const char* GetTypeString() { return "JointMotor"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The hardness values are not serialized and have no script accessor; they travel with the record.
struct JointLimits
{
    float min = 0.0f;
    float minBounce = 0.0f;
    float minHardness = 0.0f;
    float max = 0.0f;
    float maxBounce = 0.0f;
    float maxHardness = 0.0f;
    static const char* GetTypeString() { return "JointLimits"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// A limit with its bounce, spring and damper (degrees for angles).
struct SoftJointLimit
{
    float limit = 0.0f;
    float bounciness = 0.0f;
    float spring = 0.0f;
    float damper = 0.0f;
    static const char* GetTypeString() { return "SoftJointLimit"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// `mode` bits: 1 position, 2 velocity.
struct JointDrive
{
    int mode = 0;
    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    float maximumForce = 3.4028235e38f;
    static const char* GetTypeString() { return "JointDrive"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

template <class TransferFunction> void SoftJointLimit::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(limit, "limit", kNoTransferFlags);
    transfer.Transfer(bounciness, "bounciness", kNoTransferFlags);
    transfer.Transfer(spring, "spring", kNoTransferFlags);
    transfer.Transfer(damper, "damper", kNoTransferFlags);
}

template <class TransferFunction> void JointSpring::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(spring, "spring", kSimpleFieldFlag);
    transfer.Transfer(damper, "damper", kSimpleFieldFlag);
    transfer.Transfer(targetPosition, "targetPosition", kSimpleFieldFlag);
}

template <class TransferFunction> void JointMotor::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(targetVelocity, "targetVelocity", kSimpleFieldFlag);
    transfer.Transfer(force, "force", kNoTransferFlags);
    transfer.Transfer(freeSpin, "freeSpin", kBooleanValueFlag);
}

template <class TransferFunction> void JointLimits::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(min, "min", kSimpleFieldFlag);
    transfer.Transfer(max, "max", kSimpleFieldFlag);
    transfer.Transfer(minBounce, "minBounce", kSimpleFieldFlag);
    transfer.Transfer(maxBounce, "maxBounce", kSimpleFieldFlag);
}

template <class TransferFunction> void JointDrive::Transfer(TransferFunction& transfer)
{
    TransferSetVersion(transfer, 2);
    transfer.Transfer(mode, "mode", kNoTransferFlags);
    transfer.Transfer(positionSpring, "positionSpring", kNoTransferFlags);
    transfer.Transfer(positionDamper, "positionDamper", kNoTransferFlags);
    transfer.Transfer(maximumForce, "maximumForce", kNoTransferFlags);
}
} // namespace Quelt
