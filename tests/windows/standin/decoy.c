/* A pd.dll that is not Pd64's library and has no multichannel functions:
 * loaded beside the stand-in pd64.dll, so that an object looking in pd.dll
 * finds it and nothing in it. */
__declspec(dllexport) int decoy(void) { return 0; }
