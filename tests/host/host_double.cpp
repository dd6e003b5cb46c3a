/*
 * Plays the host for one object class inside the test process. Class set-up leaves its methods and
 * sizes in globals, which create() and destroy() then use, so set-up must come before any
 * instance. The object's dsp method leaves entries through dsp_add, and run() plays one of them on
 * its recorded words. Allocations, printed lines and counters gather in the same globals for tests
 * to read. Only the calls that take the lock may overlap between threads; set-up, DSP building and
 * the accessors read or write the globals without it.
 */
#include "host_double.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// Instances may be created and deleted on several threads at once (the
// tests of the table lifetime with many Pd instances): what creation and
// deletion call holds this lock.
std::mutex g_lock;
std::vector<host::Line> g_lines;
std::unordered_map<void *, size_t> g_blocks;
// g_fail_at counts down to the allocation that fails; 0 means none is due.
size_t g_bytes = 0, g_allocs = 0, g_bad_frees = 0, g_fail_at = 0;
// Negative leaves new blocks zeroed; otherwise the byte written over them.
int g_fill = -1;
std::vector<host::Method> g_methods;
std::vector<host::DspEntry> g_dsp;
size_t g_class_size = 0, g_inlets = 0, g_outlets = 0;
int g_onset = -1;
t_newmethod g_newmethod = nullptr;
t_method g_freemethod = nullptr;
std::string g_class_name;
int g_class_flags = -1;
std::vector<t_atomtype> g_creation_args;
size_t g_objects = 0;
// Below 0.54 by default, so a test of multichannel signals calls set_version first.
int g_version[3] = {0, 53, 1};
int g_multiout_calls = 0, g_multiout_channels = 0;
// Memory for the next multichannel outlet only; borrowed, not freed here.
t_sample *g_reuse = nullptr;

// The start of Pd 0.54's signal record, as the object reads it.
struct Signal54 {
    int s_length;
    t_sample *s_vec;
    t_float s_sr;
    int s_nchans;
    int rest[8];
};
// Held by pointer so that records and sample buffers keep their addresses while these lists grow;
// signal arrays and DSP words point straight at them.
std::vector<std::unique_ptr<Signal54>> g_signals;
std::vector<std::unique_ptr<std::vector<t_sample>>> g_vectors;

t_int *zeroing_perform(t_int *w)
{
    auto *out = reinterpret_cast<t_sample *>(w[1]);
    for (t_int i = 0; i < w[2]; ++i)
        out[i] = 0;
    // Past the routine's own slot and its two arguments.
    return w + 3;
}
// Stand-ins for the host's opaque class record and inlets.
alignas(16) char g_class_storage[64];
// Every inlet gets this one address, so inlets can be counted but not told apart.
alignas(16) char g_inlet_storage[64];
alignas(16) char g_outlet_storage[64];

std::string vformat(const char *fmt, va_list ap)
{
    // Longer text is cut to 4095 characters.
    char buf[4096];
    vsnprintf(buf, sizeof buf, fmt, ap);
    return buf;
}

std::map<std::string, std::unique_ptr<t_symbol>> &symbols()
{
    // Built on first use, so a gensym during static initialisation would also find it ready.
    static std::map<std::string, std::unique_ptr<t_symbol>> table;
    return table;
}

}  // namespace

extern "C" {

t_symbol s_float = {"float", nullptr, nullptr};
t_symbol s_signal = {"signal", nullptr, nullptr};

void post(const char *fmt, ...)
{
    // The mutex is not recursive: code holding it must not call gensym, getbytes or another
    // function that locks.
    const std::lock_guard<std::mutex> guard(g_lock);
    va_list ap;
    va_start(ap, fmt);
    g_lines.push_back({host::Line::Post, vformat(fmt, ap)});
    va_end(ap);
}

void pd_error(const void *, const char *fmt, ...)
{
    const std::lock_guard<std::mutex> guard(g_lock);
    va_list ap;
    va_start(ap, fmt);
    g_lines.push_back({host::Line::Error, vformat(fmt, ap)});
    va_end(ap);
}

void *getbytes(size_t nbytes)
{
    const std::lock_guard<std::mutex> guard(g_lock);
    ++g_allocs;
    // With 3 set, two calls succeed, the third returns null and the counter rests at 0, so later
    // calls succeed again. The failed call still counts as an allocation but adds no block or
    // bytes.
    if (g_fail_at && --g_fail_at == 0)
        return nullptr;
    // A request for 0 bytes still gets an address of its own, and is recorded as 0 bytes.
    void *p = calloc(nbytes ? nbytes : 1, 1);
    if (p && g_fill >= 0)
        memset(p, g_fill, nbytes);
    g_blocks[p] = nbytes;
    g_bytes += nbytes;
    return p;
}

void freebytes(void *x, size_t nbytes)
{
    const std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_blocks.find(x);
    // The size must equal the one requested. A mismatch, or a second free of the same block, is
    // only counted; on a mismatch the block stays outstanding.
    if (it == g_blocks.end() || it->second != nbytes) {
        ++g_bad_frees;
        return;
    }
    g_bytes -= nbytes;
    g_blocks.erase(it);
    free(x);
}

t_symbol *gensym(const char *s)
{
    const std::lock_guard<std::mutex> guard(g_lock);
    auto &table = symbols();
    auto it = table.find(s);
    if (it == table.end()) {
        auto sym = std::make_unique<t_symbol>();
        it = table.emplace(s, std::move(sym)).first;
        // The name points at the map's own key. Map nodes do not move and no entry is erased, so
        // the pointer stays valid and equal names give the same symbol, comparable by address.
        it->second->s_name = it->first.c_str();
    }
    return it->second.get();
}

t_class *class_new(t_symbol *name, t_newmethod newmethod, t_method freemethod, size_t size, int flags, t_atomtype arg1,
                   ...)
{
    g_class_name = name->s_name;
    g_class_flags = flags;
    // One class is kept: a second class_new replaces the first and drops its methods.
    g_creation_args.clear();
    va_list ap;
    va_start(ap, arg1);
    // Enum arguments may arrive promoted to int, hence the read as int; A_NULL ends the list.
    for (t_atomtype t = arg1; t != A_NULL; t = static_cast<t_atomtype>(va_arg(ap, int)))
        g_creation_args.push_back(t);
    va_end(ap);
    g_newmethod = newmethod;
    g_freemethod = freemethod;
    g_class_size = size;
    g_methods.clear();
    return reinterpret_cast<t_class *>(g_class_storage);
}

void class_domainsignalin(t_class *, int onset) { g_onset = onset; }

void class_addmethod(t_class *, t_method fn, t_symbol *sel, t_atomtype arg1, ...)
{
    host::Method m{sel->s_name, fn, {}};
    va_list ap;
    va_start(ap, arg1);
    for (t_atomtype t = arg1; t != A_NULL; t = static_cast<t_atomtype>(va_arg(ap, int)))
        m.args.push_back(t);
    va_end(ap);
    g_methods.push_back(m);
}

t_pd *pd_new(t_class *cls)
{
    const std::lock_guard<std::mutex> guard(g_lock);
    ++g_objects;
    // Taken with calloc directly, so the object itself is missing from bytes_outstanding();
    // destroy() releases it.
    void *p = calloc(g_class_size, 1);
    auto *pd = static_cast<t_pd *>(p);
    *pd = cls;
    return pd;
}

t_inlet *inlet_new(t_object *, t_pd *, t_symbol *, t_symbol *)
{
    const std::lock_guard<std::mutex> guard(g_lock);
    ++g_inlets;
    return reinterpret_cast<t_inlet *>(g_inlet_storage);
}

t_outlet *outlet_new(t_object *, t_symbol *)
{
    const std::lock_guard<std::mutex> guard(g_lock);
    ++g_outlets;
    return reinterpret_cast<t_outlet *>(g_outlet_storage);
}

t_symbol *atom_getsymbol(const t_atom *a) { return a->a_type == A_SYMBOL ? a->a_w.w_symbol : gensym(""); }

t_float atom_getfloat(const t_atom *a) { return a->a_type == A_FLOAT ? a->a_w.w_float : 0; }

void sys_getversion(int *major, int *minor, int *bugfix)
{
    *major = g_version[0];
    *minor = g_version[1];
    *bugfix = g_version[2];
}

void dsp_add_zero(t_sample *out, int n)
{
    dsp_add(zeroing_perform, 2, reinterpret_cast<t_int>(out), static_cast<t_int>(n));
}

// Pd 0.54's: the outlet *sig (its length and rate set) becomes a signal of
// `nchans` channels.  The object looks it up only from version 0.54 on.
__attribute__((visibility("default"))) void signal_setmultiout(t_signal **sig, int nchans)
{
    // Only the length and rate of the old record are used; a new record then takes its place in
    // the caller's array.
    const auto *old = reinterpret_cast<const Signal54 *>(*sig);
    ++g_multiout_calls;
    g_multiout_channels = nchans;
    // Taken once: a later outlet gets fresh memory unless reuse_next_output is called again.
    t_sample *vec = g_reuse;
    g_reuse = nullptr;
    if (!vec) {
        // Filled with -999 so that samples the object leaves unwritten stand out; 64 samples in 3
        // channels make 192.
        g_vectors.push_back(std::make_unique<std::vector<t_sample>>(
            static_cast<size_t>(old->s_length) * static_cast<size_t>(nchans), -999.0f));
        vec = g_vectors.back()->data();
    }
    *sig = host::signal54(old->s_length, nchans, old->s_sr, vec);
}

void dsp_add(t_perfroutine f, int n, ...)
{
    host::DspEntry e{f, {}};
    va_list ap;
    va_start(ap, n);
    for (int i = 0; i < n; ++i)
        e.words.push_back(va_arg(ap, t_int));
    va_end(ap);
    g_dsp.push_back(e);
}

}  // extern "C"

namespace host {

const std::vector<Line> &lines() { return g_lines; }

std::vector<std::string> texts()
{
    std::vector<std::string> out;
    for (const auto &l : g_lines)
        out.push_back((l.kind == Line::Error ? "error: " : "") + l.text);
    return out;
}

void clear_lines() { g_lines.clear(); }
size_t bytes_outstanding() { return g_bytes; }
size_t blocks_outstanding() { return g_blocks.size(); }
size_t allocations() { return g_allocs; }
size_t bad_frees() { return g_bad_frees; }
void fail_allocation(size_t n) { g_fail_at = n; }
void fill_allocations(int byte) { g_fill = byte; }
const std::vector<Method> &methods() { return g_methods; }
size_t class_size() { return g_class_size; }
const std::string &class_name() { return g_class_name; }
int class_flags() { return g_class_flags; }
const std::vector<t_atomtype> &creation_args() { return g_creation_args; }
t_newmethod new_method() { return g_newmethod; }
t_method free_method() { return g_freemethod; }
size_t objects() { return g_objects; }
int mainsignalin_onset() { return g_onset; }
size_t inlets() { return g_inlets; }
size_t outlets() { return g_outlets; }
const std::vector<DspEntry> &dsp_entries() { return g_dsp; }
void clear_dsp() { g_dsp.clear(); }

void *create(std::vector<t_atom> args)
{
    using gimme = void *(*)(t_symbol *, int, t_atom *);
    // Through void(*)(void), the type that matches every function, as the
    // host itself stores the method.
    auto fn = reinterpret_cast<gimme>(reinterpret_cast<void (*)(void)>(g_newmethod));
    return fn(gensym("ondavi~"), static_cast<int>(args.size()), args.data());
}

void destroy(void *x)
{
    if (!x)
        return;
    // The free method runs first because it still needs the instance's memory.
    if (g_freemethod)
        reinterpret_cast<void (*)(void *)>(g_freemethod)(x);
    free(x);
}

t_atom sym(const char *s)
{
    t_atom a;
    SETSYMBOL(&a, gensym(s));
    return a;
}

t_atom flt(t_float f)
{
    t_atom a;
    SETFLOAT(&a, f);
    return a;
}

long run(const DspEntry &entry)
{
    std::vector<t_int> w{0};  // the routine's own slot
    w.insert(w.end(), entry.words.begin(), entry.words.end());
    // Gives the number of argument words the routine stepped over, which should equal
    // entry.words.size(): zeroing_perform returns w + 3, so the result is 2.
    return static_cast<long>(entry.routine(w.data()) - w.data()) - 1;
}

void set_version(int major, int minor, int bugfix)
{
    g_version[0] = major;
    g_version[1] = minor;
    g_version[2] = bugfix;
}

t_signal *signal54(int n, int channels, t_float sr, t_sample *vec)
{
    // The samples stay the caller's; only the record is owned here.
    g_signals.push_back(std::make_unique<Signal54>(Signal54{n, vec, sr, channels, {}}));
    return reinterpret_cast<t_signal *>(g_signals.back().get());
}

void reuse_next_output(t_sample *vec) { g_reuse = vec; }
int multiout_calls() { return g_multiout_calls; }
int multiout_channels() { return g_multiout_channels; }

void clear_signals()
{
    // Signals handed out earlier dangle after this, so DSP entries that point at their samples
    // must not run again.
    g_signals.clear();
    g_vectors.clear();
}

void reset()
{
    // Leaves the class registration, symbols, version, signals and live blocks alone. An instance
    // created before a reset thus still counts in bytes_outstanding(), and tests compare against a
    // figure taken beforehand rather than 0.
    g_multiout_calls = 0;
    g_multiout_channels = 0;
    g_reuse = nullptr;
    g_lines.clear();
    g_dsp.clear();
    g_allocs = 0;
    g_bad_frees = 0;
    g_fail_at = 0;
    g_fill = -1;
    g_inlets = 0;
    g_outlets = 0;
    g_objects = 0;
}

}  // namespace host
