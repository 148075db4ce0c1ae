// Runtime/GUI/GUIClip.h
// GUI clipping: a stack of clip entries (groups, scroll views, windows), each with its rectangle on
// the screen, already cut to the entry below, and the scroll offset of its content. Applying the top
// entry rewrites the event's mouse position (and, except for scroll-wheel events, its delta) into the
// entry's local coordinates and records whether the mouse lies inside it. The GUI matrix transforms
// mouse positions on top of that. The stack lives from Begin to End of one script GUI pass.
//
// During a repaint, applying an entry also sets up the device (through GUIClipDeviceHooks, which the
// GUI drawing side fills): the viewport becomes the whole screen, the entry's visible rectangle becomes
// the clip rectangle, and the projection maps the entry's visible local rectangle, through the GUI
// matrix, onto the whole pixels of the entry's screen rectangle.
//
// The global state is created by InitGUIClipGlobals at player start-up and freed by
// ReleaseGUIClipGlobals; every operation is a no-op (and every query answers zero) without it.
// Main thread only.
#pragma once
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/HookTable.h"
#include <vector>

class InputEvent;

struct GUIClip
{
    Rectf physicalRect;
    Vector2f scrollOffset;
    Vector2f globalScrollOffset;
    Vector2f renderOffset;

    // Empties the stack, resets the GUI matrix and pushes the root entry (screen coordinates minus
    // the absolute GUI scroll).
    static void Begin(InputEvent& event, int type);
    // `screenRect` is given in the top entry's local coordinates; what is cut away on the left or top
    // moves into the scroll offset, so local coordinates stay continuous. Logs on an empty stack.
    static void Push(InputEvent& event, int type, const Rectf& screenRect, const Vector2f& scrollOffset,
                     const Vector2f& renderOffset, bool resetOffset);
    // Keeps the root: popping it logs "Invalid GUIClip stack popping".
    static void Pop(InputEvent& event, int type);
    // Removes the last entry, logging an imbalance except for ignore and used events.
    static void End(int type);
    static void EndThroughException();
    static void Reapply(InputEvent& event, int type);
    // Refuses (and logs) a matrix without inverse.
    static void SetMatrix(InputEvent& event, int type, const Matrix4x4f& matrix);
    static const Matrix4x4f& GetMatrix();

    // Screen GUI positions to the top entry's local coordinates and back. The point forms apply the
    // GUI matrix (so they are not each other's inverse under a matrix), the rectangle forms do not.
    static Vector2f Clip(const Vector2f& point);
    static Vector2f Unclip(const Vector2f& point);
    static Rectf Clip(const Rectf& rect);
    static Rectf Unclip(const Rectf& rect);

    static Rectf GetTopMostPhysicalRect();
    static Rectf GetVisibleRect();
    static bool GetEnabled();
    static void SetEnabled(bool enabled);
    static Vector2f GetAbsoluteMousePosition();
    static void SetAbsoluteMousePosition(const Vector2f& position);
    // Takes effect at the next Begin.
    static void SetAbsoluteGUIScroll(const Vector2f& scroll);
    static size_t GetStackDepth();
    // The clip texture, built on the first call (through GUIClipDeviceHooks).
    static void InitializeGUIClipTexture();
};

// The repaint's device work: a viewport of the whole screen, `visibleRect` handed to the clip rectangle,
// and a projection of (left .. right, bottom .. top) through `matrix` with an identity view.
struct GUIClipDeviceHooks
{
    void (*applyRepaint)(int screenWidth, int screenHeight, const Rectf& visibleRect, float left, float right,
                         float bottom, float top, const Matrix4x4f& matrix) = nullptr;
    // Builds the clip texture and binds it globally ("_GUIClipTexture"); later calls do nothing.
    void (*initializeClipTexture)() = nullptr;
};
// Entries that are null leave the device untouched (the repaint then only rewrites mouse values).
void SetGUIClipDeviceHooks(const GUIClipDeviceHooks& hooks);
GUIClipDeviceHooks GetGUIClipDeviceHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_GUI_CLIP_DEVICE_HOOK_ENTRIES(ENTRY, T)                                                         \
    ENTRY(T, applyRepaint, Player, "nothing (a repaint sets up no viewport, projection or clip texture)")    \
    ENTRY(T, initializeClipTexture, Player, "nothing (no clip texture)")
QUELT_HOOK_TABLE_COVERS(GUIClipDeviceHooks, QUELT_GUI_CLIP_DEVICE_HOOK_ENTRIES);

void InitGUIClipGlobals();
void ReleaseGUIClipGlobals();
