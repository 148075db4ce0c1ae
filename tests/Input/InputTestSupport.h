// Shared set-up of the input tests: the class registry, a hand-driven clock, and a fixture that owns
// the managers the input layer reads (time manager, input manager, screen manager, GUI manager) plus
// a private preferences folder, all fresh for each test.
#pragma once
#include "PlatformDependent/iPhonePlayer/InputEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/MouseSimulation.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Camera/ScreenManagerIPhone.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "tests/Support/LogCapture.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace InputTest
{
void EnsureClassesRegistered();

using ::LogCapture;

// A fresh empty folder under the build's temporary space, deleted with the object.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

class InputFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Ends the current frame and starts the next with a delta time of `seconds` (game time).
    void NextFrame(float seconds);
    ScreenManagerIPhone& Screen() { return static_cast<ScreenManagerIPhone&>(GetScreenManager()); }

    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
    TemporaryFolder* m_Prefs = nullptr;
    SystemTickSource m_PreviousSource = nullptr;
};
} // namespace InputTest
