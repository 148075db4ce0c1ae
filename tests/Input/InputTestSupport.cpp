/*
 * Gives an input test fresh managers, a clock that moves only when told to, and its own
 * preferences folder. SetUp swaps the system tick source for a counter, then puts the time and
 * input managers in the manager context before the screen, GUI and input layers start. TearDown
 * takes the layers down first, then the managers, then restores the tick source. NextFrame ends
 * the input frame before it moves the counter, so a test sets the length of each frame.
 */
#include "InputTestSupport.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/Input/InputRegistration.h"
#include "Runtime/Input/PlayerPrefs.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace InputTest
{
namespace
{
uint64_t s_Ticks = 0;
uint64_t ReadTicks()
{
    return s_Ticks;
}
} // namespace

void EnsureClassesRegistered()
{
    // The initialiser of a local static runs once per process, so later fixtures skip the
    // registration.
    static const bool s_Registered = []
    {
        Object::SetMaximumClassID(Object::kDefaultMaxClassID);
        RegisterBaseClassesClasses();
        RegisterMiscTimeClasses();
        RegisterInputClasses();
        RegisterPlaceholderClasses();
        Object::InitializeAllClasses();
        ManagerContext::InitializeClasses();
        return true;
    }();
    (void)s_Registered;
}

TemporaryFolder::TemporaryFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/quelt-input-test-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkdtemp rewrites the X characters in place, so it needs a writable, terminated buffer. If it
    // fails, m_Path stays empty.
    name.push_back('\0');
    if (mkdtemp(name.data()) != nullptr)
        m_Path = name.data();
}

TemporaryFolder::~TemporaryFolder()
{
    if (!m_Path.empty())
        DeleteFilesAndDirsRecursive(m_Path);
}

void InputFixture::SetUp()
{
    EnsureClassesRegistered();
    m_Prefs = new TemporaryFolder();
    ASSERT_FALSE(m_Prefs->Path().empty());
    PlayerPrefs::SetStoreFolder(m_Prefs->Path() + "/prefs");

    m_PreviousSource = SetSystemTickSource(&ReadTicks);
    s_Ticks = 1000000000000ull;
    m_Time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
    m_Input = static_cast<InputManager*>(Object::Produce(ClassID(InputManager)));
    ASSERT_NE(m_Time, nullptr);
    ASSERT_NE(m_Input, nullptr);
    SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    SetManagerPtrInContext(ManagerContext::kInputManager, m_Input);
    m_Time->ResetTime();
    // The first two updates after a reset take fixed steps; from then on the clock is real time.
    m_Time->Update();
    m_Time->Update();

    InitScreenManager();
    Screen().SetScreenDimensions(320, 480);
    InitGUIManager();
    InputInit();
    ResetMouseSimulationState();
    QueltSetInputScaleFactor(1.0f);
}

void InputFixture::TearDown()
{
    InputShutdown();
    CleanupGUIManager();
    ReleaseScreenManager();
    DestroySingleObject(m_Input);
    DestroySingleObject(m_Time);
    SetSystemTickSource(m_PreviousSource);
    PlayerPrefs::SetStoreFolder(std::string());
    delete m_Prefs;
}

void InputFixture::NextFrame(float seconds)
{
    m_Input->InputEndFrame();
    // Ticks are nanoseconds: 0.25 seconds adds 250000000.
    s_Ticks += static_cast<uint64_t>(std::llround(static_cast<double>(seconds) * 1e9));
    m_Time->Update();
}
} // namespace InputTest
