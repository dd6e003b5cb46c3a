// The creation flags, one row each: the word and the option it turns on.
#include "object/flags.h"

#include <cstring>

namespace {

struct t_ondavi_flagword {
    const char *word;
    bool t_ondavi_flags::*option;
};

constexpr t_ondavi_flagword ondavi_flagwords[] = {
    {"-fine", &t_ondavi_flags::fine},
    {"-sync", &t_ondavi_flags::sync},
    {"-pm", &t_ondavi_flags::pm},
};

// The option an atom names, or null when it is no known flag.
bool t_ondavi_flags::*option_of(const t_atom &a)
{
    if (a.a_type != A_SYMBOL)
        return nullptr;
    for (const t_ondavi_flagword &f : ondavi_flagwords)
        if (std::strcmp(a.a_w.w_symbol->s_name, f.word) == 0)
            return f.option;
    return nullptr;
}

}  // namespace

int ondavi_takeflags(int argc, const t_atom *argv, t_ondavi_flags &flags)
{
    int taken = 0;
    while (taken < argc) {
        bool t_ondavi_flags::*option = option_of(argv[taken]);
        if (!option)
            break;
        flags.*option = true;
        ++taken;
    }
    return taken;
}
