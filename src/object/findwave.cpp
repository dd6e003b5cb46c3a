// The catalogue's name lookup for a host symbol.
#include "object/ondavi.h"

const t_ondavi_wave *ondavi_findwave(const t_symbol *name)
{
    if (!name)
        return nullptr;
    return ondavi_findwavename(name->s_name);
}
