/*
 * Turns touch sets and accelerometer samples into state that is polled once per frame. Touch
 * events write to the slot table between frames; InputProcess then settles each held slot,
 * advances gEventFrame and starts the mouse simulation, which reads the table back through the
 * query functions. The logic rests on comparing a slot's stamp with that counter: below it means
 * not yet updated in this event frame, exactly one below means visible. InputInit has to run
 * before the first event, as it numbers the slots and starts the counter.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/InputEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/MouseSimulation.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include <algorithm>
#include <vector>

namespace iphone
{
TouchSlot gTouches[kMaxTouchCount];
uint32_t gEventFrame = 0;
} // namespace iphone

namespace
{
std::vector<Acceleration> gAccelerations;
Vector3f gLastAcceleration;
double gLastAccelerationTimestamp = 0.0; // 0 until the first sample; never reset afterwards
uint32_t gLastAccelerationEventFrame = 0;

bool IsEndPhase(int phase)
{
    return phase == kTouchEnded || phase == kTouchCanceled;
}

bool IsActive(const iphone::TouchSlot& slot)
{
    return slot.touch != nullptr && !IsEndPhase(slot.phase);
}

bool IsVisible(const iphone::TouchSlot& slot)
{
    // InputProcess raises the counter after stamping, so stamp 5 is visible while the counter
    // reads 6. The null test matters after InputInit, when free slots with stamp 0 would match
    // counter 1.
    return slot.touch != nullptr && slot.eventFrame + 1 == iphone::gEventFrame;
}

// The slot's per-event-frame state, at the first change of a touch in an event frame.
void StartSlotFrame(iphone::TouchSlot& slot, int phase)
{
    slot.tapCount = 0;
    slot.deltaPosition = Vector2f(0.0f, 0.0f);
    slot.deltaTime = 0.0f;
    slot.phase = phase;
    slot.pendingEndPhase = 0;
}

iphone::TouchSlot* FindSlot(const PlatformTouch* touch)
{
    for (iphone::TouchSlot& slot : iphone::gTouches)
    {
        // A slot whose end is known or held back no longer matches, so a new touch reusing the
        // same address gets a slot of its own.
        if (slot.touch == touch && !IsEndPhase(slot.phase) && !IsEndPhase(slot.pendingEndPhase))
            return &slot;
    }
    for (iphone::TouchSlot& slot : iphone::gTouches)
    {
        if (slot.touch == nullptr)
        {
            slot.touch = touch;
            return &slot;
        }
    }
    return nullptr;
}

Vector2f ScaledLocation(const Vector2f& location)
{
    const float scale = QueltGetInputScaleFactor();
    return AdaptTouchPosition(location.x * scale, location.y * scale);
}
} // namespace

Vector2f AdaptTouchPosition(float x, float y)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    const float width = screen ? static_cast<float>(screen->GetWidth()) : 0.0f;
    const float height = screen ? static_cast<float>(screen->GetHeight()) : 0.0f;
    const int orientation = screen ? screen->GetSurfaceOrientation() : kPortrait;
    // In portrait at 640 by 960, a touch at (100, 200) maps to (100, 760); in the default case at
    // 960 by 640 it maps to (760, 540).
    switch (orientation)
    {
    case kPortrait:
        return Vector2f(x, height - y);
    case kPortraitUpsideDown:
        return Vector2f(width - x, y);
    case kLandscapeLeft:
        return Vector2f(y, x);
    default:
        return Vector2f(width - y, height - x);
    }
}

namespace iphone
{
void ResetTouches()
{
    for (int i = 0; i < kMaxTouchCount; ++i)
    {
        TouchSlot& slot = gTouches[i];
        slot.fingerId = i;
        slot.touch = nullptr;
        slot.eventFrame = 0;
        slot.phase = kTouchCanceled;
        slot.pendingEndPhase = 0;
    }
}

void ResetAccelerations()
{
    // The last timestamp survives, so the first sample after a reset still gets its real distance
    // from the one before.
    gAccelerations.clear();
    gLastAcceleration = Vector3f(0.0f, 0.0f, 0.0f);
}

void ShutdownDeviceOrientation()
{
    PlatformDevice& device = GetPlatformDevice();
    if (device.IsGeneratingOrientationNotifications())
        device.EndGeneratingOrientationNotifications();
}

void OnProcessTouchEvents(const PlatformTouchSet& changed, const PlatformTouchSet& all)
{
    const uint32_t frame = gEventFrame;

    // Slots of fingers that ended or were cancelled before this event frame are free again.
    for (TouchSlot& slot : gTouches)
    {
        // An end stamped 7 is kept while the counter reads 7 and freed by the first touch event at
        // 8 or later.
        if (slot.eventFrame < frame && (slot.touch == nullptr || IsEndPhase(slot.phase)))
            slot.touch = nullptr;
    }

    for (const PlatformTouch* touch : changed)
    {
        if (touch == nullptr)
            continue;
        TouchSlot* slot = FindSlot(touch);
        if (slot == nullptr)
            continue; // all 16 slots are held

        const int phase = touch->phase;
        if (phase == kTouchBegan)
        {
            slot->timestamp = static_cast<float>(touch->timestamp);
            StartSlotFrame(*slot, kTouchBegan);
        }
        else if (slot->eventFrame < frame)
        {
            StartSlotFrame(*slot, phase);
        }
        else if (IsEndPhase(phase))
        {
            // An end in the event frame of the begin is held back so the begin is seen first.
            if (slot->phase == kTouchBegan)
                slot->pendingEndPhase = phase;
            else
                slot->phase = phase;
        }
        else if (phase == kTouchMoved && slot->phase == kTouchStationary)
        {
            slot->phase = kTouchMoved;
        }

        const Vector2f position = ScaledLocation(touch->location);
        const Vector2f previous = ScaledLocation(touch->previousLocation);
        slot->position = position;
        // Changes add up over the event frame: moves of 3 and 4 pixels give a delta of 7, while
        // position keeps the last value.
        slot->deltaPosition.x += position.x - previous.x;
        slot->deltaPosition.y += position.y - previous.y;
        slot->tapCount = touch->tapCount;

        const double elapsed = touch->timestamp - static_cast<double>(slot->timestamp);
        // The slot keeps its timestamp as a float, so rounding can put it slightly after the
        // double; such a negative step is skipped.
        if (elapsed >= 0.0)
            slot->deltaTime += static_cast<float>(elapsed);

        // Stamped only now, because the tests above need the previous stamp to recognise the first
        // change of an event frame.
        slot->eventFrame = frame;
        slot->timestamp = static_cast<float>(touch->timestamp);
        slot->deltaTime = std::max(slot->deltaTime, 0.0f);
        slot->timestamp = std::max(slot->timestamp, 0.0f);
    }

    // A held finger missing from the event's set of all touches will never end: cancel it.
    for (TouchSlot& slot : gTouches)
    {
        if (!IsActive(slot) || IsEndPhase(slot.pendingEndPhase))
            continue;
        // The full set must also contain the touches just handled, or a finger that has only begun
        // would be cancelled here.
        if (std::find(all.begin(), all.end(), slot.touch) == all.end())
        {
            slot.phase = kTouchCanceled;
            QUELT_LOG("Stale touch detected!", "PlatformDependent/iPhonePlayer/iPhoneInputImpl",
                      kLogModeError);
        }
    }
}

void OnDidAccelerate(const Vector3f& acceleration, double timestamp)
{
    // The list restarts with the first sample of a new event frame, not when the frame closes, so
    // readers keep the older samples until then.
    if (gLastAccelerationEventFrame != gEventFrame)
        ResetAccelerations();
    Acceleration sample;
    sample.acc = acceleration;
    sample.deltaTime =
        gLastAccelerationTimestamp > 0.0 ? static_cast<float>(timestamp - gLastAccelerationTimestamp) : 0.0f;
    gAccelerations.push_back(sample);
    gLastAcceleration = acceleration;
    gLastAccelerationTimestamp = timestamp;
    gLastAccelerationEventFrame = gEventFrame;
}
} // namespace iphone

void InputInit()
{
    // Starting at 1 puts the free slots' stamp of 0 in an earlier event frame, so a slot's first
    // touch starts cleanly whatever its phase.
    iphone::gEventFrame = 1;
    iphone::ResetTouches();
    iphone::ResetAccelerations();
}

void InputShutdown()
{
    iphone::ResetTouches();
    iphone::ResetAccelerations();
    iphone::ShutdownDeviceOrientation();
}

void InputProcess()
{
    const uint32_t frame = iphone::gEventFrame;
    for (iphone::TouchSlot& slot : iphone::gTouches)
    {
        // A begin and end both in frame 5 pass the first call untouched, as 5 is not below 5; the
        // next call, at 6, publishes the end.
        if (IsActive(slot) && slot.eventFrame < frame && IsEndPhase(slot.pendingEndPhase))
        {
            slot.phase = slot.pendingEndPhase;
            slot.pendingEndPhase = 0;
            slot.deltaPosition = Vector2f(0.0f, 0.0f);
            slot.eventFrame = frame;
        }
    }
    // This pass has to come second: it stamps what it changes, and a held-back end would then fail
    // the stamp test above on every call.
    for (iphone::TouchSlot& slot : iphone::gTouches)
    {
        if (IsActive(slot) && slot.eventFrame < frame)
        {
            slot.phase = kTouchStationary;
            slot.deltaPosition = Vector2f(0.0f, 0.0f);
            slot.eventFrame = frame;
        }
    }
    // The counter moves before the mouse simulation, whose touch queries look for stamps one below
    // it.
    iphone::gEventFrame = frame + 1;
    SimulateMouseInput();
}

unsigned GetTouchCount()
{
    unsigned count = 0;
    for (const iphone::TouchSlot& slot : iphone::gTouches)
        count += IsVisible(slot) ? 1 : 0;
    return count;
}

bool GetTouch(unsigned index, Touch& touch)
{
    unsigned visible = 0;
    for (const iphone::TouchSlot& slot : iphone::gTouches)
    {
        if (!IsVisible(slot))
            continue;
        // The index counts visible slots, not finger IDs: with slots 0 and 2 visible, index 1
        // yields slot 2.
        if (visible == index)
        {
            touch = static_cast<const Touch&>(slot);
            return true;
        }
        ++visible;
    }
    return false;
}

unsigned GetActiveTouchCount()
{
    unsigned count = 0;
    for (const iphone::TouchSlot& slot : iphone::gTouches)
        count += IsActive(slot) ? 1 : 0;
    return count;
}

Vector3f GetAcceleration()
{
    return gLastAcceleration;
}

unsigned GetAccelerationCount()
{
    return static_cast<unsigned>(gAccelerations.size());
}

bool GetAcceleration(unsigned long index, Acceleration& acceleration)
{
    if (index >= gAccelerations.size())
        return false;
    acceleration = gAccelerations[index];
    return true;
}

void SetMultiTouchEnabled(bool enabled)
{
    PlatformDevice& device = GetPlatformDevice();
    if (device.HasPlayerView())
        device.SetViewMultipleTouchEnabled(enabled);
}

bool IsMultiTouchEnabled()
{
    const PlatformDevice& device = GetPlatformDevice();
    return device.HasPlayerView() && device.IsViewMultipleTouchEnabled();
}

int GetOrientation()
{
    PlatformDevice& device = GetPlatformDevice();
    if (!device.IsGeneratingOrientationNotifications())
        device.BeginGeneratingOrientationNotifications();
    return device.GetDeviceOrientation();
}

void ResetInput() {}

void ResetInputAfterPause() {}
