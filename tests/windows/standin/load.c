/* Loads pd.dll (the decoy), pd64.dll (the stand-in) and the Pd64 object
 * from the folder given, runs the object's setup, and prints what the
 * stand-in recorded:
 *   load.exe FOLDER OBJECT.dll */
#include <stdio.h>
#include <windows.h>

static HMODULE load(const char *folder, const char *name)
{
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%s\\%s", folder, name);
    HMODULE module = LoadLibraryA(path);
    if (!module)
        printf("cannot load %s (error %lu)\n", path, GetLastError());
    return module;
}

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    HMODULE pd64, object;
    if (!load(argv[1], "pd.dll") || !(pd64 = load(argv[1], "pd64.dll")) || !(object = load(argv[1], argv[2])))
        return 1;
    void (*setup)(void) = (void (*)(void))GetProcAddress(object, "ondavi_tilde_setup");
    void (*report)(void) = (void (*)(void))GetProcAddress(pd64, "standin_report");
    if (!setup || !report)
        return 1;
    setup();
    report();
    return 0;
}
