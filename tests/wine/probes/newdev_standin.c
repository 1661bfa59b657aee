/* A stand-in for the system's driver-installation library "newdev.dll", for
   the Wine tests: Wine's own DiInstallDriverA accepts any file without looking
   at it. This one answers as Windows does for a missing information file
   (ERROR_FILE_NOT_FOUND) and succeeds for an existing one. Each call is
   appended to "newdev-calls.txt" in the current folder as
   "parent=<p> flags=<f> reboot=<0|1> file=<path>", so that a test sees what the
   caller passed. Placed beside a program, with Wine told to prefer it
   (WINEDLLOVERRIDES=newdev=n), it is the library that program loads. */
#include <windows.h>
#include <stdio.h>

__declspec(dllexport) BOOL WINAPI DiInstallDriverA(HWND parent, LPCSTR file, DWORD flags, PBOOL reboot) {
    FILE* calls = fopen("newdev-calls.txt", "a");
    if (calls) {
        fprintf(calls, "parent=%p flags=%lu reboot=%d file=%s\n", (void*)parent, (unsigned long)flags,
                reboot != NULL, file ? file : "(null)");
        fclose(calls);
    }
    if (!file || GetFileAttributesA(file) == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (reboot) *reboot = FALSE;
    return TRUE;
}
