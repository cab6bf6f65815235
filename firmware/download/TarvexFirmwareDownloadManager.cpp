/*
 * Installs the product's method factory and serial-number handler once the base constructor has
 * run, handing over ownership of both.
 */
#include "firmware/download/TarvexFirmwareDownloadManager.h"

#include "firmware/download/TarvexFirmwareDownloadMethodFactory.h"
#include "firmware/download/TarvexSerialNumberHandler.h"

CTarvexFirmwareDownloadManager::CTarvexFirmwareDownloadManager()
{
    SetMethodFactory(std::make_unique<CTarvexFirmwareDownloadMethodFactory>());
    SetSerialNumberHandler(std::make_unique<CTarvexSerialNumberHandler>());
}
