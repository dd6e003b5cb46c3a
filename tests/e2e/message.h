// A message to one ondavi~ instance, in the two forms the end-to-end tests
// need: the text of a Pd message box, and the same call made on an instance
// in this process through the methods the class registered.
#pragma once

#include <m_pd.h>

#include <string>
#include <vector>

namespace e2e {

struct Message {
    int inlet = 0;         // 0: left inlet, 1: middle (phase) inlet
    std::string selector;  // "type", "cutoff", ...; "float" for a bare float
    t_atom arg{};

    // The message box text, as Pd will parse it back into the same atoms.
    std::string text() const;
    // Delivers it as Pd would: a float into the middle inlet arrives as "ft1",
    // a float into the left inlet sets the inlet's scalar x_f, anything else
    // goes to the method registered for its selector.
    void deliver(void *instance) const;
};

Message ft1(t_float phase, int inlet = 1);  // a float into the middle inlet, or "ft1" to the left
Message frequency(t_float hz);              // a float into the left inlet
Message type(const char *name);
Message cutoff(t_float hz);
Message max(t_float harmonics);
Message approximate(t_float flag);
Message print(t_float hz);
Message testsine(t_float phase);

// A float as the shortest text that reads back as the same float.
std::string float_text(t_float f);
// Creation arguments typed after the class name, as Pd's parser reads them:
// a word that is a number literal becomes a float, any other a symbol.
std::vector<t_atom> parse_atoms(const std::string &text);

}  // namespace e2e
