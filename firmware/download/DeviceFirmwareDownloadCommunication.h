// CDeviceFirmwareDownloadCommunication: the download communication the manager installs. It adds
// object dictionary reads and writes (KMX object commands) and the segmented write of a large
// object (device commands) to the names, settings and RS232 bytes of its base.
#pragma once

#include "firmware/download/CommFirmwareDownloadCommunication.h"

class CDeviceFirmwareDownloadCommunication : public CCommFirmwareDownloadCommunication
{
public:
    // The answer's data fills the buffer (zero beyond it); the error code of the command's result.
    int ReadObject(uint16_t index, uint8_t subIndex, void* buffer, uint32_t size, uint32_t* errorCode) override;
    // The error code of the command's result as well.
    int WriteObject(uint16_t index, uint8_t subIndex, const void* data, uint32_t size, uint32_t* errorCode) override;
    int InitiateSegmentedWrite(uint16_t index, uint8_t subIndex, uint32_t size) override;
    // Control byte: toggle in bit 0, last in bit 1; written gets the device's count of bytes taken.
    int SegmentedWrite(int toggle, int last, const void* data, uint32_t size, uint32_t& written) override;
};
