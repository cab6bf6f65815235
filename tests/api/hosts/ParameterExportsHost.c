/* A C host of the parameter exports, run by the api tests against the simulator: it opens the
 * device on the port, sets the node id when one is given after the export's arguments (the handle
 * has none before), runs one upload or download and closes the device again. It prints one line,
 * "result <BOOL> 0x<error code>", and exits with 0 when the export returned TRUE, 1 when it
 * returned FALSE and 2 for a bad command line or a device that did not open.
 *     ParameterExportsHost <device> <port> upload <package> <file> <author> <description> <dialog> <messages>
 *                          [<node id>]
 *     ParameterExportsHost <device> <port> download <file> <dialog> <messages> [<node id>]
 * The error code starts at 0xABCD, so that an export that writes none leaves that. */
#include "api/Tarvex.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int Usage(const char* program)
{
    fprintf(stderr,
            "usage: %s <device> <port> upload <package> <file> <author> <description> <dialog> <messages> "
            "[<node id>]\n"
            "       %s <device> <port> download <file> <dialog> <messages> [<node id>]\n",
            program, program);
    return 2;
}

int main(int argc, char** argv)
{
    const int upload = (argc == 10 || argc == 11) && strcmp(argv[3], "upload") == 0;
    const int download = (argc == 7 || argc == 8) && strcmp(argv[3], "download") == 0;
    if (!upload && !download)
    {
        return Usage(argv[0]);
    }
    char stack[] = "ZELTO SERIAL V2";
    char interfaceName[] = "RS232";
    DWORD code = 0;
    HANDLE handle = KMX2_OpenDevice(argv[1], stack, interfaceName, argv[2], &code);
    if (handle == 0)
    {
        fprintf(stderr, "open %s on %s: 0x%X\n", argv[1], argv[2], (unsigned)code);
        return 2;
    }
    const char* nodeId = argc == (upload ? 11 : 8) ? argv[argc - 1] : NULL;
    if (nodeId != NULL && !KMX2_SetNodeId(handle, (DWORD)strtoul(nodeId, NULL, 0), &code))
    {
        fprintf(stderr, "node id %s: 0x%X\n", nodeId, (unsigned)code);
        return 2;
    }
    code = 0xABCDu;
    BOOL result = 0;
    if (upload)
    {
        result = KMX2_ParameterUpload(handle, argv[4], argv[5], argv[6], argv[7], atoi(argv[8]), atoi(argv[9]), &code);
    }
    else
    {
        result = KMX2_ParameterDownload(handle, argv[4], atoi(argv[5]), atoi(argv[6]), &code);
    }
    printf("result %d 0x%X\n", (int)result, (unsigned)code);
    fflush(stdout);
    DWORD closeCode = 0;
    KMX2_CloseDevice(handle, &closeCode);
    return result ? 0 : 1;
}
