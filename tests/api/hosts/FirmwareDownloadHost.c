/* A C host of the firmware export, run by the api tests against the simulator: it opens the device
 * on the stack, interface and port, sets the node id it is given (the handle has none before), waits
 * until the device answers a read of 0x1000 (a bounded number of tries: a new client of the
 * simulated CAN bus is heard from the hub's next round on), runs one KMX2_FirmwareDownload and closes the device again.
 * It prints the line "result <BOOL> 0x<error code>", before it and after it the device's identity
 * as "identity <before|after> <product code> <revision number> <program control>" (0x1018 sub 2 and
 * 3, 0x1F51 sub 1; "-" for an object that gave no answer), and exits with 0 when the export returned
 * TRUE, 1 when it returned FALSE and 2 for a bad command line or a device that did not open.
 *     FirmwareDownloadHost <device> <stack> <interface> <port> <node id> <package> <dialog> <history>
 *                          <messages>
 * The error code starts at 0xABCD, so that an export that writes none leaves that. The library is
 * linked in whole, so that the host can run its long waits on a clock whose sleeps take no real
 * time (HostClock.cc), as the in-process tests do. */
#include "api/Tarvex.h"
#include "tests/api/hosts/HostClock.h"

#include <stdio.h>
#include <stdlib.h>

#define ANSWER_TRIES 10

/* Prints the object as a number, or "-" when the device gave no answer. */
static void PrintObject(HANDLE handle, WORD index, BYTE subIndex, DWORD size)
{
    BYTE bytes[4] = {0};
    DWORD read = 0;
    DWORD code = 0;
    if (!KMX2_GetObject(handle, index, subIndex, bytes, size, &read, &code) || read != size)
    {
        printf(" -");
        return;
    }
    DWORD value = 0;
    for (DWORD i = size; i > 0; --i)
    {
        value = value << 8 | bytes[i - 1];
    }
    printf(" 0x%0*X", (int)(2 * size), (unsigned)value);
}

static void PrintIdentity(HANDLE handle, const char* when)
{
    printf("identity %s", when);
    PrintObject(handle, 0x1018, 2, 4);
    PrintObject(handle, 0x1018, 3, 4);
    PrintObject(handle, 0x1F51, 1, 1);
    printf("\n");
    fflush(stdout);
}

int main(int argc, char** argv)
{
    if (argc != 10)
    {
        fprintf(stderr,
                "usage: %s <device> <stack> <interface> <port> <node id> <package> <dialog> <history> <messages>\n",
                argv[0]);
        return 2;
    }
    UseSleepSkippingClock();
    DWORD code = 0;
    HANDLE handle = KMX2_OpenDevice(argv[1], argv[2], argv[3], argv[4], &code);
    if (handle == 0)
    {
        fprintf(stderr, "open %s on %s %s %s: 0x%X\n", argv[1], argv[2], argv[3], argv[4], (unsigned)code);
        return 2;
    }
    if (!KMX2_SetNodeId(handle, (DWORD)strtoul(argv[5], NULL, 0), &code))
    {
        fprintf(stderr, "node id %s: 0x%X\n", argv[5], (unsigned)code);
        return 2;
    }
    BYTE deviceType[4];
    DWORD read = 0;
    for (int attempt = 0;
         attempt < ANSWER_TRIES && !KMX2_GetObject(handle, 0x1000, 0, deviceType, sizeof(deviceType), &read, &code);
         ++attempt)
    {
    }
    PrintIdentity(handle, "before");
    code = 0xABCDu;
    const BOOL result = KMX2_FirmwareDownload(handle, argv[6], atoi(argv[7]), atoi(argv[8]), (DWORD)atoi(argv[9]),
                                              &code);
    printf("result %d 0x%X\n", (int)result, (unsigned)code);
    fflush(stdout);
    PrintIdentity(handle, "after");
    DWORD closeCode = 0;
    KMX2_CloseDevice(handle, &closeCode);
    return result ? 0 : 1;
}
