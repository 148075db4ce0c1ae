// Fingers for the touch tests: each owns the platform touch record the shell would deliver, and the
// helpers send its changes through the shell's touch entries with the event's set of all touches.
#pragma once
#include "InputTestSupport.h"
#include <algorithm>
#include <memory>

namespace InputTest
{
class TouchFixture : public InputFixture
{
public:
    // A new finger (not yet on the screen).
    PlatformTouch& NewFinger()
    {
        m_Fingers.push_back(std::make_unique<PlatformTouch>());
        return *m_Fingers.back();
    }

    void Begin(PlatformTouch& finger, float x, float y, int tapCount = 1)
    {
        finger.phase = kTouchBegan;
        finger.location = finger.previousLocation = Vector2f(x, y);
        finger.tapCount = tapCount;
        finger.timestamp = (m_Clock += 0.01);
        m_OnScreen.push_back(&finger);
        QueltSendTouchesBegin({&finger}, m_OnScreen);
    }
    void Move(PlatformTouch& finger, float x, float y)
    {
        finger.phase = kTouchMoved;
        finger.previousLocation = finger.location;
        finger.location = Vector2f(x, y);
        finger.timestamp = (m_Clock += 0.01);
        QueltSendTouchesMoved({&finger}, m_OnScreen);
    }
    void Stationary(PlatformTouch& finger)
    {
        finger.phase = kTouchStationary;
        finger.previousLocation = finger.location;
        finger.timestamp = (m_Clock += 0.01);
        QueltSendTouchesMoved({&finger}, m_OnScreen);
    }
    void End(PlatformTouch& finger, int phase = kTouchEnded)
    {
        finger.phase = phase;
        finger.previousLocation = finger.location;
        finger.timestamp = (m_Clock += 0.01);
        // The ending touch is still part of its own event's set.
        if (phase == kTouchEnded)
            QueltSendTouchesEnded({&finger}, m_OnScreen);
        else
            QueltSendTouchesCancelled({&finger}, m_OnScreen);
        m_OnScreen.erase(std::remove(m_OnScreen.begin(), m_OnScreen.end(), &finger), m_OnScreen.end());
    }

    // The visible touches of the current frame.
    std::vector<Touch> Visible()
    {
        std::vector<Touch> touches;
        Touch touch;
        for (unsigned i = 0; GetTouch(i, touch); ++i)
            touches.push_back(touch);
        EXPECT_EQ(touches.size(), GetTouchCount());
        return touches;
    }

    std::vector<std::unique_ptr<PlatformTouch>> m_Fingers;
    PlatformTouchSet m_OnScreen;
    double m_Clock = 100.0;
};
} // namespace InputTest
