// The Windows entry point. The objects built at load are constructed by the run time before
// it is called and destroyed after its last call; it has nothing of its own to do.
#if defined(_WIN32)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
