// Runtime/Camera/RenderBufferManager.h
// The pool of temporary render textures that image effects, grab passes and scripts borrow for a frame
// or a few. Released textures are reused by exact description (size, formats, cube and power-of-two
// flags); those left unused for more than 15 collections are destroyed. One global instance, made at
// engine start and destroyed at shutdown. Main thread only.
#pragma once
#include "Runtime/BaseClasses/PPtr.h"

#include <list>
#include <set>
#include <utility>

class RenderTexture;

class RenderBufferManager
{
public:
    // A pooled texture unused for more than this many collections is destroyed.
    static constexpr int kMaxUnusedFrames = 15;

    ~RenderBufferManager();

    static void InitRenderBufferManager();
    static void CleanupRenderBufferManager();

    // A texture of that description, reused from the pool or made (its surfaces come with its first
    // activation). Sides of -1 take the current camera's screen viewport size; null without a current
    // camera then, and for a cube map that is not square with power-of-two sides.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, bool cubemap,
                                 bool powerOfTwo);
    // Back to the pool; a texture not borrowed from it logs and stays as it is. Null does nothing.
    void ReleaseTempBuffer(RenderTexture* texture);
    // Once per frame: advances the frame number and destroys the textures free for too long.
    void GarbageCollect();
    // Destroys every texture of the pool, borrowed or free.
    void Cleanup();

    size_t GetFreeCount() const { return m_FreeTextures.size(); }
    size_t GetTakenCount() const { return m_TakenTextures.size(); }
    int GetFrameNumber() const { return m_CurrentFrame; }

private:
    typedef std::pair<int, PPtr<RenderTexture>> FreeEntry; // (frame released, texture)
    std::list<FreeEntry> m_FreeTextures;
    std::set<PPtr<RenderTexture>> m_TakenTextures;
    int m_TempBuffers = 0;
    int m_CurrentFrame = 0;
};

// The global pool; null before InitRenderBufferManager and after CleanupRenderBufferManager.
RenderBufferManager* GetRenderBufferManagerPtr();
// The global pool, made on first use when InitRenderBufferManager has not run.
RenderBufferManager& GetRenderBufferManager();
