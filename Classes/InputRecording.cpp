#include "Classes/InputRecording.h"

#include "PlatformDependent/iPhonePlayer/InputEntryPoints.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace
{
bool ParsePhase(const std::string& name, int& phase)
{
    static const char* const kPhases[] = {"began", "moved", "stationary", "ended", "cancelled"};
    for (int i = 0; i < 5; ++i)
        if (name == kPhases[i])
        {
            phase = i;
            return true;
        }
    return false;
}
} // namespace

bool InputRecording::ReadFile(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
    {
        std::fprintf(stderr, "plovex: cannot open the input file %s\n", path.c_str());
        return false;
    }
    return Read(file, path);
}

bool InputRecording::Read(std::istream& input, const std::string& name)
{
    std::string line;
    int lineNumber = 0;
    int frame = 1;
    while (std::getline(input, line))
    {
        ++lineNumber;
        std::istringstream in(line);
        std::string keyword;
        if (!(in >> keyword) || keyword[0] == '#')
            continue;
        RecordedInputEvent event;
        bool ok = false;
        if (keyword == "frame")
        {
            int next = 0;
            ok = static_cast<bool>(in >> next) && next >= frame;
            if (ok)
                frame = next;
        }
        else if (keyword == "touch")
        {
            std::string phase;
            ok = (in >> phase >> event.finger >> event.x >> event.y) && ParsePhase(phase, event.phase);
        }
        else if (keyword == "accel")
        {
            event.isTouch = false;
            ok = static_cast<bool>(in >> event.x >> event.y >> event.z);
        }
        std::string rest;
        if (!ok || (in >> rest))
        {
            std::fprintf(stderr, "plovex: %s:%d: not a record: %s\n", name.c_str(), lineNumber, line.c_str());
            return false;
        }
        if (keyword != "frame")
            m_Frames[frame].push_back(event);
    }
    return true;
}

void InputRecording::DeliverTouch(const RecordedInputEvent& event, double now)
{
    std::unique_ptr<PlatformTouch>& finger = m_Fingers[event.finger];
    if (finger == nullptr)
    {
        finger = std::make_unique<PlatformTouch>();
        finger->location = Vector2f(event.x, event.y);
    }
    finger->previousLocation = finger->location;
    finger->location = Vector2f(event.x, event.y);
    finger->phase = event.phase;
    finger->tapCount = 1;
    finger->timestamp = now;

    PlatformTouchSet changed{finger.get()};
    PlatformTouchSet all;
    for (const auto& entry : m_Fingers)
        all.push_back(entry.second.get());
    switch (event.phase)
    {
    case 0:
        QueltSendTouchesBegin(changed, all);
        break;
    case 3:
        QueltSendTouchesEnded(changed, all);
        break;
    case 4:
        QueltSendTouchesCancelled(changed, all);
        break;
    default:
        QueltSendTouchesMoved(changed, all);
        break;
    }
    if (event.phase >= 3)
        m_Fingers.erase(event.finger);
}

void InputRecording::Deliver(int frame, double now)
{
    auto found = m_Frames.find(frame);
    if (found == m_Frames.end())
        return;
    for (const RecordedInputEvent& event : found->second)
    {
        if (event.isTouch)
            DeliverTouch(event, now);
        else
            QueltDidAccelerate(event.x, event.y, event.z, now);
    }
}
