/*
 * Drives a queue of delayed callbacks and checks which ones run, in what order, and when their
 * user data is cleaned up. A test queues calls by delay, repeat rate and mode bits, sets the clock
 * or moves the frame, then runs passes with a mode mask. The callbacks write to shared logs, which
 * the fixture empties before each of its tests and the test compares with the expected names.
 * Queued calls hold raw pointers to their target and name, so both belong to the test, not to the
 * queue. The last test uses no fixture and covers the installable audio hooks.
 */
#include "MiscTestSupport.h"
#include "Runtime/Misc/AudioHooks.h"
#include <cstdint>
#include <cstring>
#include <limits>

using namespace MiscTest;

namespace
{
// What the callbacks did, in order. A call's user data is its name (a string literal).
std::vector<std::string> s_Ran;
// Names whose cleanup ran. Pass does not empty this log, so a second cleanup of the same call in a
// later pass would show up as a duplicate.
std::vector<std::string> s_CleanedUp;
// Targets handed to the callbacks. It also grows across passes, and it identifies calls that carry
// no user data.
std::vector<Object*> s_Targets;

void Record(Object* object, void* userData)
{
    // Null is replaced by a marker because building a std::string from a null pointer is
    // undefined; the play-on-awake call arrives here with null.
    s_Ran.push_back(userData ? static_cast<const char*>(userData) : "(no user data)");
    s_Targets.push_back(object);
}

// Logs exactly like Record but has an address of its own, so tests can tell matching by callback
// from matching by object.
void RecordOther(Object* object, void* userData)
{
    Record(object, userData);
}

void RecordCleanup(void* userData)
{
    // There is no null check here: the manager is expected to skip the cleanup of a call without
    // user data, as the manager destruction test requires.
    s_CleanedUp.push_back(static_cast<const char*>(userData));
}

// Compares the text, not the pointers, so a match does not depend on the compiler merging equal
// literals into one address.
bool SameName(void* callUserData, void* matchData)
{
    return std::strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(matchData)) == 0;
}

// Only the type loses const: the callbacks here just read the text. The queue keeps the pointer
// until the call is run or removed, so pass string literals, not temporaries.
void* Name(const char* name)
{
    return const_cast<char*>(name);
}

class DelayedCallTest : public ManagersTest
{
protected:
    void SetUp() override
    {
        ManagersTest::SetUp();
        // The logs outlive a single test, so names left by an earlier test in the same process
        // would otherwise be compared here.
        s_Ran.clear();
        s_CleanedUp.clear();
        s_Targets.clear();
        m_Target = CreateTarget();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the target goes before the base fixture is torn down.
        DestroyTarget(m_Target);
        ManagersTest::TearDown();
    }

    // A one-shot call on the test's target.
    void Call(const char* name, float delay, int mode, CleanupUserData* cleanup = nullptr)
    {
        // The 0.0f is the repeat rate, which makes the call one-shot.
        m_Calls->CallDelayed(&Record, m_Target, delay, Name(name), 0.0f, cleanup, mode);
    }
    // Runs a pass and answers the names that ran in it.
    std::vector<std::string> Pass(int mask)
    {
        // Emptied first so that the answer holds this pass alone; without it, names from earlier
        // passes would be included.
        s_Ran.clear();
        m_Calls->Update(mask);
        return s_Ran;
    }
    // The frame counter moves with Update; capture mode makes every frame exactly 0.25 s.
    void NextFrame()
    {
        m_Time->SetCaptureFrameRate(4);
        m_Time->Update();
    }

    Object* m_Target = nullptr;
};

// The expected lists are written as (Names{...}) with outer parentheses, because the preprocessor
// would otherwise split the macro argument at the commas between the braces.
typedef std::vector<std::string> Names;
} // namespace

TEST_F(DelayedCallTest, IsTheRegisteredClassOfSlotNine)
{
    EXPECT_EQ(m_Calls->GetClassID(), 98);
    EXPECT_FALSE(Object::IsPlaceholderClass(98));
    EXPECT_STREQ(m_Calls->GetName(), "DelayedCallManager");
    // The global accessor gives the fixture's own manager, which is why the free functions tested
    // further down can be checked through m_Calls.
    EXPECT_EQ(GetDelayedCallManager(), m_Calls);
}

TEST_F(DelayedCallTest, RunsDueCallsByTimeAndEqualTimesInRegistrationOrder)
{
    Call("start", -10.0f, 7);
    Call("awake", -1000.0f, 7);
    Call("zero", 0.0f, 7); // a zero delay counts as -1
    Call("a", 0.5f, 7);
    Call("late", 2.0f, 7);
    Call("b", 0.5f, 7);
    m_Time->SetTime(1.0);

    // Due times are -1000, -10, -1, 0.5 and 0.5, all reached at time 1.0. "a" and "b" tie and keep
    // their registration order, although "late" was registered between them.
    EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"awake", "start", "zero", "a", "b"}));
    EXPECT_EQ(m_Calls->GetPendingCallCount(), 1u);
    EXPECT_EQ(s_Targets.front(), m_Target);
    EXPECT_FLOAT_EQ(m_Calls->GetPendingCalls().begin()->time, 2.0f);
}

TEST_F(DelayedCallTest, EachPassRunsOnlyTheCallsWhoseModeSharesABit)
{
    Call("fixed", 0.0f, kRunFixedFrameRate);
    Call("update", 0.0f, kRunDynamicFrameRate);
    Call("start", 0.0f, kRunStartupFrame);
    Call("loaded", 0.0f, kAfterLoadingCompleted);
    Call("endOfFrame", 0.0f, kEndOfFrame);
    Call("invoke", 0.0f, kRunFixedFrameRate | kRunDynamicFrameRate);
    Call("playOnAwake", 0.0f, kRunDynamicFrameRate | kRunStartupFrame);

    // The passes of one frame, in frame-loop order, then a level load.
    EXPECT_EQ(Pass(kRunStartupFrame), (Names{"start", "playOnAwake"}));
    EXPECT_EQ(Pass(kRunFixedFrameRate), (Names{"fixed", "invoke"}));
    // A one-shot call is used up by the first pass that shares a bit with it: "playOnAwake" went
    // in the startup pass and "invoke" in the fixed one, so only "update" is left.
    EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"update"}));
    EXPECT_EQ(Pass(kRunDynamicFrameRate), Names{});
    EXPECT_EQ(Pass(kEndOfFrame), (Names{"endOfFrame"}));
    EXPECT_EQ(Pass(kAfterLoadingCompleted), (Names{"loaded"}));
    EXPECT_EQ(m_Calls->GetPendingCallCount(), 0u);
}

TEST_F(DelayedCallTest, CallRegisteredDuringAPassWaitsForTheNextPass)
{
    // The callback is a plain function pointer, so the lambda cannot capture; it reaches the
    // fixture through statics. They are assigned separately below because a static initialiser
    // would run only once and keep a stale pointer if the test were repeated.
    static DelayedCallManager* s_Manager;
    static Object* s_Target;
    s_Manager = m_Calls;
    s_Target = m_Target;
    m_Calls->CallDelayed(
        [](Object* object, void* userData)
        {
            Record(object, userData);
            // A zero delay makes the new call due at once, so its due time is not what keeps it
            // out of the running pass.
            s_Manager->CallDelayed(&Record, s_Target, 0.0f, Name("registeredInPass"), 0.0f, nullptr,
                                   kRunDynamicFrameRate);
        },
        m_Target, 0.0f, Name("registeredInUpdate"), 0.0f, nullptr, kRunDynamicFrameRate);

    EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"registeredInUpdate"})); // after Update
    EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"registeredInPass"}));   // after LateUpdate
}

TEST_F(DelayedCallTest, WaitForNextFrameCallDoesNotRunInItsOwnFrame)
{
    NextFrame();
    Call("coroutine", 0.0f, kWaitForNextFrame | kRunDynamicFrameRate);
    EXPECT_EQ(Pass(kRunDynamicFrameRate), Names{});
    // A second pass in the same frame still skips the call: the frame counter has to move, not
    // just the pass.
    EXPECT_EQ(Pass(kRunDynamicFrameRate), Names{});
    NextFrame();
    EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"coroutine"}));
}

TEST_F(DelayedCallTest, CallOnADestroyedTargetIsDroppedWithItsCleanupOnce)
{
    Object* doomed = CreateTarget();
    m_Calls->CallDelayed(&Record, doomed, 0.0f, Name("doomed"), 0.0f, &RecordCleanup, kRunDynamicFrameRate);
    m_Calls->CallDelayed(&Record, doomed, 5.0f, Name("notReached"), 0.0f, &RecordCleanup,
                         kRunDynamicFrameRate);
    // Destroying the target does not empty the queue. The pass finds the target gone when it
    // reaches "doomed" and drops the call without running it, while "notReached", due at 5.0,
    // stays.
    DestroyTarget(doomed);

    EXPECT_EQ(Pass(kRunDynamicFrameRate), Names{});
    EXPECT_EQ(s_CleanedUp, (Names{"doomed"}));
    EXPECT_EQ(m_Calls->GetPendingCallCount(), 1u); // the later call waits until a pass reaches it
    Pass(kRunDynamicFrameRate);
    EXPECT_EQ(s_CleanedUp, (Names{"doomed"}));
}

TEST_F(DelayedCallTest, OneShotCallIsCleanedUpAfterItRan)
{
    // The cleanup writes to the same log as the callback, so the expected list also proves which
    // of the two came first.
    static std::vector<std::string>* s_Order = &s_Ran;
    Call("once", 0.0f, kRunDynamicFrameRate,
         [](void* userData)
         { s_Order->push_back(std::string("cleanup ") + static_cast<const char*>(userData)); });
    s_Ran.clear();
    m_Calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(s_Ran, (Names{"once", "cleanup once"}));
    EXPECT_EQ(m_Calls->GetPendingCallCount(), 0u);
}

TEST_F(DelayedCallTest, RepeatingCallCatchesUpOncePerPass)
{
    // InvokeRepeating with rate 0.1 as the only pending call, after a frame that advanced 0.35 s.
    m_Calls->CallDelayed(&Record, m_Target, 0.1f, Name("repeat"), 0.1f, nullptr, 3);
    // The clock stays at 0.35 for all four passes, so the catching up comes from the passes alone.
    // Mode 3 shares a bit with both the fixed and the dynamic pass, so either kind uses up one
    // repeat.
    m_Time->SetTime(0.35);
    EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"repeat"})); // due 0.1
    EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"repeat"})); // due 0.2
    EXPECT_EQ(Pass(kRunFixedFrameRate), (Names{"repeat"}));   // due 0.3
    EXPECT_EQ(Pass(kRunDynamicFrameRate), Names{});           // due 0.4
    EXPECT_EQ(m_Calls->GetPendingCallCount(), 1u);
    // The next due time is the old due time plus the rate, not the current time plus the rate,
    // which would give 0.45. The tolerance allows for rounding in the repeated additions of 0.1.
    EXPECT_NEAR(m_Calls->GetPendingCalls().begin()->time, 0.4f, 1e-6);
}

TEST_F(DelayedCallTest, RepeatedCallRunsAgainInThePassOnlyWhenItLandsAfterTheNextCall)
{
    m_Calls->CallDelayed(&Record, m_Target, 0.1f, Name("repeat"), 0.1f, nullptr, kRunDynamicFrameRate);
    // Gives the pass a later call to move on to. Without it the repeated call would land at the
    // end of the queue and wait, as in the previous test.
    Call("between", 0.15f, kRunDynamicFrameRate);
    m_Time->SetTime(0.35);
    // 0.1 -> 0.2 lands after "between" (0.15) and runs again; 0.2 -> 0.3 lands at the end and waits.
    EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"repeat", "between", "repeat"}));
    EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"repeat"}));
    EXPECT_EQ(Pass(kRunDynamicFrameRate), Names{});
}

TEST_F(DelayedCallTest, PollingCallIsOfferedOncePerPassUntilCancelled)
{
    m_Calls->CallDelayed(&Record, m_Target, 0.0f, Name("poll"), -1.0f, &RecordCleanup, kRunDynamicFrameRate);
    // A negative rate keeps the call queued without the clock moving, and it runs once in each
    // pass instead of looping within one.
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"poll"}));
    // A null match function accepts any user data.
    EXPECT_TRUE(m_Calls->HasDelayedCall(m_Target, &Record, nullptr, nullptr));
    EXPECT_TRUE(s_CleanedUp.empty());

    m_Calls->CancelCallDelayed(m_Target, &Record, nullptr, nullptr);
    // The cleanup belongs to the removal of the call, not to each run: three runs gave none, the
    // cancel gives one.
    EXPECT_EQ(s_CleanedUp, (Names{"poll"}));
    EXPECT_EQ(Pass(kRunDynamicFrameRate), Names{});
}

TEST_F(DelayedCallTest, CancellingTheNextCallFromACallbackIsSafe)
{
    static DelayedCallManager* s_Manager;
    static Object* s_Target;
    s_Manager = m_Calls;
    s_Target = m_Target;
    m_Calls->CallDelayed(
        [](Object* object, void* userData)
        {
            Record(object, userData);
            // Removes the very call the pass would step to next. The name match matters: "third"
            // has the same target and callback and would be cancelled too. "first" has the lambda
            // as its callback, so it does not match itself.
            s_Manager->CancelCallDelayed(s_Target, &Record, &SameName, Name("second"));
        },
        m_Target, -3.0f, Name("first"), 0.0f, nullptr, kRunDynamicFrameRate);
    Call("second", -2.0f, kRunDynamicFrameRate, &RecordCleanup);
    Call("third", -1.5f, kRunDynamicFrameRate);

    EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"first", "third"}));
    EXPECT_EQ(s_CleanedUp, (Names{"second"}));
}

TEST_F(DelayedCallTest, ClearAllFromACallbackEndsThePass)
{
    static DelayedCallManager* s_Manager;
    s_Manager = m_Calls;
    m_Calls->CallDelayed(
        [](Object* object, void* userData)
        {
            Record(object, userData);
            // Empties the queue while the pass is still walking it; the pass must not go on to
            // "dropped", which gets its cleanup but never runs.
            s_Manager->ClearAll();
        },
        m_Target, -3.0f, Name("clearing"), 0.0f, nullptr, kRunDynamicFrameRate);
    Call("dropped", -2.0f, kRunDynamicFrameRate, &RecordCleanup);

    EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"clearing"}));
    EXPECT_EQ(s_CleanedUp, (Names{"dropped"}));
    EXPECT_EQ(m_Calls->GetPendingCallCount(), 0u);
}

TEST_F(DelayedCallTest, CancelFunctionsRemoveTheirMatchesWithCleanup)
{
    Object* other = CreateTarget();
    // All four calls share one due time, so they queue, and are cleaned up, in registration order;
    // the expected lists below rely on that. "o-record" differs from "t-record-x" in its target,
    // to show that the object must match as well.
    auto registerAll = [&]
    {
        m_Calls->CallDelayed(&Record, m_Target, 1.0f, Name("t-record-x"), 0.0f, &RecordCleanup, 3);
        m_Calls->CallDelayed(&Record, m_Target, 1.0f, Name("t-record-y"), 0.0f, &RecordCleanup, 3);
        m_Calls->CallDelayed(&RecordOther, m_Target, 1.0f, Name("t-other"), 0.0f, &RecordCleanup, 3);
        m_Calls->CallDelayed(&Record, other, 1.0f, Name("o-record"), 0.0f, &RecordCleanup, 3);
    };
    struct Case
    {
        const char* what;
        void (*cancel)(DelayedCallManager&, Object* target);
        Names removed;
    };
    const Case cases[] = {
        {"callback with match",
         [](DelayedCallManager& m, Object* t)
         { m.CancelCallDelayed(t, &Record, &SameName, Name("t-record-y")); },
         {"t-record-y"}},
        {"callback without match",
         [](DelayedCallManager& m, Object* t) { m.CancelCallDelayed(t, &Record, nullptr, nullptr); },
         {"t-record-x", "t-record-y"}},
        {"either callback",
         [](DelayedCallManager& m, Object* t) { m.CancelCallDelayed2(t, &Record, &RecordOther); },
         {"t-record-x", "t-record-y", "t-other"}},
        {"all of the object",
         [](DelayedCallManager& m, Object* t) { m.CancelAllCallDelayed(t); },
         {"t-record-x", "t-record-y", "t-other"}},
    };
    for (const Case& c : cases)
    {
        m_Calls->ClearAll();
        registerAll();
        // Must follow ClearAll, which runs the cleanups of whatever the previous case left behind;
        // those names would otherwise count as removed by this case.
        s_CleanedUp.clear();
        c.cancel(*m_Calls, m_Target);
        EXPECT_EQ(s_CleanedUp, c.removed) << c.what;
        EXPECT_EQ(m_Calls->GetPendingCallCount(), 4u - c.removed.size()) << c.what;
        EXPECT_TRUE(m_Calls->HasDelayedCall(other, &Record, nullptr, nullptr)) << c.what;
    }
    // "o-record" survives each case, so it is cleared before its target is destroyed.
    m_Calls->ClearAll();
    DestroyTarget(other);
}

TEST_F(DelayedCallTest, HasDelayedCallMatchesObjectCallbackAndUserData)
{
    Call("named", 1.0f, 3);
    EXPECT_TRUE(m_Calls->HasDelayedCall(m_Target, &Record, nullptr, nullptr));
    EXPECT_TRUE(m_Calls->HasDelayedCall(m_Target, &Record, &SameName, Name("named")));
    EXPECT_FALSE(m_Calls->HasDelayedCall(m_Target, &Record, &SameName, Name("other")));
    EXPECT_FALSE(m_Calls->HasDelayedCall(m_Target, &RecordOther, nullptr, nullptr));
    // A null object is not a wildcard, unlike a null match function.
    EXPECT_FALSE(m_Calls->HasDelayedCall(nullptr, &Record, nullptr, nullptr));
}

TEST_F(DelayedCallTest, DestroyingTheManagerCleansUpPendingCalls)
{
    // A second manager beside the fixture's, so that it can be destroyed here while m_Calls stays
    // valid for TearDown.
    DelayedCallManager* second =
        static_cast<DelayedCallManager*>(Object::Produce(ClassID(DelayedCallManager)));
    second->CallDelayed(&Record, m_Target, 1.0f, Name("withCleanup"), 0.0f, &RecordCleanup, 3);
    second->CallDelayed(&Record, m_Target, 1.0f, nullptr, 0.0f, &RecordCleanup,
                        3); // no user data: no cleanup
    second->CallDelayed(&Record, m_Target, 1.0f, Name("withoutCleanup"), 0.0f, nullptr, 3);
    DestroySingleObject(second);
    EXPECT_EQ(s_CleanedUp, (Names{"withCleanup"}));
    // Pending calls are discarded by the destruction, not run early.
    EXPECT_TRUE(s_Ran.empty());
}

TEST_F(DelayedCallTest, ManyCallsRunInDueTimeOrder)
{
    // Enough calls to fill several pool bubbles.
    uint32_t seed = 12345;
    for (int i = 0; i < 3000; ++i)
    {
        // A fixed seed and wrapping unsigned arithmetic give the same delays on every run. The top
        // 24 bits, which a float holds exactly, are scaled to 0 .. 1 and then to -5 .. 5.
        seed = seed * 1664525u + 1013904223u;
        const float delay = static_cast<float>(seed >> 8) / static_cast<float>(1 << 24) * 10.0f - 5.0f;
        // The user data is the delay in milliseconds stored in the pointer itself, for example
        // 1.2345 becomes 1234. Record would treat that number as the address of a string, so this
        // callback prints it instead.
        m_Calls->CallDelayed([](Object*, void* userData)
                             { s_Ran.push_back(std::to_string(reinterpret_cast<intptr_t>(userData))); },
                             m_Target, delay, reinterpret_cast<void*>(static_cast<intptr_t>(delay * 1000.0f)),
                             0.0f, nullptr, 2);
    }
    float previous = -std::numeric_limits<float>::infinity();
    for (const DelayedCallManager::Callback& callback : m_Calls->GetPendingCalls())
    {
        EXPECT_LE(previous, callback.time);
        previous = callback.time;
    }
    // Later than any delay above, so a single pass has to run all 3000 calls.
    m_Time->SetTime(10.0);
    Names ran = Pass(kRunDynamicFrameRate);
    ASSERT_EQ(ran.size(), 3000u);
    // Cutting delays to whole milliseconds can make neighbours equal but cannot reverse them, so
    // the check allows equality.
    for (size_t i = 1; i < ran.size(); ++i)
        ASSERT_LE(std::stol(ran[i - 1]), std::stol(ran[i])) << "at " << i;
}

TEST_F(DelayedCallTest, NaNDelayNeverComesDueAndKeepsTheOrder)
{
    // Comparisons with NaN are false, so a NaN due time could upset a sorted queue. It is
    // registered first so that the later calls have to be ordered around it.
    Call("nan", std::numeric_limits<float>::quiet_NaN(), kRunDynamicFrameRate, &RecordCleanup);
    Call("later", 0.5f, kRunDynamicFrameRate);
    Call("now", 0.0f, kRunDynamicFrameRate);
    // Due at -1 like "now", so it runs once; adding the NaN rate then makes its next due time NaN.
    m_Calls->CallDelayed(&Record, m_Target, 0.0f, Name("nanRate"), std::numeric_limits<float>::quiet_NaN(),
                         nullptr, kRunDynamicFrameRate);
    m_Time->SetTime(1.0e6);

    EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"now", "nanRate", "later"}));
    EXPECT_EQ(Pass(kRunDynamicFrameRate), Names{});
    // These are "nan", which never ran, and "nanRate", which ran once and was queued again.
    EXPECT_EQ(m_Calls->GetPendingCallCount(), 2u);
    // Cancelling matches target, callback and name, not time, so a call that can never come due
    // can still be removed.
    m_Calls->CancelCallDelayed(m_Target, &Record, &SameName, Name("nan"));
    EXPECT_EQ(s_CleanedUp, (Names{"nan"}));
}

TEST_F(DelayedCallTest, RepeatingCallsWhoseTimeNoLongerMovesWaitForTheNextPass)
{
    // At 1e8 s a float cannot hold a 0.5 s step: the repeated time equals the old one.
    m_Time->SetTime(1.0e8);
    // Floats near 1e8 are 8 apart, so both the -1 delay and the 0.5 step round away and both calls
    // stay due at 1e8.
    m_Calls->CallDelayed(&Record, m_Target, -1.0f, Name("a"), 0.5f, nullptr, kRunDynamicFrameRate);
    m_Calls->CallDelayed(&Record, m_Target, -1.0f, Name("b"), 0.5f, nullptr, kRunDynamicFrameRate);
    // "a" is queued again behind "b" at the same time. By the rule for calls that land after the
    // next one it would run again in this pass, and "a" and "b" could then alternate without end.
    EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"a", "b"}));
    EXPECT_EQ(Pass(kRunDynamicFrameRate), (Names{"a", "b"}));
}

TEST_F(DelayedCallTest, FreeFunctionsReachTheManagerOfSlotNine)
{
    CallDelayed(&Record, m_Target, 0.0f, Name("free"), 0.0f, &RecordCleanup, 2);
    CallDelayed(&RecordOther, m_Target, 0.0f, Name("other"), 0.0f, &RecordCleanup, 2);
    EXPECT_TRUE(HasDelayedCall(m_Target, &Record, nullptr, nullptr));
    // Passing the same callback twice limits the cancel to Record, leaving "other" for the call
    // below.
    CancelCallDelayed2(m_Target, &Record, &Record);
    EXPECT_FALSE(HasDelayedCall(m_Target, &Record, nullptr, nullptr));
    CancelAllCallDelayed(m_Target);
    EXPECT_EQ(s_CleanedUp, (Names{"free", "other"}));
    EXPECT_EQ(m_Calls->GetPendingCallCount(), 0u);
}

// ---- audio hooks -----------------------------------------------------------------------------------

TEST_F(DelayedCallTest, PlayOnAwakeRunsAtFrameStartOrAfterUpdate)
{
    CallPlayOnAwakeDelayed(&Record, m_Target);
    ASSERT_EQ(m_Calls->GetPendingCallCount(), 1u);
    // Refers to the entry inside the queue, so it must not be read once Update has run and removed
    // the call.
    const DelayedCallManager::Callback& pending = *m_Calls->GetPendingCalls().begin();
    EXPECT_FLOAT_EQ(pending.time, -10.0f);
    EXPECT_EQ(pending.mode, 6);
    EXPECT_EQ(pending.userData, nullptr);

    s_Ran.clear();
    m_Calls->Update(kRunFixedFrameRate);
    // The fixed pass shares no bit with mode 6. The targets are checked because this call has no
    // name to log.
    EXPECT_TRUE(s_Targets.empty());
    m_Calls->Update(kRunStartupFrame);
    EXPECT_EQ(s_Targets, (std::vector<Object*>{m_Target}));
}

TEST(AudioHooks, CallsReachTheInstalledHooksAndDoNothingWithout)
{
    static std::vector<int> s_Pauses;
    static int s_FixedUpdates = 0;
    static int s_Updates = 0;
    s_Pauses.clear();

    // Default hooks hold no functions, so the next three calls must simply return. The pause of 2
    // sent here must not appear in the expected list at the end.
    SetAudioHooks(AudioHooks());
    AudioManagerSetPause(2);
    AudioManagerFixedUpdate();
    AudioManagerUpdate();

    AudioHooks hooks;
    hooks.setPause = [](int pause) { s_Pauses.push_back(pause); };
    hooks.fixedUpdate = [] { ++s_FixedUpdates; };
    hooks.update = [] { ++s_Updates; };
    SetAudioHooks(hooks);
    AudioManagerSetPause(2);
    AudioManagerSetPause(0);
    AudioManagerFixedUpdate();
    AudioManagerUpdate();
    AudioManagerUpdate();
    // Uninstalls the lambdas so that later tests in the process do not call them.
    SetAudioHooks(AudioHooks());

    EXPECT_EQ(s_Pauses, (std::vector<int>{2, 0}));
    EXPECT_EQ(s_FixedUpdates, 1);
    EXPECT_EQ(s_Updates, 2);
}
