// The SDL window path; needs a display (ctest runs these under xvfb-run as ShellWindowUnderXvfb).
#include "Classes/EAGLSurface.h"
#include "Classes/EAGLView.h"
#include "Classes/ShellPlayerEntryPoints.h"
#include "Platform/DefaultFramebuffer.h"
#include "Platform/WindowGLES.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstring>
#include <gtest/gtest.h>

namespace
{
class ShellWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp leaves out the test body, but TearDown still runs, so it also has to
        // work when no window was opened.
        if (!GLESWindow::IsDisplayAvailable())
            GTEST_SKIP() << "no display (run through xvfb-run)";
    }
    void TearDown() override
    {
        // The window and the configuration outlive a test, so both are put back for the next one.
        CloseShellWindow();
        SetShellConfig(ShellConfig());
    }
};
} // namespace

TEST_F(ShellWindow, OpensWithAnOpenGlEs11Context)
{
    std::string error;
    std::unique_ptr<GLESWindow> window = GLESWindow::Create(GLESWindow::kWindowed, 64, 96, "test", &error);
    ASSERT_NE(window, nullptr) << error;
    EXPECT_TRUE(window->HasWindow());
    EXPECT_TRUE(window->IsCurrent());
    EXPECT_EQ(window->GetWidth(), 64);
    EXPECT_EQ(window->GetHeight(), 96);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // Compares the 16 characters of the expected text, so whatever the driver appends after the
    // version does not matter.
    EXPECT_EQ(std::strncmp(version, "OpenGL ES-CM 1.1", 16), 0) << version;
}

TEST_F(ShellWindow, PresentingDrawsInItsOwnContextAndLeavesTheEnginesStateAlone)
{
    ShellConfig config;
    config.windowMode = GLESWindow::kWindowed;
    config.viewWidth = 32;
    config.viewHeight = 48;
    SetShellConfig(config);
    void* window = nullptr;
    int width = 0, height = 0, api = 0;
    ASSERT_TRUE(OpenEAGL_QueltCallback(&window, &width, &height, &api));
    ASSERT_TRUE(GetShellSurfaceState().view->GetWindow().HasWindow());

    // Framebuffer objects are an OES extension in OpenGL ES 1.1, so the function is looked up at
    // run time.
    auto bind = (PFNGLBINDFRAMEBUFFEROESPROC)eglGetProcAddress("glBindFramebufferOES");
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_BLEND);
    bind(GL_FRAMEBUFFER_OES, gDefaultFBO);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    // Standard output is captured just around the present, since a failed swap shows there as a
    // printed message.
    testing::internal::CaptureStdout();
    PresentContext_QueltCallback(nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("Failed to swap renderbuffer"), std::string::npos) << printed;

    EXPECT_TRUE(GetShellSurfaceState().view->GetWindow().IsCurrent());
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture);
    // Binds the framebuffer again, so the pixel comes from the engine's image whatever the present
    // left bound. Green 255 with red 0 shows that the clear survived.
    bind(GL_FRAMEBUFFER_OES, gDefaultFBO);
    uint8_t pixel[4] = {};
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[0], 0);
    glDeleteTextures(1, &texture);
    glDisable(GL_BLEND);
}
