// The one table of OpenGL ES 1.1 entry points through which the engine calls GL. Every GL call
// of the device and the areas above it goes `gGL.Name(...)` (the GL function name without its
// "gl" prefix), never straight to the library, so that one place can observe or redirect them.
//
// Core entry points are bound to the GLES library statically and usable at once. The OES
// extension entry points are fetched with eglGetProcAddress by `LoadGLESExtensionEntryPoints`
// (idempotent; the capability set-up calls it); those the implementation lacks stay null, so
// callers check before use (`HasFramebufferObject`, `HasVertexArrayObject`).
//
// Counting mode (tests and debugging): `GLESCallCounter` installs a table of wrappers that
// count each call per entry point and forward it to the library; destroying it puts the direct
// table back. Counting is main-thread only, like all GL use.
#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstddef>
#include <cstdint>
#include <string>

// X(Name, glFunction): core OpenGL ES 1.1 entry points, exported by the library.
#define GLES_CORE_ENTRY_POINTS(X)                                                                            \
    X(ActiveTexture, glActiveTexture)                                                                        \
    X(AlphaFunc, glAlphaFunc)                                                                                \
    X(BindBuffer, glBindBuffer)                                                                              \
    X(BindTexture, glBindTexture)                                                                            \
    X(BlendFunc, glBlendFunc)                                                                                \
    X(BufferData, glBufferData)                                                                              \
    X(Clear, glClear)                                                                                        \
    X(ClearColor, glClearColor)                                                                              \
    X(ClearDepthf, glClearDepthf)                                                                            \
    X(ClearStencil, glClearStencil)                                                                          \
    X(ClientActiveTexture, glClientActiveTexture)                                                            \
    X(Color4f, glColor4f)                                                                                    \
    X(ColorMask, glColorMask)                                                                                \
    X(ColorPointer, glColorPointer)                                                                          \
    X(CompressedTexImage2D, glCompressedTexImage2D)                                                          \
    X(CopyTexSubImage2D, glCopyTexSubImage2D)                                                                \
    X(CullFace, glCullFace)                                                                                  \
    X(DeleteBuffers, glDeleteBuffers)                                                                        \
    X(DeleteTextures, glDeleteTextures)                                                                      \
    X(DepthFunc, glDepthFunc)                                                                                \
    X(DepthMask, glDepthMask)                                                                                \
    X(Disable, glDisable)                                                                                    \
    X(DisableClientState, glDisableClientState)                                                              \
    X(DrawArrays, glDrawArrays)                                                                              \
    X(DrawElements, glDrawElements)                                                                          \
    X(Enable, glEnable)                                                                                      \
    X(EnableClientState, glEnableClientState)                                                                \
    X(Finish, glFinish)                                                                                      \
    X(Fogf, glFogf)                                                                                          \
    X(Fogfv, glFogfv)                                                                                        \
    X(Fogx, glFogx)                                                                                          \
    X(FrontFace, glFrontFace)                                                                                \
    X(GenBuffers, glGenBuffers)                                                                              \
    X(GenTextures, glGenTextures)                                                                            \
    X(GetError, glGetError)                                                                                  \
    X(GetFloatv, glGetFloatv)                                                                                \
    X(GetIntegerv, glGetIntegerv)                                                                            \
    X(GetString, glGetString)                                                                                \
    X(Hint, glHint)                                                                                          \
    X(IsTexture, glIsTexture)                                                                                \
    X(LightModelf, glLightModelf)                                                                            \
    X(LightModelfv, glLightModelfv)                                                                          \
    X(Lightf, glLightf)                                                                                      \
    X(Lightfv, glLightfv)                                                                                    \
    X(LoadIdentity, glLoadIdentity)                                                                          \
    X(LoadMatrixf, glLoadMatrixf)                                                                            \
    X(Materialf, glMaterialf)                                                                                \
    X(Materialfv, glMaterialfv)                                                                              \
    X(MatrixMode, glMatrixMode)                                                                              \
    X(MultMatrixf, glMultMatrixf)                                                                            \
    X(NormalPointer, glNormalPointer)                                                                        \
    X(PixelStorei, glPixelStorei)                                                                            \
    X(PolygonOffset, glPolygonOffset)                                                                        \
    X(ReadPixels, glReadPixels)                                                                              \
    X(Rotatef, glRotatef)                                                                                    \
    X(Scissor, glScissor)                                                                                    \
    X(TexCoordPointer, glTexCoordPointer)                                                                    \
    X(TexEnvf, glTexEnvf)                                                                                    \
    X(TexEnvfv, glTexEnvfv)                                                                                  \
    X(TexEnvi, glTexEnvi)                                                                                    \
    X(TexImage2D, glTexImage2D)                                                                              \
    X(TexParameteri, glTexParameteri)                                                                        \
    X(TexSubImage2D, glTexSubImage2D)                                                                        \
    X(VertexPointer, glVertexPointer)                                                                        \
    X(Viewport, glViewport)

// X(Name, PointerType): OES extension entry points, fetched from EGL by name "gl" #Name.
#define GLES_EXTENSION_ENTRY_POINTS(X)                                                                       \
    X(GenFramebuffersOES, PFNGLGENFRAMEBUFFERSOESPROC)                                                       \
    X(BindFramebufferOES, PFNGLBINDFRAMEBUFFEROESPROC)                                                       \
    X(DeleteFramebuffersOES, PFNGLDELETEFRAMEBUFFERSOESPROC)                                                 \
    X(GenRenderbuffersOES, PFNGLGENRENDERBUFFERSOESPROC)                                                     \
    X(BindRenderbufferOES, PFNGLBINDRENDERBUFFEROESPROC)                                                     \
    X(DeleteRenderbuffersOES, PFNGLDELETERENDERBUFFERSOESPROC)                                               \
    X(RenderbufferStorageOES, PFNGLRENDERBUFFERSTORAGEOESPROC)                                               \
    X(FramebufferRenderbufferOES, PFNGLFRAMEBUFFERRENDERBUFFEROESPROC)                                       \
    X(FramebufferTexture2DOES, PFNGLFRAMEBUFFERTEXTURE2DOESPROC)                                             \
    X(CheckFramebufferStatusOES, PFNGLCHECKFRAMEBUFFERSTATUSOESPROC)                                         \
    X(GetRenderbufferParameterivOES, PFNGLGETRENDERBUFFERPARAMETERIVOESPROC)                                 \
    X(GenerateMipmapOES, PFNGLGENERATEMIPMAPOESPROC)                                                         \
    X(BindVertexArrayOES, PFNGLBINDVERTEXARRAYOESPROC)                                                       \
    X(DeleteVertexArraysOES, PFNGLDELETEVERTEXARRAYSOESPROC)                                                 \
    X(GenVertexArraysOES, PFNGLGENVERTEXARRAYSOESPROC)

struct GLESDispatch
{
#define GLES_DECLARE_CORE(name, function) decltype(&::function) name = &::function;
#define GLES_DECLARE_EXTENSION(name, type) type name = nullptr;
    GLES_CORE_ENTRY_POINTS(GLES_DECLARE_CORE)
    GLES_EXTENSION_ENTRY_POINTS(GLES_DECLARE_EXTENSION)
#undef GLES_DECLARE_CORE
#undef GLES_DECLARE_EXTENSION

    // All the framebuffer-object entry points are present.
    bool HasFramebufferObject() const;
    // All the vertex-array-object entry points are present.
    bool HasVertexArrayObject() const;
};

// The table every GL call goes through.
extern GLESDispatch gGL;

// Fetches the OES entry points into the table (and into the counting table when it is installed).
// Idempotent; cheap after the first call.
void LoadGLESExtensionEntryPoints();

// Entry points by index, in table order: core first, then extensions.
enum class GLESEntry : int
{
#define GLES_ENUM_ENTRY(name, unused) name,
    GLES_CORE_ENTRY_POINTS(GLES_ENUM_ENTRY) GLES_EXTENSION_ENTRY_POINTS(GLES_ENUM_ENTRY)
#undef GLES_ENUM_ENTRY
        Count
};

// The GL name of an entry point, e.g. "glEnable".
const char* GetGLESEntryName(GLESEntry entry);

// Installs the counting table for its lifetime, starting from zero counts. Not nestable: a second
// live counter shares the same counts.
class GLESCallCounter
{
public:
    GLESCallCounter();
    ~GLESCallCounter();
    GLESCallCounter(const GLESCallCounter&) = delete;
    GLESCallCounter& operator=(const GLESCallCounter&) = delete;

    uint64_t Count(GLESEntry entry) const;
    // Calls of every entry point since construction or the last Reset.
    uint64_t Total() const;
    void Reset();
    // "glEnable x2, glBindTexture x1" for the entry points called, in table order; "none" when empty.
    std::string Describe() const;
};
