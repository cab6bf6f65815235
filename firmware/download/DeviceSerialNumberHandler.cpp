/*
 * Answers 0 without touching the device or the error code output.
 */
#include "firmware/download/DeviceSerialNumberHandler.h"

int CDeviceSerialNumberHandler::UpdateSerialNumber(const CStdStr&, uint32_t*)
{
    return 0;
}
