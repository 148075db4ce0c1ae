// Runtime/Audio/AudioBehaviour.h
// `AudioBehaviour` (abstract): the base that AudioSource and AudioListener share. It adds nothing
// but its class row; registration with the audio manager is each derived class's.
#pragma once
#include "Runtime/GameCode/Behaviour.h"

// Velocity update modes of listeners and sources (an automatic one is resolved by
// AudioManager::GetAutomaticUpdateMode). Int-based: a script may set any number, kept as given.
enum AudioVelocityUpdateMode : int
{
    kVelocityUpdateAuto = 0,
    kVelocityUpdateFixed = 1,
    kVelocityUpdateDynamic = 2
};

class AudioBehaviour : public Behaviour
{
    REGISTER_DERIVED_CLASS(AudioBehaviour, Behaviour)
    DECLARE_OBJECT_SERIALIZE(AudioBehaviour)

public:
    AudioBehaviour(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}
};

template <class TransferFunction> void AudioBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
