// Runtime/Misc/PlayerLoopHooks.h
// The frame loop's table of the subsystems it reaches in other areas (web streams, the scene's slot
// bookkeeping, render buffers, text meshes, particles, skinning, animation, screenshots, web messages,
// font frame counter). It sits here, below the areas, so that each area fills its own entries in its
// install call (get the table, set its entries, SetPlayerLoopHooks); the player's start-up makes those
// calls. The frame loop itself (PlayerLoop.h) calls the entry points and times animation and skinning.
//
// Main thread only.
#pragma once
#include "Runtime/Utilities/HookTable.h"

struct PlayerLoopHooks
{
    // Whether the graphics device can render now (null: valid whenever a device exists; this
    // edition's device never loses its state). The frame loop asks it (PlayerLoopServices::IsDeviceValid).
    bool (*isDeviceValid)() = nullptr;
    // Subsystems of later areas.
    void (*updateWebStreams)() = nullptr;
    void (*releaseInvisibleSceneSlots)(unsigned short frame) = nullptr;
    void (*garbageCollectRenderBuffers)() = nullptr;
    void (*garbageCollectTextMeshes)() = nullptr;
    void (*updateAnimation)() = nullptr; // once per fixed step and once per frame
    void (*updateParticles)() = nullptr;
    void (*updateSkinnedMeshes)() = nullptr;
    void (*processWebMessages)() = nullptr;
    // The pointer's messages to scripts, once a frame after the input step while playing.
    void (*sendMouseEvents)() = nullptr;
    void (*updateCaptureScreenshot)() = nullptr;
    void (*incrementFontFrameCount)() = nullptr;
};
// Installs the table (copied). Areas that share it get it first and change only their own entries.
void SetPlayerLoopHooks(const PlayerLoopHooks& hooks);
const PlayerLoopHooks& GetPlayerLoopHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_PLAYER_LOOP_HOOK_ENTRIES(ENTRY, T)                                                             \
    ENTRY(T, isDeviceValid, Optional,                                                                        \
          "valid whenever a device exists (this edition's device never loses its state)")                    \
    ENTRY(T, updateWebStreams, Player, "nothing")                                                            \
    ENTRY(T, releaseInvisibleSceneSlots, Player, "nothing")                                                  \
    ENTRY(T, garbageCollectRenderBuffers, Player, "nothing")                                                 \
    ENTRY(T, garbageCollectTextMeshes, Player, "nothing")                                                    \
    ENTRY(T, updateAnimation, Player, "nothing")                                                             \
    ENTRY(T, updateParticles, Player, "nothing")                                                             \
    ENTRY(T, updateSkinnedMeshes, Player, "nothing")                                                         \
    ENTRY(T, processWebMessages, Player, "nothing")                                                          \
    ENTRY(T, sendMouseEvents, Player, "nothing")                                                             \
    ENTRY(T, updateCaptureScreenshot, Player, "nothing")                                                     \
    ENTRY(T, incrementFontFrameCount, Player, "nothing")
QUELT_HOOK_TABLE_COVERS(PlayerLoopHooks, QUELT_PLAYER_LOOP_HOOK_ENTRIES);

// The null-safe entry points; each line says what an absent hook answers.
namespace PlayerLoopServices
{
void UpdateWebStreams();                               // absent: nothing
void ReleaseInvisibleSceneSlots(unsigned short frame); // absent: nothing
void GarbageCollectRenderBuffers();                    // absent: nothing
void GarbageCollectTextMeshes();                       // absent: nothing
void UpdateAnimation();                                // absent: nothing
void UpdateParticles();                                // absent: nothing
void UpdateSkinnedMeshes();                            // absent: nothing
void ProcessWebMessages();                             // absent: nothing
void SendMouseEvents();                                // absent: nothing
void UpdateCaptureScreenshot();                        // absent: nothing
void IncrementFontFrameCount();                        // absent: nothing
} // namespace PlayerLoopServices
