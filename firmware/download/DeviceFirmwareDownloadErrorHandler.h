// CDeviceFirmwareDownloadErrorHandler: the error codes of the download's error kinds 1 to 8.
#pragma once

#include "firmware/download/FirmwareDownloadErrorHandler.h"

class CDeviceFirmwareDownloadErrorHandler : public CFirmwareDownloadErrorHandler
{
public:
    // The code of kinds 1 to 8; 0 for any other kind.
    uint32_t GetErrorCode(int kind) const override;
};
