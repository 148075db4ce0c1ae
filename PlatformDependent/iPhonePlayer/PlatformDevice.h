// PlatformDependent/iPhonePlayer/PlatformDevice.h
// What the input layer asks of the device and its shell, as a small interface the desktop shell
// implements (over SDL2) and tests replace: the touch records the shell delivers, the device
// orientation with its notification switch, and the multiple-touch property of the player's view.
//
// The default device is headless: it has no player view (multi-touch reads false and cannot be set),
// reports the orientation it was last given (1, portrait, at start) and remembers whether orientation
// notifications were switched on. Main thread only.
#pragma once
#include "Runtime/Math/Vector2.h"
#include <vector>

// One finger as the shell reports it. Touches are told apart by identity (address) only; the input
// layer keeps no reference to them beyond the call that delivers them.
struct PlatformTouch
{
    int phase = 0; // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled
    // Window coordinates in view points: portrait, origin at the top left.
    Vector2f location;
    Vector2f previousLocation;
    int tapCount = 0;
    double timestamp = 0.0; // seconds of the shell's event clock
};

// A set of touches of one event, in the shell's enumeration order.
typedef std::vector<const PlatformTouch*> PlatformTouchSet;

class PlatformDevice
{
public:
    virtual ~PlatformDevice() = default;

    // The device orientation number (0 unknown, 1 portrait, 2 upside down, 3 landscape left,
    // 4 landscape right, 5 face up, 6 face down).
    virtual int GetDeviceOrientation() const { return m_Orientation; }
    virtual bool IsGeneratingOrientationNotifications() const { return m_GeneratingNotifications; }
    virtual void BeginGeneratingOrientationNotifications() { m_GeneratingNotifications = true; }
    virtual void EndGeneratingOrientationNotifications() { m_GeneratingNotifications = false; }

    // Whether a player view exists; without one the multiple-touch property reads false.
    virtual bool HasPlayerView() const { return false; }
    virtual void SetViewMultipleTouchEnabled(bool) {}
    virtual bool IsViewMultipleTouchEnabled() const { return false; }

    // The headless device's orientation (a shell's own device reports its own).
    void SetHeadlessOrientation(int orientation) { m_Orientation = orientation; }

private:
    int m_Orientation = 1;
    bool m_GeneratingNotifications = false;
};

// The installed device (the headless one until a shell installs its own).
PlatformDevice& GetPlatformDevice();
// Installs a device (null restores the headless one); the caller keeps ownership.
void SetPlatformDevice(PlatformDevice* device);
