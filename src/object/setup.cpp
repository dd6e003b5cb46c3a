// Class registration: the one entry point the host looks up in the loaded
// file, and the table of methods it dispatches messages through.
#include <cstddef>

#include "object/host_cast.h"
#include "object/multichannel.h"
#include "object/ondavi.h"

using ondavi::host_cast;

t_class *ondavi_class = nullptr;

namespace {

// A method taking one argument of the given type, registered under selector.
void add_method(t_method fn, const char *selector, t_atomtype type)
{
    class_addmethod(ondavi_class, fn, gensym(selector), type, A_NULL);
}

}  // namespace

extern "C" void ondavi_tilde_setup(void)
{
    // Multichannel only where the host can give the outlet its channels.
    const bool multichannel = ondavi_multichannel_setup();
    ondavi_class =
        class_new(gensym("ondavi~"), host_cast<t_newmethod>(ondavi_new), host_cast<t_method>(ondavi_delete),
                  sizeof(t_ondavi), CLASS_DEFAULT | (multichannel ? ONDAVI_CLASS_MULTICHANNEL : 0), A_GIMME, A_NULL);
    // A host may refuse the class (Pd64 refuses a single-precision build,
    // saying so itself): then there is nothing to set up and nothing to
    // announce.
    if (!ondavi_class)
        return;
    // What CLASS_MAINSIGNALIN computes, without its member access through a
    // null pointer: the left inlet is a signal inlet whose scalar is x_f.
    class_domainsignalin(ondavi_class, static_cast<int>(offsetof(t_ondavi, x_f)));

    // A_CANT: only the host's DSP set-up, which passes the signal
    // descriptors, can call "dsp"; a "dsp" typed into a patch is refused.
    add_method(host_cast<t_method>(ondavi_dsp), "dsp", A_CANT);
    add_method(host_cast<t_method>(ondavi_ft1), "ft1", A_FLOAT);
    add_method(host_cast<t_method>(ondavi_type), "type", A_SYMBOL);
    add_method(host_cast<t_method>(ondavi_cutoff), "cutoff", A_FLOAT);
    add_method(host_cast<t_method>(ondavi_max), "max", A_FLOAT);
    add_method(host_cast<t_method>(ondavi_approximate), "approximate", A_FLOAT);
    add_method(host_cast<t_method>(ondavi_testsine), "testsine", A_FLOAT);
    add_method(host_cast<t_method>(ondavi_print), "print", A_FLOAT);
    if (multichannel)
        add_method(host_cast<t_method>(ondavi_phases), "phases", A_GIMME);

    post("ondavi~: ondavi signal generator. Using %d as the default maximum harmonics (to "
         "redefine compile with -DONDAVI_MAXHARMONICS=x flag).",
         ONDAVI_MAXHARMONICS);
}
