/* A C host of the wrong uses that the api tests put in one table: it makes one call with an
 * argument a caller gets wrong and prints "result <BOOL> 0x<error code>" (for an open, BOOL is
 * whether a handle came); the log lines go where the settings store's log configuration sends
 * them. Exit code 0 when the call succeeded, 1 when it failed, 2 for a bad command line or a device
 * that did not open.
 *     WrongUseHost open <device> <protocol stack> <interface> <port>
 *     WrongUseHost get-null <device> <protocol stack> <interface> <port>
 *     WrongUseHost set-null <device> <protocol stack> <interface> <port>
 *     WrongUseHost dialog
 * get-null and set-null open the device, then read or write 4 bytes of object 0x1000 without a
 * buffer. The error code starts at 0xABCD, so that a call that writes none leaves that. */
#include "api/Tarvex.h"

#include <stdio.h>
#include <string.h>

static int Usage(const char* program)
{
    fprintf(stderr,
            "usage: %s open|get-null|set-null <device> <protocol stack> <interface> <port>\n"
            "       %s dialog\n",
            program, program);
    return 2;
}

int main(int argc, char** argv)
{
    const int dialog = argc == 2 && strcmp(argv[1], "dialog") == 0;
    if (!dialog && argc != 6)
    {
        return Usage(argv[0]);
    }
    DWORD code = 0xABCDu;
    BOOL result = 0;
    if (dialog)
    {
        result = KMX2_OpenDeviceDlg(&code) != 0;
    }
    else if (strcmp(argv[1], "open") == 0)
    {
        result = KMX2_OpenDevice(argv[2], argv[3], argv[4], argv[5], &code) != 0;
    }
    else if (strcmp(argv[1], "get-null") == 0 || strcmp(argv[1], "set-null") == 0)
    {
        HANDLE handle = KMX2_OpenDevice(argv[2], argv[3], argv[4], argv[5], &code);
        if (handle == 0)
        {
            fprintf(stderr, "open %s on %s: 0x%X\n", argv[2], argv[5], (unsigned)code);
            return 2;
        }
        DWORD count = 0xABCDu;
        code = 0xABCDu;
        result = argv[1][0] == 'g' ? KMX2_GetObject(handle, 0x1000, 0, NULL, 4, &count, &code)
                                   : KMX2_SetObject(handle, 0x1000, 0, NULL, 4, &count, &code);
    }
    else
    {
        return Usage(argv[0]);
    }
    printf("result %d 0x%X\n", (int)result, (unsigned)code);
    fflush(stdout);
    KMX2_CloseAllDevices(NULL);
    return result ? 0 : 1;
}
