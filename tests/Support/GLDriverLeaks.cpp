// Linked into every test program that opens a GL context (quelt_test(... GL)), so that the leak
// checker of the sanitizer build judges the engine's own code and excuses only the GL driver's.
//
// Mesa loads its driver (and the libraries the driver needs) when an EGL display is initialised and
// unloads it when the last display is terminated. What the driver still holds at that point is then
// unreachable, and LeakSanitizer reports it with no module name to recognise it by; which blocks
// remain differs from one Mesa point release to the next. So, before any test runs, this opens and
// closes a surfaceless display once and marks every module that the display loaded as never to be
// unloaded: the driver's globals stay mapped (their blocks stay reachable), and any block the driver
// truly loses is reported with the driver's name, which the suppressions below excuse by module.
//
// The sanitizer runtime's own record of dynamic TLS blocks is switched off below: the leak checker
// would read it as a root set, and with the driver's modules it can hold a range that is no memory
// at all (seen as "DTLS 12 at 0x000000001196-0x001800002298" in the checker's thread log). Reading
// it kills the checker's tracer at exit ("Tracer caught signal 11"), an abort after every test has
// passed. Whether the bogus range appears depends on the heap's layout, which llvmpipe's thread
// count (one per core by default) and even the test output change; so the fault followed the
// machine's core count. Nothing is lost by it: the blocks are ordinary heap blocks that the thread's
// vector of dynamic TLS points to, so the checker still reaches everything they hold.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <set>
#include <string>

namespace
{
int CollectModule(dl_phdr_info* info, size_t, void* data)
{
    if (info->dlpi_name && info->dlpi_name[0])
        static_cast<std::set<std::string>*>(data)->insert(info->dlpi_name);
    return 0;
}

std::set<std::string> LoadedModules()
{
    std::set<std::string> modules;
    dl_iterate_phdr(&CollectModule, &modules);
    return modules;
}

void PinTheModulesOfAnEGLDisplay()
{
    // The engine's headless surface asks for llvmpipe too; the same driver must be the one pinned.
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    const std::set<std::string> before = LoadedModules();
    auto getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (!getPlatformDisplay)
        return;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return;
    EGLint major = 0, minor = 0;
    if (eglInitialize(display, &major, &minor))
    {
        for (const std::string& module : LoadedModules())
            if (!before.count(module))
                dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        eglTerminate(display);
    }
    eglReleaseThread();
}

[[maybe_unused]] const bool s_Pinned = (PinTheModulesOfAnEGLDisplay(), true);
} // namespace

// Read by the sanitizer runtime at start-up in the sanitizer build (ignored elsewhere); options given
// in ASAN_OPTIONS come on top.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

// Read by LeakSanitizer in the sanitizer build (ignored elsewhere). Only the GL stack's own
// modules are named: Mesa's loader, driver and compiler, and the window path's system libraries.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:_dri.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libEGL_mesa.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libglapi.so\n"
           "leak:libdbus-1.so\n";
}
