// The host stores every method as a pointer to a function of no arguments
// and calls it back with the arguments that the method was registered with.
// Going through void(*)(void), the type that matches every function, keeps
// -Wcast-function-type quiet without hiding a genuine mismatch elsewhere.
#pragma once

// The DSP layers are compiled with ONDAVI_DSP_ONLY defined: none of them may
// reach the host object.
#ifdef ONDAVI_DSP_ONLY
#error "a DSP layer includes the host object"
#endif

#include <m_pd.h>

namespace ondavi {

template <typename Target, typename Function>
Target host_cast(Function *fn)
{
    return reinterpret_cast<Target>(reinterpret_cast<void (*)(void)>(fn));
}

}  // namespace ondavi
