// PlatformDependent/iPhonePlayer/iPhoneInputImpl.h
// Touches and accelerometer samples turned into per-frame input.
//
// Touches live in a table of 16 slots. A slot follows one finger from the moment it touches the
// screen until the frame after it lifts, and is stamped with the event frame in which it last
// changed. The shell's touch entries deliver changes as they arrive (OnProcessTouchEvents); once per
// frame, before the frame loop, InputProcess closes the event frame: fingers that did not move become
// stationary, an end held back since the touch began in the same event frame becomes visible, and the
// mouse is simulated from the touches (MouseSimulation.h). So every finger on the screen is visible in
// every frame, a touch that begins and ends between two frames is seen as began in one frame and as
// ended in the next, and an ended or cancelled touch is visible in exactly one frame.
//
// A touch is *visible* in the current frame when its slot is held and was stamped in the event frame
// just closed; it is *active* while its slot is held and its phase is neither ended nor cancelled.
// More than 16 fingers: the extra ones are ignored until a slot frees. A finger the shell stops
// reporting without an end is cancelled with the error "Stale touch detected!".
//
// Accelerometer samples are collected per event frame; the list holds the samples of the latest event
// frame in which any sample arrived (it is not emptied by InputProcess), the newest one is the current
// acceleration. Main thread only: the shell's callbacks and the frame never overlap.
#pragma once
#include "PlatformDependent/iPhonePlayer/PlatformDevice.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include <cstdint>

// The record scripts receive for one touch (the scripts' Touch has this layout, field for field).
struct Touch
{
    int32_t fingerId = 0;   // the slot's index, 0..15
    Vector2f position;      // screen pixels, origin at the bottom left as currently oriented
    Vector2f deltaPosition; // movement since the previous event frame
    float deltaTime = 0.0f; // seconds between the last two updates, never negative
    int32_t tapCount = 0;
    int32_t phase = 0; // TouchPhase
};

enum TouchPhase
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4
};

// One accelerometer sample: (x, y, z) in g as the device reports them, and the seconds since the
// previous sample (0 for the first one ever).
struct Acceleration
{
    Vector3f acc;
    float deltaTime = 0.0f;
};

namespace iphone
{
// One slot of the touch table: a Touch followed by the slot's own state.
struct TouchSlot : Touch
{
    const PlatformTouch* touch = nullptr; // the finger that owns the slot (identity only); null: free
    uint32_t eventFrame = 0;              // event frame of the last update
    float timestamp = 0.0f;               // shell timestamp of the last update, never negative
    int32_t pendingEndPhase = 0;          // 0, or 3 / 4 for an end in the event frame of the begin
};

constexpr int kMaxTouchCount = 16;
extern TouchSlot gTouches[kMaxTouchCount];
// The event-frame counter: 1 after InputInit, +1 per InputProcess. Compared unsigned with stamps.
extern uint32_t gEventFrame;

// Takes the touches that changed and all touches of the event (called by the four touch entries).
void OnProcessTouchEvents(const PlatformTouchSet& changed, const PlatformTouchSet& all);
// Takes one accelerometer sample (g, shell timestamp in seconds).
void OnDidAccelerate(const Vector3f& acceleration, double timestamp);
// Every slot free and cancelled with stamp 0 (finger IDs 0..15).
void ResetTouches();
// Empties the samples and zeroes the current acceleration.
void ResetAccelerations();
// Stops the device's orientation notifications if they are on.
void ShutdownDeviceOrientation();
} // namespace iphone

// Event frame 1, touch table and samples reset. Once at start-up.
void InputInit();
// Touch table and samples reset, orientation notifications off. At player clean-up.
void InputShutdown();
// Closes the event frame and simulates the mouse. Once per frame, except while paused.
void InputProcess();

// Visible touches (0..16).
unsigned GetTouchCount();
// Copies the n-th visible touch (slot order); false when fewer than n + 1 are visible.
bool GetTouch(unsigned index, Touch& touch);
// Active slots (0..16), whatever their stamps.
unsigned GetActiveTouchCount();

// The newest sample.
Vector3f GetAcceleration();
unsigned GetAccelerationCount();
// Copies sample n; false when n is not below GetAccelerationCount().
bool GetAcceleration(unsigned long index, Acceleration& acceleration);

// The player view's multiple-touch property; nothing / false without a view.
void SetMultiTouchEnabled(bool enabled);
bool IsMultiTouchEnabled();
// The device orientation number; switches orientation notifications on first if they are off.
int GetOrientation();
// Nothing to do on this platform (after loads and when the player resumes).
void ResetInput();
void ResetInputAfterPause();

// A touch location (window coordinates already multiplied by the input scale factor) mapped to the
// screen as currently oriented, origin at the bottom left.
Vector2f AdaptTouchPosition(float x, float y);
