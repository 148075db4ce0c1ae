// Runtime/Animation/AnimationEvent.h
// The record of one animation event, as clips store it ("AnimationEvent": time, functionName, data,
// objectReferenceParameter, floatParameter, intParameter, messageOptions) and as the managed
// QueltEngine.AnimationEvent refers to it. messageOptions is stored and shown to scripts only.
#pragma once
#include "Runtime/BaseClasses/PPtr.h"

#include <string>

class AnimationState;

// One event of a clip: the script method `functionName` called with at most one of the parameters.
struct AnimationEvent
{
    float time = 0.0f;
    std::string functionName;
    std::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    SInt32 intParameter = 0;
    SInt32 messageOptions = 0;
    // The state firing the event, during the call only (not serialized).
    AnimationState* stateSender = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};
