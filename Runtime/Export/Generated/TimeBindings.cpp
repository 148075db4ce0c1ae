// Native bodies of the QueltEngine.Time internal calls (table: Time.bindings). They read and drive
// the time manager; without one (a tool hosting the runtime) the getters answer 0 and the setters do
// nothing.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Misc/TimeManager.h"

namespace
{
template <class Read> auto ReadTime(Read read) -> decltype(read(*GetTimeManager()))
{
    TimeManager* time = GetTimeManager();
    return time ? read(*time) : decltype(read(*time))();
}
} // namespace

float Time_Get_Custom_PropTime()
{
    return ReadTime([](TimeManager& t) { return static_cast<float>(t.GetTime()); });
}

// The time and the level-load offset are summed in double before the one rounding.
float Time_Get_Custom_PropTimeSinceLevelLoad()
{
    return ReadTime([](TimeManager& t) { return static_cast<float>(t.GetTimeSinceLevelLoad()); });
}

float Time_Get_Custom_PropDeltaTime()
{
    return ReadTime([](TimeManager& t) { return t.GetDeltaTime(); });
}

float Time_Get_Custom_PropFixedTime()
{
    return ReadTime([](TimeManager& t) { return static_cast<float>(t.GetFixedTime()); });
}

float Time_Get_Custom_PropFixedDeltaTime()
{
    return ReadTime([](TimeManager& t) { return t.GetFixedDeltaTime(); });
}

float Time_Get_Custom_PropMaximumDeltaTime()
{
    return ReadTime([](TimeManager& t) { return t.GetMaximumDeltaTime(); });
}

float Time_Get_Custom_PropSmoothDeltaTime()
{
    return ReadTime([](TimeManager& t) { return t.GetSmoothDeltaTime(); });
}

float Time_Get_Custom_PropTimeScale()
{
    return ReadTime([](TimeManager& t) { return t.GetTimeScale(); });
}

// Scales below 0 (time running backwards) and from 100 up are refused with the manager's message.
void Time_Set_Custom_PropTimeScale(float value)
{
    if (TimeManager* time = GetTimeManager())
        time->SetTimeScale(value);
}

SInt32 Time_Get_Custom_PropFrameCount()
{
    return ReadTime([](TimeManager& t) { return static_cast<SInt32>(t.GetFrameCount()); });
}

SInt32 Time_Get_Custom_PropRenderedFrameCount()
{
    return ReadTime([](TimeManager& t) { return static_cast<SInt32>(t.GetRenderedFrameCount()); });
}

float Time_Get_Custom_PropRealtimeSinceStartup()
{
    return ReadTime([](TimeManager& t) { return static_cast<float>(t.GetRealtime()); });
}

SInt32 Time_Get_Custom_PropCaptureFramerate()
{
    return ReadTime([](TimeManager& t) { return static_cast<SInt32>(t.GetCaptureFrameRate()); });
}
