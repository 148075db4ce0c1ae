/*
 * Looks up the framebuffer functions by name through EGL and reports whether the required ones
 * were found.
 */
#include "Platform/FramebufferEntryPoints.h"

#include <EGL/egl.h>

namespace
{
template <class Function> void LoadEntry(Function& function, const char* name)
{
    // A non-null address does not prove that the driver supports the function, so callers should
    // check the extension string too.
    function = reinterpret_cast<Function>(eglGetProcAddress(name));
}
} // namespace

bool FramebufferEntryPoints::Load()
{
    LoadEntry(genFramebuffers, "glGenFramebuffersOES");
    LoadEntry(bindFramebuffer, "glBindFramebufferOES");
    LoadEntry(deleteFramebuffers, "glDeleteFramebuffersOES");
    LoadEntry(genRenderbuffers, "glGenRenderbuffersOES");
    LoadEntry(bindRenderbuffer, "glBindRenderbufferOES");
    LoadEntry(deleteRenderbuffers, "glDeleteRenderbuffersOES");
    LoadEntry(renderbufferStorage, "glRenderbufferStorageOES");
    LoadEntry(framebufferRenderbuffer, "glFramebufferRenderbufferOES");
    LoadEntry(framebufferTexture2D, "glFramebufferTexture2DOES");
    LoadEntry(checkFramebufferStatus, "glCheckFramebufferStatusOES");
    LoadEntry(renderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
    LoadEntry(resolveMultisampleFramebuffer, "glResolveMultisampleFramebufferAPPLE");
    LoadEntry(discardFramebuffer, "glDiscardFramebufferEXT");
    // The multisample and discard pointers are left out of this test: loading succeeds without
    // them, and whoever uses one must check it for null first.
    return genFramebuffers && bindFramebuffer && deleteFramebuffers && genRenderbuffers && bindRenderbuffer &&
           deleteRenderbuffers && renderbufferStorage && framebufferRenderbuffer && framebufferTexture2D &&
           checkFramebufferStatus;
}
