/*
 * Ignores the kind; a derived handler supplies the real codes.
 */
#include "firmware/download/FirmwareDownloadErrorHandler.h"

uint32_t CFirmwareDownloadErrorHandler::GetErrorCode(int) const
{
    return 0;
}
