/*
 * Builds control messages and renders each in two forms, so that a real Pd and an instance in this
 * process can be given the same one. The small builders fill a single atom; text() writes it for a
 * message box, while deliver() looks up the registered function and calls it directly. Numbers go
 * through float_text(), so the text reads back as the same float that deliver() passes.
 */
#include "message.h"

#include "host_double.h"
#include "object/ondavi.h"

#include <charconv>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace {

Message with_float(int inlet, const char *selector, t_float f)
{
    Message m{inlet, selector, {}};
    SETFLOAT(&m.arg, f);
    return m;
}

// The registered method for a selector, through void(*)(void) as the host
// keeps it.
t_method method(const std::string &selector)
{
    for (const auto &m : host::methods())
        if (m.selector == selector)
            return m.fn;
    throw std::runtime_error("no method registered for " + selector);
}

}  // namespace

std::string float_text(t_float f)
{
    char buf[64];
    // With no format or precision, to_chars writes the shortest digits that round-trip: 0.25f
    // gives "0.25" and 3e9f gives "3e+09". It adds no terminating null, so the string is built
    // from the range.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    if (ec != std::errc())
        throw std::runtime_error("float_text");
    return std::string(buf, end);
}

std::string Message::text() const
{
    const std::string value =
        arg.a_type == A_SYMBOL ? std::string(arg.a_w.w_symbol->s_name) : float_text(arg.a_w.w_float);
    // ft1(0.25f) goes to inlet 1 and becomes "0.25"; ft1(0.5f, 0) must keep its selector, "ft1
    // 0.5", because a bare number on the left inlet is the frequency.
    const bool bare = selector == "float" || (selector == "ft1" && inlet == 1);
    return bare ? value : selector + " " + value;
}

void Message::deliver(void *instance) const
{
    auto *x = static_cast<t_ondavi *>(instance);
    if (selector == "float" && inlet == 0) {
        x->x_f = arg.a_w.w_float;
        return;
    }
    t_method fn = method(inlet == 1 ? "ft1" : selector);
    // The pointer has to be cast back to the signature it was registered with, so the atom's type
    // must agree with the method's parameter. Of the builders here, only type() makes a symbol.
    if (arg.a_type == A_SYMBOL)
        reinterpret_cast<void (*)(void *, t_symbol *)>(fn)(x, arg.a_w.w_symbol);
    else
        reinterpret_cast<void (*)(void *, t_floatarg)>(fn)(x, arg.a_w.w_float);
}

Message ft1(t_float phase, int inlet) { return with_float(inlet, "ft1", phase); }
Message frequency(t_float hz) { return with_float(0, "float", hz); }
Message cutoff(t_float hz) { return with_float(0, "cutoff", hz); }
Message max(t_float harmonics) { return with_float(0, "max", harmonics); }
Message approximate(t_float flag) { return with_float(0, "approximate", flag); }
Message print(t_float hz) { return with_float(0, "print", hz); }
Message testsine(t_float phase) { return with_float(0, "testsine", phase); }

Message type(const char *name)
{
    Message m{0, "type", {}};
    SETSYMBOL(&m.arg, gensym(name));
    return m;
}

std::vector<t_atom> parse_atoms(const std::string &text)
{
    std::vector<t_atom> atoms;
    std::istringstream words(text);
    for (std::string w; words >> w;) {
        // Pd reads digits, signs, points and exponents as a number, never
        // words such as "inf" or "nan" that strtof would also accept.
        const bool numeric = w.find_first_not_of("0123456789+-.eE") == std::string::npos;
        char *end = nullptr;
        const float f = std::strtof(w.c_str(), &end);
        // A number must use up the whole word: in "1e" strtof stops after the 1, and in "-" it
        // converts nothing, so both become symbols.
        const bool whole = end == w.c_str() + w.size();
        atoms.push_back(numeric && whole ? host::flt(f) : host::sym(w.c_str()));
    }
    return atoms;
}

}  // namespace e2e
