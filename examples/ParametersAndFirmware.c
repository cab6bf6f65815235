/* A host of the C interface that goes once through a device's life on the bench: it opens a Brel
 * or Prax2 device and gives the handle the device's node id, shows its protocol stack settings and
 * identity, writes an object and reads it back, uploads the device's parameters into a parameter
 * file, changes the object, downloads the file back (which puts the uploaded value back and stores
 * it in the device), downloads the firmware package into the device and checks that its program
 * runs again. The progress of the three jobs shows in the library's dialogs (TARVEX_UI chooses
 * how). Every failure is printed with its error text.
 *
 *   ParametersAndFirmware <device> <protocol stack> <interface> <port> <node id> <firmware package> <parameter file>
 *
 * For example BREL CANopen "IXXAT_USB-to-CAN V2 0" CAN0 5 firmware.pkg parameters.dcf: the firmware
 * download goes over "CANopen", or over "ZELTO SERIAL V2" on "USB".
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

static int ReadObject(HANDLE handle, WORD index, BYTE subIndex, void* data, DWORD size, DWORD* bytesRead)
{
    DWORD errorCode = 0;
    if (!KMX2_GetObject(handle, index, subIndex, data, size, bytesRead, &errorCode))
    {
        char what[64];
        snprintf(what, sizeof(what), "Reading object 0x%04X sub %u", (unsigned)index, (unsigned)subIndex);
        PrintError(what, errorCode);
        return 0;
    }
    return 1;
}

static int ReadUInt32(HANDLE handle, WORD index, BYTE subIndex, DWORD* value)
{
    DWORD bytesRead = 0;
    *value = 0;
    return ReadObject(handle, index, subIndex, value, sizeof(*value), &bytesRead);
}

static int WriteUInt32(HANDLE handle, WORD index, BYTE subIndex, DWORD value)
{
    DWORD bytesWritten = 0;
    DWORD errorCode = 0;
    if (!KMX2_SetObject(handle, index, subIndex, &value, sizeof(value), &bytesWritten, &errorCode))
    {
        char what[64];
        snprintf(what, sizeof(what), "Writing object 0x%04X sub %u", (unsigned)index, (unsigned)subIndex);
        PrintError(what, errorCode);
        return 0;
    }
    return 1;
}

/* Profile velocity, the object the host changes. */
enum
{
    kVelocityIndex = 0x6081,
    kUploadedVelocity = 1500,
    kChangedVelocity = 999
};

/* The device answers its device type: the first requests may go unanswered while the device, or
 * the host's link to the bus, comes up. */
static int WaitForDevice(HANDLE handle)
{
    DWORD deviceType = 0;
    DWORD bytesRead = 0;
    DWORD errorCode = 0;
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        if (KMX2_GetObject(handle, 0x1000, 0, &deviceType, sizeof(deviceType), &bytesRead, &errorCode))
        {
            printf("Device type:      0x%08X\n", (unsigned)deviceType);
            return 1;
        }
    }
    PrintError("Reading the device type", errorCode);
    return 0;
}

static int ShowDevice(HANDLE handle)
{
    DWORD baudrate = 0;
    DWORD timeout = 0;
    DWORD errorCode = 0;
    if (!KMX2_GetProtocolStackSettings(handle, &baudrate, &timeout, &errorCode))
    {
        PrintError("KMX2_GetProtocolStackSettings", errorCode);
        return 0;
    }
    printf("Protocol stack settings: %u bit/s, time-out %u ms\n", (unsigned)baudrate, (unsigned)timeout);
    char name[64];
    DWORD bytesRead = 0;
    memset(name, 0, sizeof(name));
    if (!ReadObject(handle, 0x1008, 0, name, sizeof(name) - 1, &bytesRead))
    {
        return 0;
    }
    printf("Device name:      %s\n", name);
    static const char* const identityNames[] = {"Vendor id", "Product code", "Revision number", "Serial number"};
    int ok = 1;
    for (BYTE sub = 1; sub <= 4; ++sub)
    {
        DWORD value = 0;
        ok = ReadUInt32(handle, 0x1018, sub, &value) && ok;
        printf("%-17s 0x%08X\n", identityNames[sub - 1], (unsigned)value);
    }
    return ok;
}

static int WriteAndReadBack(HANDLE handle, DWORD value)
{
    DWORD readBack = 0;
    if (!WriteUInt32(handle, kVelocityIndex, 0, value) || !ReadUInt32(handle, kVelocityIndex, 0, &readBack))
    {
        return 0;
    }
    printf("Profile velocity written %u, read back %u\n", (unsigned)value, (unsigned)readBack);
    return readBack == value;
}

static int UploadAndDownload(HANDLE handle, char* package, char* parameterFile)
{
    char author[] = "Demo host";
    char description[] = "Parameters of the simulated device";
    DWORD errorCode = 0;
    printf("\nUploading the parameters into %s\n", parameterFile);
    if (!KMX2_ParameterUpload(handle, package, parameterFile, author, description, 1, 0, &errorCode))
    {
        PrintError("KMX2_ParameterUpload", errorCode);
        return 0;
    }
    printf("Uploaded.\n");
    if (!WriteAndReadBack(handle, kChangedVelocity))
    {
        return 0;
    }
    printf("\nDownloading %s back into the device\n", parameterFile);
    if (!KMX2_ParameterDownload(handle, parameterFile, 1, 0, &errorCode))
    {
        PrintError("KMX2_ParameterDownload", errorCode);
        return 0;
    }
    DWORD velocity = 0;
    if (!ReadUInt32(handle, kVelocityIndex, 0, &velocity))
    {
        return 0;
    }
    printf("Downloaded. Profile velocity is %u again\n", (unsigned)velocity);
    return velocity == kUploadedVelocity;
}

static int DownloadFirmware(HANDLE handle, char* package)
{
    DWORD errorCode = 0;
    printf("\nDownloading the firmware of %s\n", package);
    if (!KMX2_FirmwareDownload(handle, package, 1, 1, 0, &errorCode))
    {
        PrintError("KMX2_FirmwareDownload", errorCode);
        return 0;
    }
    /* The program control reads 1 while the new program runs. */
    BYTE status = 0;
    DWORD bytesRead = 0;
    if (!ReadObject(handle, 0x1F51, 1, &status, 1, &bytesRead))
    {
        return 0;
    }
    printf("Downloaded. The device's program %s\n", status == 1 ? "runs" : "does not run");
    return status == 1;
}

int main(int argc, char** argv)
{
    if (argc != 8)
    {
        fprintf(stderr,
                "usage: %s <device> <protocol stack> <interface> <port> <node id> <firmware package> <parameter file>\n",
                argv[0]);
        return 2;
    }
    char* device = argv[1];
    char* stack = argv[2];
    char* interfaceName = argv[3];
    char* port = argv[4];
    DWORD nodeId = (DWORD)strtoul(argv[5], NULL, 0);
    char* package = argv[6];
    char* parameterFile = argv[7];
    /* Each line as it is printed, also into a pipe. */
    setvbuf(stdout, NULL, _IOLBF, 0);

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

    /* The node id that the requests address. The handle has none until it is set here: CANopen
     * requests need it, and the firmware download reads it from the handle (0x10000017 without). */
    int ok = KMX2_SetNodeId(handle, nodeId, &errorCode);
    if (!ok)
    {
        PrintError("KMX2_SetNodeId", errorCode);
    }
    ok = ok && WaitForDevice(handle) && ShowDevice(handle);
    ok = ok && WriteAndReadBack(handle, kUploadedVelocity);
    ok = ok && UploadAndDownload(handle, package, parameterFile);
    ok = ok && DownloadFirmware(handle, package);

    if (!KMX2_CloseAllDevices(&errorCode))
    {
        PrintError("KMX2_CloseAllDevices", errorCode);
        ok = 0;
    }
    printf("%s\n", ok ? "Done." : "Done, with errors.");
    return ok ? 0 : 1;
}
