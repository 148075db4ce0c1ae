/*
 * Lends out temporary render textures and takes them back, so that repeated requests of one
 * description need not create new ones. GetTempBuffer moves a matching texture from the free list
 * to the taken set, or makes one and records it as taken. ReleaseTempBuffer moves it back, stamped
 * with the current frame number, and GarbageCollect advances that number and destroys entries that
 * have stayed free too long. The pool is one global object, which GetRenderBufferManager creates
 * on demand.
 */
#include "Runtime/Camera/RenderBufferManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>

namespace
{
const char* const kSourceFile = "Runtime/Camera/RenderBufferManager";

RenderBufferManager* gRenderBufferManager = nullptr;

bool IsPowerOfTwoSide(int side)
{
    // A power of two shares no bit with the number below it: 256 & 255 is 0, while 96 & 95 is 64.
    return side > 0 && (side & (side - 1)) == 0;
}

int RoundedSide(float side)
{
    // The cast truncates, so the added half rounds to nearest: 1279.6 gives 1280 and 1279.4 gives
    // 1279.
    return static_cast<int>(side + 0.5f);
}
} // namespace

RenderBufferManager::~RenderBufferManager()
{
    Cleanup();
}

void RenderBufferManager::InitRenderBufferManager()
{
    if (gRenderBufferManager == nullptr)
        gRenderBufferManager = new RenderBufferManager();
}

void RenderBufferManager::CleanupRenderBufferManager()
{
    // The destructor runs Cleanup, so borrowed textures are destroyed too; a later
    // GetRenderBufferManager call starts a new, empty pool.
    delete gRenderBufferManager;
    gRenderBufferManager = nullptr;
}

RenderBufferManager* GetRenderBufferManagerPtr()
{
    return gRenderBufferManager;
}

RenderBufferManager& GetRenderBufferManager()
{
    RenderBufferManager::InitRenderBufferManager();
    return *gRenderBufferManager;
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat,
                                                  bool cubemap, bool powerOfTwo)
{
    // Resolved before the search because pooled textures carry the resolved format; an unresolved
    // default would be compared with the wrong value.
    if (colorFormat == kRTFormatDefault)
        colorFormat = device != nullptr ? device->GetDefaultRTFormat() : kRTFormatARGB32;

    if (width > 0 && height > 0)
    {
        if (cubemap && (!IsPowerOfTwoSide(width) || width != height))
            return nullptr;
    }
    else
    {
        if (cubemap)
            return nullptr;
        RenderManager* manager = GetRenderManager();
        Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
        if (camera == nullptr)
            return nullptr;
        const Rectf viewport = camera->GetScreenViewportRect();
        // Each side is replaced on its own: -1 by 256 keeps the height of 256 and takes only the
        // width from the viewport.
        if (width == -1)
            width = RoundedSide(viewport.width);
        if (height == -1)
            height = RoundedSide(viewport.height);
    }

    for (std::list<FreeEntry>::iterator it = m_FreeTextures.begin(); it != m_FreeTextures.end(); ++it)
    {
        RenderTexture* texture = it->second;
        // An entry whose pointer resolves to null is passed over and stays listed until it ages
        // out or Cleanup runs.
        if (texture == nullptr || texture->GetDepthFormat() != depthFormat ||
            texture->GetColorFormat() != colorFormat || texture->GetIsCubemap() != cubemap ||
            texture->GetIsPowerOfTwo() != powerOfTwo || texture->GetWidth() != width ||
            texture->GetHeight() != height)
            continue;
        // Must precede the erase, which invalidates the iterator this reads from.
        m_TakenTextures.insert(it->second);
        m_FreeTextures.erase(it);
        TextureSettings& settings = texture->GetSettings();
        // Drops whatever sampling settings the previous borrower left, so a reused texture starts
        // from the defaults with clamped wrapping.
        settings.Reset();
        settings.m_WrapMode = kTexWrapClamp;
        texture->ApplySettings();
        return texture;
    }

    ++m_TempBuffers;
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture)));
    texture->Reset();
    texture->SetIsPowerOfTwo(powerOfTwo);
    texture->SetHideFlags(Object::kDontSaveHideFlag);
    char name[32];
    std::snprintf(name, sizeof(name), "TempBuffer %d", m_TempBuffers);
    texture->SetName(name);
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetIsCubemap(cubemap);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    m_TakenTextures.insert(PPtr<RenderTexture>(texture));
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // A second release of the same texture also ends in the error below, since the first took it
    // out of this set.
    std::set<PPtr<RenderTexture>>::iterator it = m_TakenTextures.find(PPtr<RenderTexture>(texture));
    if (it == m_TakenTextures.end())
    {
        QUELT_LOG("Attempting to release RenderTexture that were not gotten as a temp buffer", kSourceFile,
                  kLogModeError, texture->GetInstanceID());
        return;
    }
    m_TakenTextures.erase(it);
    m_FreeTextures.push_back(FreeEntry(m_CurrentFrame, PPtr<RenderTexture>(texture)));
}

void RenderBufferManager::GarbageCollect()
{
    ++m_CurrentFrame;
    for (std::list<FreeEntry>::iterator it = m_FreeTextures.begin(); it != m_FreeTextures.end();)
    {
        const int age = m_CurrentFrame - it->first;
        // A texture released at frame 10 survives frame 25 (age 15) and is destroyed at frame 26.
        if (age > kMaxUnusedFrames || age < 0)
        {
            if (RenderTexture* texture = it->second)
                DestroySingleObject(texture);
            it = m_FreeTextures.erase(it);
        }
        else
            ++it;
    }
}

void RenderBufferManager::Cleanup()
{
    // Borrowers' raw pointers are not cleared, so none may be used after this.
    for (const PPtr<RenderTexture>& taken : m_TakenTextures)
        if (RenderTexture* texture = taken)
            DestroySingleObject(texture);
    m_TakenTextures.clear();
    for (FreeEntry& entry : m_FreeTextures)
        if (RenderTexture* texture = entry.second)
            DestroySingleObject(texture);
    m_FreeTextures.clear();
}
