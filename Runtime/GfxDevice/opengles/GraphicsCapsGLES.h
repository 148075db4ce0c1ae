// The OpenGL ES side of the capabilities: a probe that tells whether a colour format can be
// rendered into through a framebuffer object. It saves the framebuffer and renderbuffer bindings
// when constructed and restores them when destroyed.
#pragma once

#include <GLES/gl.h>

class FBColorFormatCheckerGLES
{
public:
    FBColorFormatCheckerGLES();
    ~FBColorFormatCheckerGLES();
    FBColorFormatCheckerGLES(const FBColorFormatCheckerGLES&) = delete;
    FBColorFormatCheckerGLES& operator=(const FBColorFormatCheckerGLES&) = delete;

    // True when an 8x8 texture of this format, with a 16-bit depth renderbuffer, makes a complete
    // framebuffer.
    bool CheckFormatSupported(GLint internalFormat, GLenum format, GLenum type);

private:
    GLint m_SavedFramebuffer = 0;
    GLint m_SavedRenderbuffer = 0;
    GLuint m_Framebuffer = 0;
    GLuint m_DepthRenderbuffer = 0;
    GLuint m_Texture = 0;
    bool m_Usable = false;
};
