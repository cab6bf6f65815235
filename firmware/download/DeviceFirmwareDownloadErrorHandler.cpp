/*
 * Maps the download's error kinds to the program's error codes with one switch, replacing the
 * base's answer of 0. A kind outside the enumeration still gets 0, so a caller must be ready for a
 * failure that has no code.
 */
#include "firmware/download/DeviceFirmwareDownloadErrorHandler.h"

#include "core/error/ErrorCodes.h"

uint32_t CDeviceFirmwareDownloadErrorHandler::GetErrorCode(int kind) const
{
    switch (kind)
    {
    case DownloadFailed:
        return ErrorCode::kCommandFailed;
    case StartFailed:
        return ErrorCode::kInternal;
    case SerialNumberUpdateFailed:
        return ErrorCode::kSerialNumberUpdateFailed;
    case InterfaceNotSupported:
        return ErrorCode::kInterfaceNotSupported;
    case SoftwareVersionNotSupported:
        return ErrorCode::kFirmwareVersionNotSupported;
    case HardwareVersionMismatch:
        return ErrorCode::kFirmwareHardwareMismatch;
    case FileMismatch:
        return ErrorCode::kFirmwareFileCorrupt;
    case NoMethodDetected:
        return ErrorCode::kNoCommunicationFound;
    default:
        return 0;
    }
}
