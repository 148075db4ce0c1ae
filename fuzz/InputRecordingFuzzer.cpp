// libFuzzer target for plovex's recorded-input text: the input is read as a recording, and its first
// frames are delivered through the shell's input entry points and processed as the player's frames do
// (touch table, simulated mouse, GUI event queue, accelerometer, host-page messages) on a 320x480 screen.
// Nothing may crash, read out of bounds, leak or hit undefined behaviour, whatever fingers and numbers it
// holds.
#include "Classes/InputRecording.h"
#include "PlatformDependent/iPhonePlayer/InputEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/MouseSimulation.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/ScreenManagerIPhone.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlayerPrefs.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/WebScripting.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/DataBuilder/BuilderStartup.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
// Frames delivered per input (records of later frames are read but not sent).
constexpr int kDeliveredFrames = 40;

InputManager* s_Input = nullptr;

void StartOnce()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    InitializeDataBuilderEngine();
    char folder[] = "/tmp/quelt-input-fuzzXXXXXX";
    if (mkdtemp(folder) == nullptr)
        std::abort();
    PlayerPrefs::SetStoreFolder(folder);
    TimeManager* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
    s_Input = static_cast<InputManager*>(Object::Produce(ClassID(InputManager)));
    if (time == nullptr || s_Input == nullptr)
        std::abort();
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    SetManagerPtrInContext(ManagerContext::kInputManager, s_Input);
    InitScreenManager();
    static_cast<ScreenManagerIPhone&>(GetScreenManager()).SetScreenDimensions(320, 480);
    InitGUIManager();
    InputInit();
    ResetMouseSimulationState();
    QueltSetInputScaleFactor(1.0f);
    static FILE* s_Null = std::fopen("/dev/null", "w");
    if (s_Null != nullptr)
        SetConsoleFile(s_Null);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    InputRecording recording;
    recording.Read(text, "fuzzed");
    for (int frame = 1; frame <= kDeliveredFrames; ++frame)
    {
        s_Input->InputEndFrame();
        recording.Deliver(frame, 10.0 + frame / 30.0);
        InputProcess();
        GetGUIManager().SendQueuedEvents();
        // The frame's web-message step: page records queue host-page messages, which the player takes
        // every frame (here no object receives them). Left queued they piled up input after input.
        WebScripting::Get().ProcessSendMessages();
    }
    // Fingers the recording left down are forgotten, so that the next input starts with none.
    InputShutdown();
    InputInit();
    ResetMouseSimulationState();
    return 0;
}
