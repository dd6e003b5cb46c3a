// Multichannel signals where the host has them, found at run time.
#include "object/multichannel.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// The start of the 0.54 signal record (Pd's header of 0.54 and later): the
// channel count follows the length, the samples and the sample rate.
struct t_ondavi_signal54 {
    int s_length;
    t_sample *s_vec;
    t_float s_sr;
    int s_nchans;
};

using t_setmultiout = void (*)(t_signal **, int);
t_setmultiout setmultiout = nullptr;

}  // namespace

void *ondavi_host_function(const char *name)
{
#if defined(_WIN32)
    // Externals on Windows are linked against Pd's library, pd.dll, or
    // pd64.dll in the double-precision Pd (pd.com / pd.exe load it); the
    // process's own image is the fallback for a host built whole.
    HMODULE pd = GetModuleHandleA(PD_FLOATSIZE == 64 ? "pd64.dll" : "pd.dll");
    if (!pd)
        pd = GetModuleHandleA(nullptr);
    return pd ? reinterpret_cast<void *>(GetProcAddress(pd, name)) : nullptr;
#else
    return dlsym(RTLD_DEFAULT, name);
#endif
}

bool ondavi_multichannel_setup()
{
    int major = 0, minor = 0, bugfix = 0;
    sys_getversion(&major, &minor, &bugfix);
    setmultiout = nullptr;
    if (major > 0 || minor >= 54)
        setmultiout = reinterpret_cast<t_setmultiout>(ondavi_host_function("signal_setmultiout"));
    return setmultiout != nullptr;
}

bool ondavi_multichannel() { return setmultiout != nullptr; }

int ondavi_signal_channels(const t_signal *s)
{
    if (!setmultiout)
        return 1;
    const int channels = reinterpret_cast<const t_ondavi_signal54 *>(s)->s_nchans;
    return channels > 0 ? channels : 1;
}

void ondavi_signal_setchannels(t_signal **s, int channels)
{
    if (setmultiout)
        setmultiout(s, channels);
}
