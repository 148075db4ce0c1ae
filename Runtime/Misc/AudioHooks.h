// Runtime/Misc/AudioHooks.h
// What the player shell calls of the audio subsystem. The audio area sits above the player, so it
// fills these hooks when it registers (SetAudioHooks); until then, and for any hook left null, the
// calls do nothing, so the player runs without audio.
#pragma once
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Utilities/HookTable.h"

struct AudioHooks
{
    // AudioManager::SetPause with a player pause state (0 running, 1 paused by a full-screen
    // overlay, 2 in the background or shutting down).
    void (*setPause)(int playerPause) = nullptr;
    // AudioManager::FixedUpdate, once per fixed step.
    void (*fixedUpdate)() = nullptr;
    // AudioManager::Update, once per frame.
    void (*update)() = nullptr;
};

// Installs the hooks (copied); a default-constructed table removes them.
void SetAudioHooks(const AudioHooks& hooks);
const AudioHooks& GetAudioHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_AUDIO_HOOK_ENTRIES(ENTRY, T)                                                                   \
    ENTRY(T, setPause, Player, "nothing (the sound goes on while the player is paused)")                     \
    ENTRY(T, fixedUpdate, Player, "nothing")                                                                 \
    ENTRY(T, update, Player, "nothing (sources, listeners and reverb zones are not updated)")
QUELT_HOOK_TABLE_COVERS(AudioHooks, QUELT_AUDIO_HOOK_ENTRIES);

// The calls the player makes; each does nothing while its hook is null.
void AudioManagerSetPause(int playerPause);
void AudioManagerFixedUpdate();
void AudioManagerUpdate();

// Delay and mode under which an audio source's play-on-awake runs: at the next frame start or
// after the next script update, whichever comes first.
constexpr float kPlayOnAwakeDelay = -10.0f;
constexpr int kPlayOnAwakeMode = kRunDynamicFrameRate | kRunStartupFrame;

// Registers `playOnAwake` (AudioSource::PlayOnAwakeDelayed) for the source with the delayed-call
// manager; AudioSource::AddToManager calls it while the world is playing.
void CallPlayOnAwakeDelayed(DelayedCall* playOnAwake, Object* audioSource);
