/* A stand-in for Pd64's library, pd64.dll, for tests/windows/pd64_multichannel.sh:
 * it exports the functions and data the object takes from Pd64, as a Pd64
 * 0.55 with multichannel signals would (signal_setmultiout among them), and
 * records what the object's setup does with them: the flags of its class and
 * the selectors of its methods, which standin_report prints. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

typedef struct symbol {
    const char *s_name;
    void *s_thing;
    struct symbol *s_next;
} t_symbol;

#define EXPORT __declspec(dllexport)

EXPORT t_symbol s_float = {"float", 0, 0};
EXPORT t_symbol s_signal = {"signal", 0, 0};

static t_symbol symbols[64];
static char names[64][40];
static int symbol_count;
static int class_flags = -1;
static char methods[512];
static char class_storage[4096];

EXPORT void sys_getversion(int *major, int *minor, int *bugfix)
{
    *major = 0;
    *minor = 55;
    *bugfix = 0;
}

EXPORT t_symbol *gensym(const char *name)
{
    for (int i = 0; i < symbol_count; i++)
        if (!strcmp(symbols[i].s_name, name))
            return &symbols[i];
    if (symbol_count == 64)
        return &symbols[63];
    snprintf(names[symbol_count], sizeof names[0], "%s", name);
    symbols[symbol_count].s_name = names[symbol_count];
    return &symbols[symbol_count++];
}

EXPORT void *class_new64(t_symbol *name, void *make, void *free_fn, size_t size, int flags, int arg, ...)
{
    (void)name, (void)make, (void)free_fn, (void)size, (void)arg;
    class_flags = flags;
    return class_storage;
}

EXPORT void class_addmethod(void *c, void *fn, t_symbol *selector, int arg, ...)
{
    (void)c, (void)fn, (void)arg;
    strncat(methods, " ", sizeof methods - strlen(methods) - 1);
    strncat(methods, selector->s_name, sizeof methods - strlen(methods) - 1);
}

EXPORT void post(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    printf("\n");
}

EXPORT void signal_setmultiout(void **signal, int channels) { (void)signal, (void)channels; }

/* Never called by a setup: present so that the object's imports resolve. */
EXPORT void *atom_getfloat(void) { return 0; }
EXPORT void *atom_getsymbol(void) { return 0; }
EXPORT void class_domainsignalin(void) {}
EXPORT void dsp_add(void) {}
EXPORT void dsp_add_zero(void) {}
EXPORT void freebytes(void) {}
EXPORT void *getbytes(void) { return 0; }
EXPORT void *inlet_new(void) { return 0; }
EXPORT void *outlet_new(void) { return 0; }
EXPORT void pd_error(void) {}
EXPORT void *pd_new(void) { return 0; }

EXPORT void standin_report(void)
{
    printf("class flags %d\nmethods%s\n", class_flags, methods);
}
