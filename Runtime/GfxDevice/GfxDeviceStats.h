// Per-frame drawing statistics of the graphics device, read by the application shell when the
// frame is presented. State changes that reach GL go to `changes`, requests the device's caches
// skipped go to `redundant`. Draw statistics and both change records are zeroed by `ResetFrame`
// (the frame loop calls it every frame).
#pragma once

#include <cstdint>

class GfxDeviceStats
{
public:
    // Slots of a state-change record (nine counters; the others carry no meaning on this device).
    enum StateStat
    {
        kStatTexture = 3,        // texture binds and unit clears
        kStatRenderTarget = 4,   // render-target switches
        kStatVBOUpload = 5,      // vertex-buffer uploads
        kStatVBOUploadBytes = 6, // uploaded bytes
        kStateStatCount = 9
    };

    struct StateStats
    {
        int values[kStateStatCount];
    };

    struct DrawStats
    {
        int calls;
        int triangles;
        int trianglesSent; // triangles implied by the index count
        int vertices;
        int64_t drawTime; // monotonic clock ticks (nanoseconds)
        // Draws that joined several objects (dynamic or static batches).
        int batches;
        int batchedObjects;
        int batchedTriangles;
        int batchedVertices;
        int64_t batchTime; // ticks spent preparing the batches
    };

    struct ScreenParams
    {
        int width;
        int height;
        int antiAliasing;
        int memory; // bytes of front, back and depth buffers
    };

    GfxDeviceStats();

    // Zeroes both state records and the draw statistics.
    void ResetFrame();
    // One draw: `separatePrimitives` above 0 goes to the implied-triangle count, else `primitives`.
    void AddDrawCall(int primitives, int vertices, int64_t ticks, int separatePrimitives = -1);
    // One batch of `objects` objects drawn as one call (its draw call is counted by AddDrawCall).
    void AddBatch(int primitives, int vertices, int objects, int64_t ticks);
    void AddStateChange(StateStat stat, int amount = 1) { m_Changes.values[stat] += amount; }
    void AddRedundantStateChange(StateStat stat, int amount = 1) { m_Redundant.values[stat] += amount; }
    void SetScreenParams(int width, int height, int backBytesPerPixel, int frontBytesPerPixel,
                         int depthBytesPerPixel, int samples);
    // Switching on remembers the time since start-up; switching off adds the time since then to the total.
    void SetStatsEnabled(bool enabled);

    bool IsStatsEnabled() const { return m_StatsEnabled; }
    float GetTotalEnabledTime() const { return m_TotalEnabledTime; }
    const StateStats& GetChanges() const { return m_Changes; }
    const StateStats& GetRedundantChanges() const { return m_Redundant; }
    const DrawStats& GetDrawStats() const { return m_Draws; }
    const ScreenParams& GetScreenParams() const { return m_Screen; }

private:
    StateStats m_Changes;
    StateStats m_Redundant;
    DrawStats m_Draws;
    ScreenParams m_Screen;
    bool m_StatsEnabled = false;
    double m_EnabledTime = 0.0;
    float m_TotalEnabledTime = 0.0f;
};

// Monotonic clock in the units of `DrawStats::drawTime`.
int64_t GetGfxDeviceTicks();
