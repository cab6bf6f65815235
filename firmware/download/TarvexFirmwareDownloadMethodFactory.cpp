/*
 * Fills the list on construction; the order of adding decides which detected method the downloader
 * tries first.
 */
#include "firmware/download/TarvexFirmwareDownloadMethodFactory.h"

#include "firmware/download/TarvexInitialFirmwareDownloadMethod.h"
#include "firmware/download/TarvexRecoveryFirmwareDownloadMethod.h"
#include "firmware/download/TarvexStandardFirmwareDownloadMethod.h"

CTarvexFirmwareDownloadMethodFactory::CTarvexFirmwareDownloadMethodFactory()
{
    CTarvexFirmwareDownloadMethodFactory::CreateMethods();
}

int CTarvexFirmwareDownloadMethodFactory::CreateMethods()
{
    ClearMethods();
    // The bitwise form still adds the remaining methods after a failure, and one 0 makes the
    // result 0.
    int added = AddMethod(std::make_unique<CTarvexStandardFirmwareDownloadMethod>());
    added &= AddMethod(std::make_unique<CTarvexRecoveryFirmwareDownloadMethod>());
    added &= AddMethod(std::make_unique<CTarvexInitialFirmwareDownloadMethod>());
    return added;
}
