/* A C host of the open-device dialog, run by the api tests with the scripted UI host against the
 * simulated Kora4 on the port given as its argument. The script chooses the device on that port
 * with its rate and time-out in the first dialog and cancels the second. The host checks the
 * handle of the first (its settings and an object read) and the answer of the second, then closes.
 * Prints one line per failed check; exit code 0 when all passed. */
#include "api/Tarvex.h"
#include "tests/api/hosts/HostChecks.h"

#include <stdio.h>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <port>\n", argv[0]);
        return 2;
    }
    DWORD code = 0xABCDu;
    HANDLE handle = KMX2_OpenDeviceDlg(&code);
    CHECK(handle != 0 && code == 0xABCDu, "open: %p 0x%X", handle, (unsigned)code);
    if (handle != 0)
    {
        DWORD baudrate = 0;
        DWORD timeout = 0;
        code = 0xABCDu;
        CHECK(KMX2_GetProtocolStackSettings(handle, &baudrate, &timeout, &code) && code == 0 && baudrate == 115200 &&
                  timeout == 250,
              "settings: 0x%X %u %u", (unsigned)code, (unsigned)baudrate, (unsigned)timeout);
        BYTE deviceType[4] = {0};
        DWORD count = 0;
        CHECK(KMX2_GetObject(handle, 0x1000, 0, deviceType, 4, &count, &code) && count == 4 && deviceType[0] == 0x92,
              "device type: 0x%X", (unsigned)code);
    }

    /* The second dialog is cancelled: no handle and error code 0. */
    code = 0xABCDu;
    CHECK(KMX2_OpenDeviceDlg(&code) == 0 && code == 0, "cancelled: 0x%X", (unsigned)code);

    CHECK(KMX2_CloseAllDevices(&code), "close: 0x%X", (unsigned)code);
    printf("%d failed\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
