/*
 * Keeps a stack of clip entries and, whenever its top changes, rewrites the current event to suit
 * the new top. Begin stores the event's screen mouse position and pushes the root; Push, Pop,
 * SetMatrix and Reapply then go through Apply, which computes from those stored values and never
 * from the already rewritten event. The stack, matrix pair, mouse values and last visible
 * rectangle share one heap object, while the device hooks live outside it. Init must come before
 * Begin, and Begin before Push.
 */
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
struct GUIClipGlobals
{
    std::vector<GUIClip> m_GUIClips;
    Matrix4x4f m_GUIMatrix;
    // Updated together with m_GUIMatrix, since mouse positions go through the inverse and drawing
    // through the matrix itself.
    Matrix4x4f m_InverseGUIMatrix;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_AbsoluteLastMousePosition;
    // Survives Begin, which reads it to place the root entry.
    Vector2f m_AbsoluteGUIScroll;
    Rectf m_VisibleRect;
    bool m_ClipEnabled = false;
};

GUIClipGlobals* gGlobals = nullptr;
// Separate from gGlobals, so installed hooks outlast both Init and Release.
GUIClipDeviceHooks gDeviceHooks;

Vector2f Transform(const Matrix4x4f& m, const Vector2f& p)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    // The perspective divide is skipped for w = 1, where it changes nothing, and for w = 0, where
    // it is impossible.
    return w != 0.0f && w != 1.0f ? Vector2f(x / w, y / w) : Vector2f(x, y);
}

bool Contains(const Rectf& r, const Vector2f& p)
{
    // The right and bottom edges are excluded, so a point on the border between two adjoining
    // rectangles belongs to one of them only.
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

std::string EventTypeToString(int type)
{
    return std::to_string(type);
}

// Maps the entry's visible local rectangle, through the GUI matrix, onto the W x H screen pixels that
// start at the entry's rounded screen origin, with a viewport of the whole screen.
void SetupRepaintDevice(const GUIClip& entry)
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (gDeviceHooks.applyRepaint == nullptr || screen == nullptr)
        return;
    const GUIClipGlobals& g = *gGlobals;
    const int screenWidth = screen->GetWidth();
    const int screenHeight = screen->GetHeight();
    if (screenWidth <= 0 || screenHeight <= 0)
        return;
    const Rectf& r = entry.physicalRect;
    const float w = std::max(r.width, 0.0f);
    const float h = std::max(r.height, 0.0f);
    // floor(v + 0.5) rounds negative origins consistently too: -2.7 gives -3, where a plain cast
    // of v + 0.5 would give -2.
    const int x0 = static_cast<int>(std::floor(r.x - entry.renderOffset.x + 0.5f));
    const int y0 = static_cast<int>(std::floor(r.y - entry.renderOffset.y + 0.5f));
    // The share of the screen the entry covers. With zero offsets and an identity matrix, an entry
    // 400 wide at x = 100 on an 800 pixel screen gives sx = 0.5, so local x becomes 0.5x + 50. The
    // projection spreads 400 units over 800 pixels, so x lands on pixel x + 100, one pixel per
    // unit.
    const float sx = static_cast<float>(static_cast<int>(w + 0.5f)) / static_cast<float>(screenWidth);
    const float sy = static_cast<float>(static_cast<int>(h + 0.5f)) / static_cast<float>(screenHeight);
    const Vector2f p = Transform(g.m_GUIMatrix, Vector2f(static_cast<float>(x0), static_cast<float>(y0)));
    Matrix4x4f m;
    m.SetScale(Vector3f(sx, sy, 1.0f));
    m.Get(0, 3) = p.x * sx;
    m.Get(1, 3) = p.y * sy;
    Vector2f q = Transform(g.m_GUIMatrix, Vector2f(-entry.scrollOffset.x, -entry.scrollOffset.y));
    q.x *= sx;
    q.y *= sy;
    const float width = std::floor(r.width + 0.5f);
    const float height = std::floor(r.height + 0.5f);
    // The larger y is passed as bottom, so GUI y grows downwards.
    gDeviceHooks.applyRepaint(screenWidth, screenHeight, g.m_VisibleRect, q.x, q.x + width, q.y + height, q.y,
                              m * g.m_GUIMatrix);
}

void Apply(InputEvent& event, int type, const GUIClip& entry)
{
    GUIClipGlobals& g = *gGlobals;
    // Clip reads the top of the stack, so the entry must already be pushed, or the old one popped,
    // before Apply runs.
    event.mousePosition = GUIClip::Clip(g.m_AbsoluteMousePosition);
    g.m_ClipEnabled =
        Contains(entry.physicalRect, Transform(g.m_InverseGUIMatrix, g.m_AbsoluteMousePosition));
    // Both positions are clipped by the same entry, so its offsets cancel and only the matrix
    // counts: under a scale of 2, a move of 10 screen pixels gives a delta of 5.
    if (type != InputEvent::kScrollWheel)
        event.delta = event.mousePosition - GUIClip::Clip(g.m_AbsoluteLastMousePosition);
    // The entry's top left corner has the local coordinates -scrollOffset, as Clip subtracts the
    // offset.
    g.m_VisibleRect = Rectf(-entry.scrollOffset.x, -entry.scrollOffset.y, entry.physicalRect.width,
                            entry.physicalRect.height);
    if (type == InputEvent::kRepaint)
        SetupRepaintDevice(entry);
}
} // namespace

void SetGUIClipDeviceHooks(const GUIClipDeviceHooks& hooks)
{
    gDeviceHooks = hooks;
}

GUIClipDeviceHooks GetGUIClipDeviceHooks()
{
    return gDeviceHooks;
}

void InitGUIClipGlobals()
{
    // A repeated call discards the former state; deleting null on the first call is harmless.
    delete gGlobals;
    gGlobals = new GUIClipGlobals();
    gGlobals->m_GUIMatrix.SetIdentity();
    gGlobals->m_InverseGUIMatrix.SetIdentity();
}

void ReleaseGUIClipGlobals()
{
    delete gGlobals;
    gGlobals = nullptr;
}

void GUIClip::Begin(InputEvent& event, int type)
{
    if (gGlobals == nullptr)
        return;
    GUIClipGlobals& g = *gGlobals;
    // Both values must be saved before Apply below overwrites the event's position and delta.
    g.m_AbsoluteMousePosition = event.mousePosition;
    g.m_AbsoluteLastMousePosition = event.mousePosition - event.delta;
    g.m_GUIClips.clear();
    g.m_GUIMatrix.SetIdentity();
    g.m_InverseGUIMatrix.SetIdentity();
    GUIClip root;
    root.physicalRect = Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f);
    // The 10000 cancels the rectangle's negative origin: with an absolute scroll of 20, screen x =
    // 50 becomes 50 + 10000 - 10020 = 30.
    root.scrollOffset = Vector2f(10000.0f + g.m_AbsoluteGUIScroll.x, 10000.0f + g.m_AbsoluteGUIScroll.y);
    root.globalScrollOffset = g.m_AbsoluteGUIScroll;
    g.m_GUIClips.push_back(root);
    Apply(event, type, g.m_GUIClips.back());
}

void GUIClip::Push(InputEvent& event, int type, const Rectf& r, const Vector2f& scrollOffset,
                   const Vector2f& renderOffset, bool resetOffset)
{
    if (gGlobals == nullptr)
        return;
    GUIClipGlobals& g = *gGlobals;
    if (g.m_GUIClips.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClip parent = g.m_GUIClips.back();
    Vector2f s = scrollOffset;
    float left = parent.physicalRect.x + r.x + parent.scrollOffset.x;
    float top = parent.physicalRect.y + r.y + parent.scrollOffset.y;
    float right = left + r.width;
    float bottom = top + r.height;
    // Example: a parent at x = 100 without scroll and a child at x = -30, 80 wide, give left 70
    // and right 150. The cut moves left to 100 and s.x to -30, so the visible width is 50 and the
    // child's local 0 still lies at screen x = 70.
    if (left < parent.physicalRect.x)
    {
        s.x += left - parent.physicalRect.x;
        left = parent.physicalRect.x;
    }
    if (top < parent.physicalRect.y)
    {
        s.y += top - parent.physicalRect.y;
        top = parent.physicalRect.y;
    }
    right = std::min(right, parent.physicalRect.GetXMax());
    bottom = std::min(bottom, parent.physicalRect.GetYMax());

    GUIClip entry;
    // A child wholly outside its parent ends up with zero width or height, never a negative one.
    entry.physicalRect = Rectf(left, top, std::max(right, left) - left, std::max(bottom, top) - top);
    entry.scrollOffset = s;
    entry.globalScrollOffset = parent.globalScrollOffset + s;
    // left + s.x equals the uncut left edge plus the scroll, so cutting does not shift a reset
    // render origin.
    entry.renderOffset =
        resetOffset ? Vector2f(left + s.x + renderOffset.x, top + s.y + renderOffset.y) : parent.renderOffset;
    g.m_GUIClips.push_back(entry);
    Apply(event, type, g.m_GUIClips.back());
}

void GUIClip::Pop(InputEvent& event, int type)
{
    if (gGlobals == nullptr)
        return;
    GUIClipGlobals& g = *gGlobals;
    if (g.m_GUIClips.size() <= 1)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    g.m_GUIClips.pop_back();
    Apply(event, type, g.m_GUIClips.back());
}

void GUIClip::End(int type)
{
    if (gGlobals == nullptr)
        return;
    std::vector<GUIClip>& clips = gGlobals->m_GUIClips;
    // A single remaining entry is the balanced case. Ignored and used events also pop one entry
    // silently, whatever the depth, and accept an empty stack.
    if (clips.size() == 1 || type == InputEvent::kIgnore || type == InputEvent::kUsed)
    {
        if (!clips.empty())
            clips.pop_back();
    }
    else if (clips.size() > 1)
    {
        ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are "
                    "balanced (type:" +
                    EventTypeToString(type) + ")");
        // Only one entry goes; the others stay until the next Begin clears the stack.
        clips.pop_back();
    }
    else
        ErrorString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are "
                    "balanced (type:" +
                    EventTypeToString(type) + ")");
}

void GUIClip::EndThroughException()
{
    // Drops every entry without an imbalance message; the GUI matrix and visible rectangle keep
    // their values.
    if (gGlobals != nullptr)
        gGlobals->m_GUIClips.clear();
}

void GUIClip::Reapply(InputEvent& event, int type)
{
    if (gGlobals != nullptr && !gGlobals->m_GUIClips.empty())
        Apply(event, type, gGlobals->m_GUIClips.back());
}

void GUIClip::SetMatrix(InputEvent& event, int type, const Matrix4x4f& matrix)
{
    if (gGlobals == nullptr)
        return;
    Matrix4x4f inverse;
    // Inverting into a local first means a refused matrix leaves the current pair untouched.
    if (!InvertMatrix4x4_Full(matrix.GetPtr(), inverse.GetPtr()))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did "
                    "you scale by 0 on Z-axis?");
        return;
    }
    gGlobals->m_GUIMatrix = matrix;
    gGlobals->m_InverseGUIMatrix = inverse;
    Reapply(event, type);
}

const Matrix4x4f& GUIClip::GetMatrix()
{
    static const Matrix4x4f identity = Matrix4x4f().SetIdentity();
    // The reference points into the global state: it follows later SetMatrix calls and dangles
    // after ReleaseGUIClipGlobals.
    return gGlobals ? gGlobals->m_GUIMatrix : identity;
}

Vector2f GUIClip::Clip(const Vector2f& point)
{
    if (gGlobals == nullptr || gGlobals->m_GUIClips.empty())
        return Vector2f();
    const GUIClip& top = gGlobals->m_GUIClips.back();
    // With an identity matrix, an entry at (100, 50) and scroll (-30, 0), the point (120, 60)
    // becomes (50, 10).
    return Transform(gGlobals->m_InverseGUIMatrix, point) - Vector2f(top.physicalRect.x, top.physicalRect.y) -
           top.scrollOffset;
}

Vector2f GUIClip::Unclip(const Vector2f& point)
{
    if (gGlobals == nullptr || gGlobals->m_GUIClips.empty())
        return Vector2f();
    const GUIClip& top = gGlobals->m_GUIClips.back();
    // The matrix acts before the offsets are added. Under a scale of 2 with an entry at x = 100
    // and no scroll, Clip takes 220 to 10, while Unclip takes 10 to 120.
    return Transform(gGlobals->m_GUIMatrix, point) + Vector2f(top.physicalRect.x, top.physicalRect.y) +
           top.scrollOffset;
}

Rectf GUIClip::Clip(const Rectf& rect)
{
    if (gGlobals == nullptr || gGlobals->m_GUIClips.empty())
        return Rectf();
    const GUIClip& top = gGlobals->m_GUIClips.back();
    // Only moves the rectangle; it is not cut to the entry, and its size stays.
    return Rectf(rect.x - top.physicalRect.x - top.scrollOffset.x,
                 rect.y - top.physicalRect.y - top.scrollOffset.y, rect.width, rect.height);
}

Rectf GUIClip::Unclip(const Rectf& rect)
{
    if (gGlobals == nullptr || gGlobals->m_GUIClips.empty())
        return Rectf();
    const GUIClip& top = gGlobals->m_GUIClips.back();
    return Rectf(rect.x + top.physicalRect.x + top.scrollOffset.x,
                 rect.y + top.physicalRect.y + top.scrollOffset.y, rect.width, rect.height);
}

Rectf GUIClip::GetTopMostPhysicalRect()
{
    return gGlobals && !gGlobals->m_GUIClips.empty() ? gGlobals->m_GUIClips.back().physicalRect : Rectf();
}

Rectf GUIClip::GetVisibleRect()
{
    // The value from the last Apply, which remains after End because End applies nothing.
    return gGlobals ? gGlobals->m_VisibleRect : Rectf();
}

bool GUIClip::GetEnabled()
{
    return gGlobals && gGlobals->m_ClipEnabled;
}

void GUIClip::SetEnabled(bool enabled)
{
    // Holds until the next Apply, which computes the flag afresh from the mouse position.
    if (gGlobals)
        gGlobals->m_ClipEnabled = enabled;
}

Vector2f GUIClip::GetAbsoluteMousePosition()
{
    return gGlobals ? gGlobals->m_AbsoluteMousePosition : Vector2f();
}

void GUIClip::SetAbsoluteMousePosition(const Vector2f& position)
{
    // Changes the stored value only; the event and the enabled flag follow at the next Apply.
    if (gGlobals)
        gGlobals->m_AbsoluteMousePosition = position;
}

void GUIClip::SetAbsoluteGUIScroll(const Vector2f& scroll)
{
    if (gGlobals)
        gGlobals->m_AbsoluteGUIScroll = scroll;
}

void GUIClip::InitializeGUIClipTexture()
{
    if (gDeviceHooks.initializeClipTexture != nullptr)
        gDeviceHooks.initializeClipTexture();
}

size_t GUIClip::GetStackDepth()
{
    return gGlobals ? gGlobals->m_GUIClips.size() : 0;
}
