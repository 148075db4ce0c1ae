/*
 * Registers the audio classes and connects the player's pause, fixed-update and update hooks to
 * the audio manager. The two functions share no state. The registration functions are declared by
 * hand below, so a new audio class needs both a declaration and a call here.
 */
#include "Runtime/Audio/AudioRegistration.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Misc/AudioHooks.h"

int RegisterClass_AudioManager();
int RegisterClass_AudioClip();
int RegisterClass_AudioBehaviour();
int RegisterClass_AudioSource();
int RegisterClass_AudioListener();
int RegisterClass_AudioFilter();
int RegisterClass_AudioLowPassFilter();
int RegisterClass_AudioHighPassFilter();
int RegisterClass_AudioEchoFilter();
int RegisterClass_AudioChorusFilter();
int RegisterClass_AudioDistortionFilter();
int RegisterClass_AudioReverbFilter();
int RegisterClass_AudioReverbZone();

void RegisterAudioClasses()
{
    RegisterClass_AudioManager();
    RegisterClass_AudioClip();
    RegisterClass_AudioBehaviour();
    RegisterClass_AudioSource();
    RegisterClass_AudioListener();
    RegisterClass_AudioFilter();
    RegisterClass_AudioLowPassFilter();
    RegisterClass_AudioHighPassFilter();
    RegisterClass_AudioEchoFilter();
    RegisterClass_AudioChorusFilter();
    RegisterClass_AudioDistortionFilter();
    RegisterClass_AudioReverbFilter();
    RegisterClass_AudioReverbZone();
}

void InstallAudioHooks()
{
    AudioHooks hooks;
    // Each hook looks the manager up when it runs instead of capturing a pointer, so hooks may be
    // installed before a manager exists; until then a call does nothing.
    hooks.setPause = [](int pause)
    {
        if (AudioManager* manager = GetAudioManager())
            manager->SetPause(pause);
    };
    hooks.fixedUpdate = []
    {
        if (AudioManager* manager = GetAudioManager())
            manager->FixedUpdate();
    };
    hooks.update = []
    {
        if (AudioManager* manager = GetAudioManager())
            manager->Update();
    };
    SetAudioHooks(hooks);
}
