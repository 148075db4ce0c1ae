/*
 * Accumulates a frame's draw, batch and state-change counts, estimates the memory of the screen
 * buffers and totals how long statistics were switched on. A batched draw needs both AddBatch and
 * AddDrawCall, since neither updates the other's counters. ResetFrame leaves the screen parameters
 * and the enabled time alone.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include "Runtime/GfxDevice/GfxDeviceHooks.h"

#include <algorithm>
#include <cstring>
#include <ctime>

int64_t GetGfxDeviceTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

GfxDeviceStats::GfxDeviceStats()
{
    // The three counter records have no initialisers of their own, so this call gives them their
    // first defined values.
    ResetFrame();
    m_Screen = ScreenParams{};
    SetScreenParams(64, 64, 4, 4, 4, 0);
}

void GfxDeviceStats::ResetFrame()
{
    std::memset(&m_Changes, 0, sizeof(m_Changes));
    std::memset(&m_Redundant, 0, sizeof(m_Redundant));
    std::memset(&m_Draws, 0, sizeof(m_Draws));
}

void GfxDeviceStats::AddDrawCall(int primitives, int vertices, int64_t ticks, int separatePrimitives)
{
    m_Draws.calls += 1;
    m_Draws.triangles += primitives;
    m_Draws.vertices += vertices;
    m_Draws.drawTime += ticks;
    m_Draws.trianglesSent += separatePrimitives > 0 ? separatePrimitives : primitives;
}

void GfxDeviceStats::AddBatch(int primitives, int vertices, int objects, int64_t ticks)
{
    m_Draws.batches += 1;
    m_Draws.batchedObjects += objects;
    m_Draws.batchedTriangles += primitives;
    m_Draws.batchedVertices += vertices;
    m_Draws.batchTime += ticks;
}

void GfxDeviceStats::SetScreenParams(int width, int height, int backBytesPerPixel, int frontBytesPerPixel,
                                     int depthBytesPerPixel, int samples)
{
    m_Screen.width = width;
    m_Screen.height = height;
    m_Screen.antiAliasing = samples;
    // Samples multiply only the back and depth buffers, and 0 counts as one: the constructor's
    // screen takes 64 * 64 * (4 + (4 + 4) * 1) = 49152 bytes.
    m_Screen.memory = width * height *
                      (frontBytesPerPixel + (backBytesPerPixel + depthBytesPerPixel) * std::max(samples, 1));
}

void GfxDeviceStats::SetStatsEnabled(bool enabled)
{
    // Without this exit a repeated enable would move the start time, and a repeated disable would
    // add the same span twice.
    if (enabled == m_StatsEnabled)
        return;
    m_StatsEnabled = enabled;
    const double now = GfxDeviceServices::GetTimeSinceStartup();
    if (enabled)
        m_EnabledTime = now;
    else
        m_TotalEnabledTime += (float)(now - m_EnabledTime);
}
