// Runtime/Misc/FrameStats.h
// The per-frame timing sums of the frame loop (raw system ticks, GetSystemTicks) and the record the
// application shell receives when a frame is presented. The shell does not interpret the record.
#pragma once
#include <cstdint>

struct FrameStats
{
    uint64_t fixedBehaviourTime = 0; // script FixedUpdate over all fixed steps
    uint64_t physicsFixedTime = 0;   // physics fixed update over all fixed steps
    uint64_t behaviourTime = 0;      // script Update plus LateUpdate
    uint64_t delayedCallTime = 0;    // every delayed-call pass of the frame
    uint64_t skinningTime = 0;
    uint64_t animationTime = 0;    // fixed-step and frame animation updates
    uint64_t renderTime = 0;       // cameras, GUI, end-of-frame calls, intermediate renderers
    uint64_t guiEventTime = 0;     // the GUI passes of the queued input events (before Update)
    uint64_t guiRepaintTime = 0;   // the GUI repaint pass, a part of renderTime
    uint32_t fixedUpdateCount = 0; // fixed steps taken this frame

    void reset() { *this = FrameStats(); }
};

// What the shell is handed at present: the seven sums, two device counters, the fixed-step count and
// the device's draw statistics of the frame.
struct QueltFrameStats
{
    uint64_t fixedBehaviourTime = 0;
    uint64_t physicsFixedTime = 0;
    uint64_t behaviourTime = 0;
    uint64_t delayedCallTime = 0;
    uint64_t skinningTime = 0;
    uint64_t animationTime = 0;
    uint64_t renderTime = 0;
    uint64_t deviceCounter0 = 0;
    uint64_t deviceCounter1 = 0;
    uint32_t fixedUpdateCount = 0;
    int drawCalls = 0;
    int triangles = 0;
    int vertices = 0;
};

// Adds the ticks spent in `call` to `field`.
template <class F> inline void AddTimed(uint64_t& field, uint64_t (*ticks)(), F&& call)
{
    const uint64_t start = ticks();
    call();
    field += ticks() - start;
}

// Copies the seven sums and the fixed-step count into the shell's record (the device fields stay as they
// are); the GUI sums are the frame loop's own, for benchmarks.
void CopyFrameStats(const FrameStats& stats, QueltFrameStats& out);
