// Creation: parse the arguments typed after the class name, have the shared
// tables built for the first live instance, fill the record, pick the
// evaluator and make the inlets and the outlet.  Deletion: count down, and
// have the tables freed after the last instance.
//
// Every argument is checked before anything is allocated or counted, so a
// failed creation leaves no trace: no record, no tables, the count as it was.
#include <climits>
#include <cmath>
#include <optional>

#include "object/convert.h"
#include "object/ondavi.h"

namespace {

// The creation arguments after parsing, before anything is allocated.
struct t_ondavi_args {
    t_symbol *name;
    t_ondavi_flags flags;
    float frequency = 0;
    float maximum = ONDAVI_MAXHARMONICS;
    float cutoff = 0;
    int approximate = 0;
};

bool is_float(const t_atom &a) { return a.a_type == A_FLOAT; }

// A number argument in single precision (ondavi::single), as every number
// the object takes.
float number(const t_atom &a) { return ondavi::single(atom_getfloat(&a)); }

// The approximate flag truncated toward zero.  Beyond int's range the result
// is a nonzero int of the value's sign, as a magnitude of 1 or more means
// approximate.  NaN is no magnitude at all and leaves the flag off.
int approximate_flag(float v)
{
    if (std::optional<int> n = ondavi::truncate_int(v))
        return *n;
    if (std::isnan(v))
        return 0;
    return v > 0 ? INT_MAX : INT_MIN;
}

// Checks the arguments in order; reports the first bad one and returns
// nothing then.  Arguments after the fifth are ignored.
std::optional<t_ondavi_args> parse_args(int argc, const t_atom *argv)
{
    // Flags stand before the waveform name; the arguments after them are
    // counted from the name, as in a list without flags.
    t_ondavi_flags flags;
    const int taken = ondavi_takeflags(argc, argv, flags);
    argc -= taken;
    argv += taken;
    // The two type messages below are the object's fixed console texts: they
    // list five of the six names (no sawtriangle), and stay so.
    if (argc < 1) {
        pd_error(nullptr, "ondavi~: missing first argument: type (saw, rsaw, square, triangle, "
                          "pulse)");
        return std::nullopt;
    }
    if (argv[0].a_type != A_SYMBOL) {
        pd_error(nullptr, "ondavi~: first argument must be a symbol: type (saw, rsaw, square, "
                          "triangle, pulse)");
        return std::nullopt;
    }
    t_ondavi_args args{atom_getsymbol(&argv[0]), flags};
    if (argc >= 2) {
        if (!is_float(argv[1])) {
            pd_error(nullptr, "ondavi~: second argument must be a float: initial frequency");
            return std::nullopt;
        }
        args.frequency = number(argv[1]);
    }
    if (argc >= 3) {
        if (!is_float(argv[2])) {
            pd_error(nullptr,
                     "ondavi~: third argument must be a float: max number of generated "
                     "harmonics (default %d)",
                     ONDAVI_MAXHARMONICS);
            return std::nullopt;
        }
        // 0 or less (and NaN) means "the default".
        const float v = number(argv[2]);
        if (v > 0)
            args.maximum = v;
    }
    if (argc >= 4) {
        if (!is_float(argv[3])) {
            pd_error(nullptr, "ondavi~: fourth argument must be a float: cutoff frequency "
                              "(default the nyquist limit)");
            return std::nullopt;
        }
        args.cutoff = number(argv[3]);
    }
    if (argc >= 5) {
        if (!is_float(argv[4])) {
            pd_error(nullptr, "ondavi~: fifth argument must be a float: approximate flag "
                              "(default 0, off)");
            return std::nullopt;
        }
        args.approximate = approximate_flag(number(argv[4]));
    }
    return args;
}

// A listed name runs its own evaluator; any other name runs the exact saw,
// whatever the approximate flag, and stays in x_type.
t_wavefunc creation_wave(t_symbol *name, int approximate)
{
    if (const t_ondavi_wave *wave = ondavi_findwave(name))
        return ondavi_selectwave(wave, approximate);
    // "Uknown" is the object's fixed console text, typo included.
    pd_error(nullptr, "ondavi~: Uknown type %s, using saw", name->s_name);
    return ondavi_saw;
}

void fill_record(t_ondavi *x, const t_ondavi_args &args)
{
    x->x_cutoff = args.cutoff;
    x->x_nyquist = 0;
    x->x_f = args.frequency;
    x->x_maxharmonics = ondavi::saturate_unsigned(args.maximum);
    x->x_approximate = args.approximate;
    x->x_type = args.name;
    ondavi_setwave(x, creation_wave(args.name, x->x_approximate));
    x->x_phase = 0;
    x->x_flags = args.flags;
    // The voices' fields stay as the host's zeroed record has them: one
    // voice, nothing held until a DSP set-up with more.
}

void make_ports(t_ondavi *x)
{
    inlet_new(&x->x_obj, &x->x_obj.ob_pd, &s_float, gensym("ft1"));
    inlet_new(&x->x_obj, &x->x_obj.ob_pd, &s_signal, &s_signal);
    // The flags' inlets after the three: the master's phase, then the offset.
    if (x->x_flags.sync)
        inlet_new(&x->x_obj, &x->x_obj.ob_pd, &s_signal, &s_signal);
    if (x->x_flags.pm)
        inlet_new(&x->x_obj, &x->x_obj.ob_pd, &s_signal, &s_signal);
    outlet_new(&x->x_obj, gensym("signal"));
}

}  // namespace

void *ondavi_new(t_symbol *, int argc, t_atom *argv)
{
    std::optional<t_ondavi_args> args = parse_args(argc, argv);
    if (!args)
        return nullptr;
    // The first live instance has the tables built before its record exists:
    // a build that runs out of memory then fails the creation with nothing to
    // undo, and the count stays 0 so that the next creation tries again.
    if (!ondavi_addinstance(args->flags.sync || args->flags.pm))
        return nullptr;
    auto *x = reinterpret_cast<t_ondavi *>(pd_new(ondavi_class));
    fill_record(x, *args);
    // Without memory for the fine set the instance still plays, on the banks.
    if (args->flags.fine)
        x->x_flags.fine = ondavi_fine_acquire();
    make_ports(x);
    return x;
}

// The last live instance takes the shared tables with it.
void ondavi_delete(t_ondavi *x)
{
    if (x) {
        ondavi_voices_free(x);
        ondavi_residual_free(x);
        if (x->x_flags.fine)
            ondavi_fine_release();
    }
    ondavi_removeinstance();
}
