// CCommFirmwareDownloadManager: the manager level that creates the downloader.
#pragma once

#include "firmware/download/FirmwareDownloadManager.h"

class CCommFirmwareDownloadManager : public CFirmwareDownloadManager
{
public:
    // Installs a downloader with detection and both version checks on, the serial-number step off.
    CCommFirmwareDownloadManager();
};
