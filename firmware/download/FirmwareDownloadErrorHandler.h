// CFirmwareDownloadErrorHandler: turns the error kind of a failed download step into the 32-bit
// error code the caller gets. The base knows no codes; the device-level handler fills them in.
#pragma once

#include <cstdint>

class CFirmwareDownloadErrorHandler
{
public:
    enum EKind
    {
        DownloadFailed = 1,
        StartFailed = 2,
        SerialNumberUpdateFailed = 3,
        InterfaceNotSupported = 4,
        SoftwareVersionNotSupported = 5,
        HardwareVersionMismatch = 6,
        FileMismatch = 7,
        NoMethodDetected = 8,
    };

    virtual ~CFirmwareDownloadErrorHandler() = default;
    // 0 for every kind.
    virtual uint32_t GetErrorCode(int kind) const;
};
