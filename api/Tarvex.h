/* Tarvex.h: the C interface of libTarvex64.so, for host programs that talk to motion devices.
 *
 * Open a device by its four names (device, protocol stack, interface, port), pass the handle to
 * the other functions and close it again. Every function takes a last parameter pErrorCode, into
 * which it writes the error code of a failure (KMX2_GetErrorInfo gives its text); pErrorCode may
 * be null. Texts are 8-bit and zero-terminated; a null name counts as an empty one.
 */
#ifndef TARVEX_H
#define TARVEX_H

#include <stdint.h>

#ifndef TARVEX_NO_WINDOWS_TYPES
typedef void* HANDLE;
typedef int BOOL;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define TARVEX_API __attribute__((visibility("default")))

/* Opening and closing. A handle of 0 names no device. An open of a CAN adapter whose vendor
 * library does not load answers 0x10000009 ("Library not loaded"), of a port that another process
 * holds 0x2000000B ("Access denied"); these and the names that are not offered log their reason
 * as an Error line. */
TARVEX_API HANDLE KMX2_OpenDevice(char* deviceName, char* protocolStackName, char* interfaceName, char* portName,
                                  DWORD* pErrorCode);
/* Opens the device chosen in the open-device dialog. */
TARVEX_API HANDLE KMX2_OpenDeviceDlg(DWORD* pErrorCode);
TARVEX_API BOOL KMX2_CloseDevice(HANDLE keyHandle, DWORD* pErrorCode);
TARVEX_API BOOL KMX2_CloseAllDevices(DWORD* pErrorCode);

/* Settings of the protocol stack: the transfer rate in bit/s and the time-out in ms, the longest
 * wait for the answer to one request. The time-out is 1 to 65535 on every route; 0 and larger
 * values are refused with 0x1000000C ("Bad parameter") and the settings stay as they were. */
TARVEX_API BOOL KMX2_SetProtocolStackSettings(HANDLE keyHandle, DWORD baudrate, DWORD timeout, DWORD* pErrorCode);
TARVEX_API BOOL KMX2_GetProtocolStackSettings(HANDLE keyHandle, DWORD* pBaudrate, DWORD* pTimeout,
                                              DWORD* pErrorCode);
/* The node id that the handle's requests address. On the protocol stack "CANopen" it is 1 to 127;
 * on "ZELTO SERIAL V2" 0 is the device at the end of the line and 1 to 127 a CANopen node reached
 * through it; on the other stacks it is 0 to 255. Any other value is refused with 0x1000000C and
 * the node id stays as it was. */
TARVEX_API BOOL KMX2_SetNodeId(HANDLE keyHandle, DWORD nodeId, DWORD* pErrorCode);

/* The library's product name and version; the text of an error code. */
TARVEX_API BOOL KMX2_GetDriverInfo(char* pLibraryName, WORD maxNameSize, char* pLibraryVersion, WORD maxVersionSize,
                                   DWORD* pErrorCode);
TARVEX_API BOOL KMX2_GetErrorInfo(HANDLE reserved, DWORD errorCode, char* pErrorInfo, WORD maxErrorInfoSize);

/* Object dictionary access: a read writes the bytes the device sent, at most nbOfBytesToRead; a
 * count of up to 64 KiB is the buffer's size and the rest of it is filled with zeros, a larger
 * count only bounds the read and nothing past the bytes read is touched. A null pData with a
 * count that is not 0 is refused with 0x10000002 ("Null pointer") before the device is asked. */
TARVEX_API BOOL KMX2_GetObject(HANDLE keyHandle, WORD objectIndex, BYTE objectSubIndex, void* pData,
                               DWORD nbOfBytesToRead, DWORD* pNbOfBytesRead, DWORD* pErrorCode);
TARVEX_API BOOL KMX2_SetObject(HANDLE keyHandle, WORD objectIndex, BYTE objectSubIndex, void* pData,
                               DWORD nbOfBytesToWrite, DWORD* pNbOfBytesWritten, DWORD* pErrorCode);

/* Parameters: the upload writes the device's parameters into a parameter file (the firmware
 * package may give the device description it starts from; the author and description texts go
 * into the file), the download writes a parameter file into the device and stores them there. The
 * progress dialog shows the job; with messages a failure shows its report. An existing file is
 * replaced only when it is written whole. With showMessages non-zero an upload to an existing file
 * first asks whether to overwrite it; any answer but Yes (and a host without a display, which
 * answers No) keeps the file and fails with 0x10000030 ("Unknown parameter export/import failure")
 * and an Error line in the log. With showMessages 0 the file is overwritten without asking. */
TARVEX_API BOOL KMX2_ParameterUpload(HANDLE keyHandle, char* pPackageFileName, char* pParameterFileName,
                                     char* pAuthor, char* pDescription, BOOL showProgressDialog, BOOL showMessages,
                                     DWORD* pErrorCode);
TARVEX_API BOOL KMX2_ParameterDownload(HANDLE keyHandle, char* pParameterFileName, BOOL showProgressDialog,
                                       BOOL showMessages, DWORD* pErrorCode);

/* Firmware: downloads the firmware package into the device, by the standard method, or by the
 * recovery method when the device reports only its hardware version and a missing program. The
 * dialog shows the steps (with their history when asked); without it the call returns when the
 * download has ended. showMessages non-zero shows a failure as a message. */
TARVEX_API BOOL KMX2_FirmwareDownload(HANDLE keyHandle, char* pFirmwareFileName, BOOL showDialog, BOOL showHistory,
                                      DWORD showMessages, DWORD* pErrorCode);

#ifdef __cplusplus
}
#endif

#endif
