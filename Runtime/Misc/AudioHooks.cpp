/*
 * Keeps one process-wide table of audio callbacks and forwards the player's pause, fixed-step and
 * frame calls through it, testing each pointer first. Play-on-awake bypasses the table and goes
 * straight to the delayed-call manager.
 */
#include "Runtime/Misc/AudioHooks.h"

namespace
{
AudioHooks s_AudioHooks;
}

void SetAudioHooks(const AudioHooks& hooks)
{
    s_AudioHooks = hooks;
}

const AudioHooks& GetAudioHooks()
{
    return s_AudioHooks;
}

void AudioManagerSetPause(int playerPause)
{
    if (s_AudioHooks.setPause != nullptr)
        s_AudioHooks.setPause(playerPause);
}

void AudioManagerFixedUpdate()
{
    if (s_AudioHooks.fixedUpdate != nullptr)
        s_AudioHooks.fixedUpdate();
}

void AudioManagerUpdate()
{
    if (s_AudioHooks.update != nullptr)
        s_AudioHooks.update();
}

void CallPlayOnAwakeDelayed(DelayedCall* playOnAwake, Object* audioSource)
{
    CallDelayed(playOnAwake, PPtr<Object>(audioSource), kPlayOnAwakeDelay, nullptr, 0.0f, nullptr,
                kPlayOnAwakeMode);
}
