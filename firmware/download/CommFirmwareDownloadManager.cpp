/*
 * Gives the manager its downloader at construction, through the base's protected SetDownloader.
 */
#include "firmware/download/CommFirmwareDownloadManager.h"

#include "firmware/download/FirmwareDownloader.h"

CCommFirmwareDownloadManager::CCommFirmwareDownloadManager()
{
    SetDownloader(std::make_unique<CFirmwareDownloader>());
}
