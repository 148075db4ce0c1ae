#include "MiscTestSupport.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include <algorithm>

int RegisterClass_AssetBundle();

namespace MiscTest
{
void EnsureClassesRegistered()
{
    static const bool s_Registered = []
    {
        Object::SetMaximumClassID(Object::kDefaultMaxClassID);
        RegisterBaseClassesClasses();
        RegisterMiscTimeClasses();
        // Before the placeholders, which stand in for every class not registered yet.
        RegisterClass_AssetBundle();
        RegisterPlaceholderClasses();
        Object::InitializeAllClasses();
        ManagerContext::InitializeClasses();
        return true;
    }();
    (void)s_Registered;
}

void ManagersTest::SetUp()
{
    EnsureClassesRegistered();
    m_PreviousSource = SetSystemTickSource(&ReadFakeTicks);
    FakeTicks() = 1000000000000ull; // an arbitrary start: only differences count

    m_Time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
    m_Calls = static_cast<DelayedCallManager*>(Object::Produce(ClassID(DelayedCallManager)));
    ASSERT_NE(m_Time, nullptr);
    ASSERT_NE(m_Calls, nullptr);
    SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_Calls);
}

void ManagersTest::TearDown()
{
    // The delayed calls go first: their cleanups may still read the time.
    DestroySingleObject(m_Calls);
    DestroySingleObject(m_Time);
    SetSystemTickSource(m_PreviousSource);
}

Object* CreateTarget()
{
    return Object::Produce(ClassID(EditorExtension));
}

void DestroyTarget(Object* target)
{
    DestroySingleObject(target);
}
} // namespace MiscTest
