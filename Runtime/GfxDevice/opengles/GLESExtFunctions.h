// Entry points of OpenGL ES 1.1 extensions that the GLES library does not export directly (EGL
// hands them out). `LoadGLESExtFunctions` fills the table for the current context; entries the
// implementation lacks stay null, so callers check before use.
#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

struct GLESExtFunctions
{
    PFNGLGENFRAMEBUFFERSOESPROC glGenFramebuffersOES = nullptr;
    PFNGLBINDFRAMEBUFFEROESPROC glBindFramebufferOES = nullptr;
    PFNGLDELETEFRAMEBUFFERSOESPROC glDeleteFramebuffersOES = nullptr;
    PFNGLGENRENDERBUFFERSOESPROC glGenRenderbuffersOES = nullptr;
    PFNGLBINDRENDERBUFFEROESPROC glBindRenderbufferOES = nullptr;
    PFNGLDELETERENDERBUFFERSOESPROC glDeleteRenderbuffersOES = nullptr;
    PFNGLRENDERBUFFERSTORAGEOESPROC glRenderbufferStorageOES = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFEROESPROC glFramebufferRenderbufferOES = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DOESPROC glFramebufferTexture2DOES = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC glCheckFramebufferStatusOES = nullptr;
    PFNGLGENERATEMIPMAPOESPROC glGenerateMipmapOES = nullptr;

    // All the framebuffer-object entry points are present.
    bool HasFramebufferObject() const;
};

extern GLESExtFunctions gGLESExt;

// Idempotent; cheap after the first call.
void LoadGLESExtFunctions();
