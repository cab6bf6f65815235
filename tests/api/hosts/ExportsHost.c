/* A C host of the exports, run by the api tests against the simulated Kora4 (and by the tests of
 * the 32-bit build over RS232 and CAN): it checks the answers before any open, the cancelled
 * open-device dialog, the error texts and the driver info, then opens the device on the port given
 * as its argument, reads and writes objects of 1 to 1000 bytes, sets the node id and the stack
 * settings, checks the handle numbers of further opens and closes. Built twice: linked against the
 * shared library, and loading it with dlopen (TARVEX_LIBRARY_PATH, or the library that
 * TARVEX_HOST_LIBRARY names). Prints one line per failed check; exit code 0 when all passed, 1 when
 * a check failed, 2 for a bad command line and 3 when the library did not load.
 *
 *   ExportsHost <port> [<device> <protocol stack> <interface> [<node id>]]
 *
 * The names default to "KORA4", "ZELTO SERIAL V2" and "RS232"; the device answers as node 1. A node
 * id given is set on each handle after it opened (the route "CANopen" has none before). */
#include "api/Tarvex.h"
#include "tests/api/hosts/HostChecks.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef TARVEX_LIBRARY_PATH
#include <dlfcn.h>
#define EXPORTS(X)                                                                                                     \
    X(KMX2_OpenDevice) X(KMX2_OpenDeviceDlg) X(KMX2_CloseDevice) X(KMX2_CloseAllDevices)                               \
        X(KMX2_SetProtocolStackSettings) X(KMX2_GetProtocolStackSettings) X(KMX2_SetNodeId) X(KMX2_GetDriverInfo)      \
            X(KMX2_GetErrorInfo) X(KMX2_GetObject) X(KMX2_SetObject) X(KMX2_ParameterUpload)                      \
                X(KMX2_ParameterDownload) X(KMX2_FirmwareDownload)
#define DECLARE_POINTER(name) static __typeof__(&name) p_##name;
EXPORTS(DECLARE_POINTER)
#define LOAD_POINTER(name)                                                                                             \
    if ((p_##name = (__typeof__(&name))dlsym(library, #name)) == NULL)                                                 \
    {                                                                                                                  \
        fprintf(stderr, "missing export %s\n", #name);                                                                 \
        return 0;                                                                                                      \
    }
static int LoadExports(void)
{
    const char* path = getenv("TARVEX_HOST_LIBRARY");
    void* library = dlopen(path != NULL && *path != '\0' ? path : TARVEX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL)
    {
        fprintf(stderr, "%s\n", dlerror());
        return 0;
    }
    EXPORTS(LOAD_POINTER)
    return 1;
}
#define CALL(name) p_##name
#else
static int LoadExports(void)
{
    return 1;
}
#define CALL(name) name
#endif

#define HANDLE_NOT_VALID 0x10000003u
#define NULL_POINTER 0x10000002u
#define BAD_PARAMETER 0x1000000Cu
#define DOMAIN_INDEX 0x2201 /* a 1000-byte domain the tests add to the model */

static void CheckBeforeAnyOpen(void)
{
    DWORD code = 0;
    BYTE buffer[4];
    DWORD count = 0;
    DWORD baudrate = 0;
    DWORD timeout = 0;
    CHECK(!CALL(KMX2_CloseDevice)((HANDLE)0x40001, &code) && code == HANDLE_NOT_VALID, "close: 0x%X", (unsigned)code);
    code = 0;
    CHECK(!CALL(KMX2_GetObject)((HANDLE)0x40001, 0x1000, 0, buffer, 4, &count, &code) && code == HANDLE_NOT_VALID,
          "get object: 0x%X", (unsigned)code);
    code = 0;
    CHECK(!CALL(KMX2_SetProtocolStackSettings)((HANDLE)0x40001, 115200, 500, &code) && code == HANDLE_NOT_VALID,
          "set settings: 0x%X", (unsigned)code);
    code = 0;
    CHECK(!CALL(KMX2_GetProtocolStackSettings)((HANDLE)0x40001, &baudrate, &timeout, &code) &&
              code == HANDLE_NOT_VALID,
          "get settings: 0x%X", (unsigned)code);
    code = 0;
    CHECK(!CALL(KMX2_SetNodeId)((HANDLE)0x40001, 1, &code) && code == HANDLE_NOT_VALID, "node id: 0x%X", (unsigned)code);
    code = 0;
    CHECK(!CALL(KMX2_ParameterUpload)((HANDLE)0x40001, "", "device.dcf", "", "", 0, 0, &code) &&
              code == HANDLE_NOT_VALID,
          "parameter upload: 0x%X", (unsigned)code);
    code = 0;
    CHECK(!CALL(KMX2_ParameterDownload)((HANDLE)0x40001, "device.dcf", 0, 0, &code) && code == HANDLE_NOT_VALID,
          "parameter download: 0x%X", (unsigned)code);
    code = 0;
    CHECK(!CALL(KMX2_FirmwareDownload)((HANDLE)0x40001, "firmware.pkg", 0, 0, 0, &code) && code == HANDLE_NOT_VALID,
          "firmware download: 0x%X", (unsigned)code);
    code = 0xFFFFFFFFu;
    CHECK(CALL(KMX2_CloseAllDevices)(&code), "close all before any open");
    CHECK(CALL(KMX2_CloseAllDevices)(NULL), "close all without an error code");
}

/* The headless UI host (the tests choose it) cancels the open-device dialog: no handle, error code 0. */
static void CheckOpenDeviceDlg(void)
{
    DWORD code = 0xABCDu;
    CHECK(CALL(KMX2_OpenDeviceDlg)(&code) == 0 && code == 0, "cancelled dialog: 0x%X", (unsigned)code);
    CHECK(CALL(KMX2_OpenDeviceDlg)(NULL) == 0, "cancelled dialog without an error code");
}

static void CheckTexts(void)
{
    char text[64];
    memset(text, 'x', sizeof(text));
    CHECK(CALL(KMX2_GetErrorInfo)(0, HANDLE_NOT_VALID, text, 17) && strcmp(text, "Handle not valid") == 0,
          "17 bytes: %.20s", text);
    memset(text, 'x', sizeof(text));
    CHECK(!CALL(KMX2_GetErrorInfo)(0, HANDLE_NOT_VALID, text, 16) && text[0] == 'x', "16 bytes copy nothing");
    CHECK(!CALL(KMX2_GetErrorInfo)(0, 0x7654321u, text, sizeof(text)) && strcmp(text, "Unknown Error") == 0,
          "unknown code: %.20s", text);
    CHECK(!CALL(KMX2_GetErrorInfo)(0, HANDLE_NOT_VALID, NULL, 64), "null buffer");

    char name[128];
    char version[64];
    DWORD code = 0;
    CHECK(CALL(KMX2_GetDriverInfo)(name, sizeof(name), version, sizeof(version), &code) && code == 0,
          "driver info: 0x%X", (unsigned)code);
    const size_t nameLength = strlen(name);
    /* The 64-bit library is "Tarvex64", the 32-bit one "Tarvex". */
    CHECK(strcmp(name, sizeof(void*) == 8 ? "Tarvex64" : "Tarvex") == 0 && strlen(version) > 0,
          "driver info texts '%s' '%s'", name, version);

    char exact[128];
    char version2[64];
    memset(exact, 'y', sizeof(exact));
    memset(version2, 0, sizeof(version2));
    code = 0;
    CHECK(!CALL(KMX2_GetDriverInfo)(exact, (WORD)nameLength, version2, sizeof(version2), &code) &&
              code == BAD_PARAMETER && exact[0] == 'y' && strcmp(version2, version) == 0,
          "exact name buffer: 0x%X '%s'", (unsigned)code, version2);
    code = 0;
    CHECK(!CALL(KMX2_GetDriverInfo)(NULL, 10, version2, sizeof(version2), &code) && code == NULL_POINTER,
          "null name buffer: 0x%X", (unsigned)code);
}

static void CheckObjects(HANDLE handle)
{
    DWORD code = 0;
    BYTE buffer[1000];
    BYTE pattern[1000];
    DWORD count = 0;

    memset(buffer, 0xEE, sizeof(buffer));
    CHECK(CALL(KMX2_GetObject)(handle, 0x1000, 0, buffer, 8, &count, &code) && count == 4, "8-byte read of 0x1000");
    CHECK(buffer[4] == 0 && buffer[5] == 0 && buffer[6] == 0 && buffer[7] == 0 && buffer[8] == 0xEE,
          "the rest of the asked bytes is zero");

    static const DWORD sizes[] = {1, 2, 3, 4, 5, 7, 8, 255, 256, 511, 999, 1000};
    for (size_t s = 0; s < sizeof(sizes) / sizeof(sizes[0]); ++s)
    {
        const DWORD size = sizes[s];
        for (DWORD i = 0; i < size; ++i)
        {
            pattern[i] = (BYTE)(i * 7 + size);
        }
        DWORD written = 0;
        code = 0;
        CHECK(CALL(KMX2_SetObject)(handle, DOMAIN_INDEX, 0, pattern, size, &written, &code) && written == size,
              "write %u bytes: 0x%X, %u written", (unsigned)size, (unsigned)code, (unsigned)written);
        memset(buffer, 0, sizeof(buffer));
        count = 0;
        CHECK(CALL(KMX2_GetObject)(handle, DOMAIN_INDEX, 0, buffer, size, &count, &code) && count == size &&
                  memcmp(buffer, pattern, size) == 0,
              "read back %u bytes: 0x%X, %u read", (unsigned)size, (unsigned)code, (unsigned)count);
    }

    DWORD written = 0;
    code = 0;
    CHECK(!CALL(KMX2_SetObject)(handle, DOMAIN_INDEX, 0, NULL, 4, &written, &code) && code != 0,
          "a null data pointer with a count is refused: 0x%X", (unsigned)code);
}

static void CheckSettings(HANDLE handle)
{
    DWORD code = 0xFFFFFFFFu;
    DWORD rate = 0;
    DWORD baudrate = 0;
    DWORD timeout = 0;
    BYTE buffer[4];
    DWORD count = 0;
    /* The route's own rate, with a time-out of 750 ms. */
    CHECK(CALL(KMX2_GetProtocolStackSettings)(handle, &rate, &timeout, &code) && rate != 0, "the rate: 0x%X",
          (unsigned)code);
    CHECK(CALL(KMX2_SetProtocolStackSettings)(handle, rate, 750, &code) && code == 0, "set settings: 0x%X",
          (unsigned)code);
    code = 0xFFFFFFFFu;
    CHECK(CALL(KMX2_GetProtocolStackSettings)(handle, &baudrate, &timeout, &code) && code == 0 && baudrate == rate &&
              timeout == 750,
          "get settings: 0x%X %u %u", (unsigned)code, (unsigned)baudrate, (unsigned)timeout);
    /* A time-out of 0 is refused and the one set stays. */
    CHECK(!CALL(KMX2_SetProtocolStackSettings)(handle, rate, 0, &code) && code == 0x1000000Cu,
          "time-out 0: 0x%X", (unsigned)code);
    CHECK(CALL(KMX2_GetProtocolStackSettings)(handle, &baudrate, &timeout, &code) && timeout == 750,
          "time-out after 0: %u", (unsigned)timeout);

    /* Node 0x7F does not answer; 0x101 is refused, not cut to node 1, and node 0x7F stays. */
    code = 0;
    CHECK(CALL(KMX2_SetNodeId)(handle, 0x7F, &code), "node id 0x7F: 0x%X", (unsigned)code);
    CHECK(!CALL(KMX2_GetObject)(handle, 0x1000, 0, buffer, 4, &count, &code), "node 0x7F does not answer");
    CHECK(!CALL(KMX2_SetNodeId)(handle, 0x101, &code) && code == 0x1000000Cu, "node id 0x101: 0x%X", (unsigned)code);
    CHECK(!CALL(KMX2_GetObject)(handle, 0x1000, 0, buffer, 4, &count, &code), "node 0x7F still does not answer");
    CHECK(CALL(KMX2_SetNodeId)(handle, 1, &code), "node id 1: 0x%X", (unsigned)code);
    CHECK(CALL(KMX2_GetObject)(handle, 0x1000, 0, buffer, 4, &count, &code), "node 1 answers: 0x%X", (unsigned)code);
}

/* Handles are numbered alike in the 32-bit and the 64-bit library: a second open of the device is
 * the next entry, 0x40002, and a closed entry is taken again first. A value beyond 32 bits, which
 * only a 64-bit host can pass, names no handle, not even with the low bits of an open one. */
static const char* g_nodeId = NULL;

/* Opens the device by the names and sets the node id given, if any. */
static HANDLE Open(char** names, DWORD* code)
{
    HANDLE handle = CALL(KMX2_OpenDevice)(names[1], names[2], names[3], names[0], code);
    if (handle != 0 && g_nodeId != NULL)
    {
        DWORD nodeCode = 0;
        CHECK(CALL(KMX2_SetNodeId)(handle, (DWORD)strtoul(g_nodeId, NULL, 0), &nodeCode), "node id %s: 0x%X", g_nodeId,
              (unsigned)nodeCode);
    }
    return handle;
}

static void CheckHandleNumbers(char** names)
{
    DWORD code = 0;
    BYTE buffer[4];
    DWORD count = 0;
    HANDLE second = Open(names, &code);
    CHECK(second == (HANDLE)0x40002, "second open: %p 0x%X", second, (unsigned)code);
    CHECK(CALL(KMX2_CloseDevice)((HANDLE)0x40001, &code), "close the first: 0x%X", (unsigned)code);
    HANDLE third = Open(names, &code);
    CHECK(third == (HANDLE)0x40001, "open after the close: %p 0x%X", third, (unsigned)code);
    CHECK(CALL(KMX2_GetObject)(third, 0x1000, 0, buffer, 4, &count, &code), "read on the new handle: 0x%X",
          (unsigned)code);
#if UINTPTR_MAX > 0xFFFFFFFFu
    code = 0;
    CHECK(!CALL(KMX2_GetObject)((HANDLE)(uintptr_t)0x100040001u, 0x1000, 0, buffer, 4, &count, &code) &&
              code == HANDLE_NOT_VALID,
          "a handle beyond 32 bits: 0x%X", (unsigned)code);
#endif
    CHECK(CALL(KMX2_CloseAllDevices)(&code), "close all: 0x%X", (unsigned)code);
    code = 0;
    CHECK(!CALL(KMX2_GetObject)(second, 0x1000, 0, buffer, 4, &count, &code) && code == HANDLE_NOT_VALID,
          "the closed handle: 0x%X", (unsigned)code);
}

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 5 && argc != 6)
    {
        fprintf(stderr, "usage: %s <port> [<device> <protocol stack> <interface> [<node id>]]\n", argv[0]);
        return 2;
    }
    g_nodeId = argc == 6 ? argv[5] : NULL;
    if (!LoadExports())
    {
        return 3;
    }
    char* names[] = {argv[1], argc >= 5 ? argv[2] : "KORA4", argc >= 5 ? argv[3] : "ZELTO SERIAL V2",
                     argc >= 5 ? argv[4] : "RS232"};
    CheckBeforeAnyOpen();
    CheckOpenDeviceDlg();
    CheckTexts();

    DWORD code = 0xABCDu;
    HANDLE handle = Open(names, &code);
    CHECK(handle == (HANDLE)0x40001 && code == 0xABCDu, "open: %p 0x%X", handle, (unsigned)code);
    if (handle != 0)
    {
        /* Segmented transfers on a loaded machine, or in a 32-bit host under an emulator, may take
         * longer than the default time-out for one segment. */
        DWORD rate = 0;
        CHECK(CALL(KMX2_GetProtocolStackSettings)(handle, &rate, NULL, &code) &&
                  CALL(KMX2_SetProtocolStackSettings)(handle, rate, 5000, &code),
              "a time-out of 5 s: 0x%X", (unsigned)code);
        CheckObjects(handle);
        CheckSettings(handle);
        /* The library's parameter exports know the Brel and Prax2 families only. */
        code = 0;
        CHECK(!CALL(KMX2_ParameterUpload)(handle, NULL, "kora4.dcf", NULL, NULL, 0, 0, &code) && code == 0x10000001u,
              "parameter upload of a Kora4: 0x%X", (unsigned)code);
        CheckHandleNumbers(names);
    }
    code = 0;
    CHECK(CALL(KMX2_OpenDevice)("NO SUCH DEVICE", names[2], names[3], names[0], &code) == 0 && code != 0,
          "a bad device name: 0x%X", (unsigned)code);
    printf("%d failed\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
