// Keeps Mesa's driver loaded once the first surface exists: the driver's long-lived allocations
// would otherwise look leaked to the sanitizer build after the last EGL display is gone.
#include "tests/Graphics/GraphicsTestFixture.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace
{
int PinDriver(dl_phdr_info* info, size_t, void*)
{
    if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}
} // namespace

void PinMesaDriverForLeakChecks()
{
    static bool s_Pinned = false;
    if (s_Pinned)
        return;
    s_Pinned = true;
    dl_iterate_phdr(&PinDriver, nullptr);
}
