// Runtime/Audio/AudioRegistration.h
// The audio area's start-up entries: its classes (call before RegisterPlaceholderClasses) and the
// player's audio hooks (AudioHooks.h: the manager's pause, fixed update and update).
#pragma once

void RegisterAudioClasses();
void InstallAudioHooks();
