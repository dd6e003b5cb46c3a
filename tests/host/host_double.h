// A small recording stand-in for the Pd host functions the object calls.
//
// Tests link the object's code against it instead of the real Pd binary.  It
// records every console line, keeps an account of every byte handed out by
// getbytes (so a test can check each block comes back with the same count),
// can make the k-th allocation fail, and records what the object registers
// with the host (class, methods, inlets, outlets, DSP chain entries).
#pragma once

#include <m_pd.h>

#include <cstddef>
#include <string>
#include <vector>

namespace host {

struct Line {
    enum Kind { Post, Error } kind;
    std::string text;
};

struct Method {
    std::string selector;
    t_method fn;
    std::vector<t_atomtype> args;
};

struct DspEntry {
    t_perfroutine routine;
    std::vector<t_int> words;  // the words after the routine's slot
};

// Console lines since the last reset().
const std::vector<Line> &lines();
std::vector<std::string> texts();  // the lines' texts, errors prefixed "error: "
void clear_lines();

// Bytes currently held (obtained and not yet returned).
size_t bytes_outstanding();
size_t blocks_outstanding();
size_t allocations();  // getbytes calls since reset()
// A freebytes whose pointer or count matched no live block (should stay 0).
size_t bad_frees();
// Makes the n-th getbytes call from now on (1 = the next) return null;
// 0 switches failure off.
void fail_allocation(size_t n);
// Fills every block getbytes hands out from now on with this byte, so that a
// test sees whether the object writes all it reads; -1 (the default, and after
// reset()) gives zeroed blocks, as Pd's getbytes does.
void fill_allocations(int byte);

// Registered class and methods.
const std::vector<Method> &methods();
size_t class_size();
const std::string &class_name();
int class_flags();
const std::vector<t_atomtype> &creation_args();  // class_new's argument types
t_newmethod new_method();
t_method free_method();
size_t objects();  // pd_new calls since reset()
int mainsignalin_onset();
size_t inlets();
size_t outlets();
// The DSP chain entries added by dsp_add since the last reset.
const std::vector<DspEntry> &dsp_entries();
void clear_dsp();

// Instances: create() calls the registered creation method with these
// arguments (null when creation fails); destroy() calls the free method and
// releases the record, as the host does.
void *create(std::vector<t_atom> args);
void destroy(void *x);

// Atoms for creation argument lists.
t_atom sym(const char *s);
t_atom flt(t_float f);

// Runs one chain entry as the host does (its routine with its words) and
// returns how many words past its own slot the routine said it used.
long run(const DspEntry &entry);

// Multichannel hosts (Pd 0.54 and later).  The version sys_getversion
// reports: 0.53.1 until set (reset() keeps it).  From 0.54 on, the double
// has signal_setmultiout, exported so that a lookup in the process finds it
// (the test executables are linked with their symbols exported).
void set_version(int major, int minor, int bugfix);
// A signal record in the 0.54 layout (length, samples, rate, channels):
// channels of n samples end to end at vec, for a "dsp" call's sp[].  The
// double keeps the records until clear_signals().
t_signal *signal54(int n, int channels, t_float sr, t_sample *vec);
// The samples signal_setmultiout gives the next outlet: this memory (as the
// host may hand an outlet the memory of an input it is done with) instead
// of a new vector of its own.
void reuse_next_output(t_sample *vec);
// signal_setmultiout calls since reset(), and the channels of the last.
int multiout_calls();
int multiout_channels();
void clear_signals();

// Forgets lines, the dsp chain and counters (not held memory).
void reset();

}  // namespace host
