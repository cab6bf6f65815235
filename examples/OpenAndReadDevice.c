/* A small host of the C interface: opens a device by its four names, prints the library's name and
 * version and the device's identity (objects 0x1000 and 0x1018), writes an object and reads it back,
 * and closes the device. Every failure is printed with its error text.
 *
 *   OpenAndReadDevice <port> [<device> <protocol stack> <interface> [<node id>]]
 *
 * The names default to "KORA4", "ZELTO SERIAL V2" and "RS232". On "CANopen" the node id is needed:
 * the handle has none until it is set.
 */
#include "Tarvex.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void PrintError(const char* what, DWORD errorCode)
{
    char text[256];
    if (!KMX2_GetErrorInfo(0, errorCode, text, sizeof(text)))
    {
        snprintf(text, sizeof(text), "Unknown Error");
    }
    fprintf(stderr, "%s failed: 0x%08X %s\n", what, (unsigned)errorCode, text);
}

static int ReadUInt32(HANDLE handle, WORD index, BYTE subIndex, DWORD* value)
{
    DWORD bytesRead = 0;
    DWORD errorCode = 0;
    if (!KMX2_GetObject(handle, index, subIndex, value, sizeof(*value), &bytesRead, &errorCode))
    {
        char what[64];
        snprintf(what, sizeof(what), "Reading object 0x%04X sub %u", (unsigned)index, (unsigned)subIndex);
        PrintError(what, errorCode);
        return 0;
    }
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 5 && argc != 6)
    {
        fprintf(stderr, "usage: %s <port> [<device> <protocol stack> <interface> [<node id>]]\n", argv[0]);
        return 2;
    }
    char* port = argv[1];
    char* device = argc >= 5 ? argv[2] : "KORA4";
    char* stack = argc >= 5 ? argv[3] : "ZELTO SERIAL V2";
    char* interfaceName = argc >= 5 ? argv[4] : "RS232";

    char name[128];
    char version[64];
    DWORD errorCode = 0;
    if (KMX2_GetDriverInfo(name, sizeof(name), version, sizeof(version), &errorCode))
    {
        printf("Library: %s %s\n", name, version);
    }
    else
    {
        PrintError("KMX2_GetDriverInfo", errorCode);
    }

    HANDLE handle = KMX2_OpenDevice(device, stack, interfaceName, port, &errorCode);
    if (handle == 0)
    {
        PrintError("KMX2_OpenDevice", errorCode);
        return 1;
    }
    printf("Opened %s / %s / %s / %s\n", device, stack, interfaceName, port);
    if (argc == 6 && !KMX2_SetNodeId(handle, (DWORD)strtoul(argv[5], NULL, 0), &errorCode))
    {
        PrintError("KMX2_SetNodeId", errorCode);
        KMX2_CloseDevice(handle, &errorCode);
        return 1;
    }

    int ok = 1;
    DWORD deviceType = 0;
    ok = ReadUInt32(handle, 0x1000, 0, &deviceType) && ok;
    printf("Device type:     0x%08X\n", (unsigned)deviceType);
    static const char* const identityNames[] = {"Vendor id", "Product code", "Revision number", "Serial number"};
    for (BYTE sub = 1; sub <= 4; ++sub)
    {
        DWORD value = 0;
        ok = ReadUInt32(handle, 0x1018, sub, &value) && ok;
        printf("%-16s 0x%08X\n", identityNames[sub - 1], (unsigned)value);
    }

    /* Profile velocity: written, read back and put back as it was. */
    DWORD old = 0;
    DWORD written = 1234;
    DWORD readBack = 0;
    DWORD bytesWritten = 0;
    if (ReadUInt32(handle, 0x6081, 0, &old))
    {
        if (KMX2_SetObject(handle, 0x6081, 0, &written, sizeof(written), &bytesWritten, &errorCode))
        {
            ok = ReadUInt32(handle, 0x6081, 0, &readBack) && ok;
            printf("Profile velocity written %u, read back %u\n", (unsigned)written, (unsigned)readBack);
            ok = ok && readBack == written;
            KMX2_SetObject(handle, 0x6081, 0, &old, sizeof(old), &bytesWritten, &errorCode);
        }
        else
        {
            PrintError("Writing object 0x6081", errorCode);
            ok = 0;
        }
    }
    else
    {
        ok = 0;
    }

    if (!KMX2_CloseDevice(handle, &errorCode))
    {
        PrintError("KMX2_CloseDevice", errorCode);
        ok = 0;
    }
    printf("%s\n", ok ? "Done." : "Done, with errors.");
    return ok ? 0 : 1;
}
