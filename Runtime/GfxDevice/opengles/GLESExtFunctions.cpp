/*
 * Looks up the OES framebuffer and mipmap entry points through EGL and keeps them in one global
 * table, gGLESExt. LoadGLESExtFunctions fills the table on its first call, and
 * HasFramebufferObject then judges from the stored pointers whether the framebuffer set is
 * complete.
 */
#include "Runtime/GfxDevice/opengles/GLESExtFunctions.h"

#include <EGL/egl.h>

GLESExtFunctions gGLESExt;

namespace
{
template <typename T> void Fetch(T& slot, const char* name)
{
    slot = reinterpret_cast<T>(eglGetProcAddress(name));
}
} // namespace

bool GLESExtFunctions::HasFramebufferObject() const
{
    // glGenerateMipmapOES is not part of the test, so this can return true while that pointer is
    // null.
    return glGenFramebuffersOES && glBindFramebufferOES && glDeleteFramebuffersOES && glGenRenderbuffersOES &&
           glBindRenderbufferOES && glDeleteRenderbuffersOES && glRenderbufferStorageOES &&
           glFramebufferRenderbufferOES && glFramebufferTexture2DOES && glCheckFramebufferStatusOES;
}

void LoadGLESExtFunctions()
{
    // Set before the lookups, so later calls leave the table as it is.
    static bool s_Loaded = false;
    if (s_Loaded)
        return;
    s_Loaded = true;
    Fetch(gGLESExt.glGenFramebuffersOES, "glGenFramebuffersOES");
    Fetch(gGLESExt.glBindFramebufferOES, "glBindFramebufferOES");
    Fetch(gGLESExt.glDeleteFramebuffersOES, "glDeleteFramebuffersOES");
    Fetch(gGLESExt.glGenRenderbuffersOES, "glGenRenderbuffersOES");
    Fetch(gGLESExt.glBindRenderbufferOES, "glBindRenderbufferOES");
    Fetch(gGLESExt.glDeleteRenderbuffersOES, "glDeleteRenderbuffersOES");
    Fetch(gGLESExt.glRenderbufferStorageOES, "glRenderbufferStorageOES");
    Fetch(gGLESExt.glFramebufferRenderbufferOES, "glFramebufferRenderbufferOES");
    Fetch(gGLESExt.glFramebufferTexture2DOES, "glFramebufferTexture2DOES");
    Fetch(gGLESExt.glCheckFramebufferStatusOES, "glCheckFramebufferStatusOES");
    Fetch(gGLESExt.glGenerateMipmapOES, "glGenerateMipmapOES");
}
