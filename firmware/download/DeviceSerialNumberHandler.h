// CDeviceSerialNumberHandler: writes a serial number given as hexadecimal text into the device.
// The device level writes nothing; it keeps the download communication the manager lends it.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CFirmwareDownloadCommunication;

class CDeviceSerialNumberHandler
{
public:
    virtual ~CDeviceSerialNumberHandler() = default;
    // Answers 0 at this level.
    virtual int UpdateSerialNumber(const CStdStr& serialText, uint32_t* errorCode);

    // Borrowed; null: every device access fails.
    void SetCommunication(CFirmwareDownloadCommunication* communication) { m_communication = communication; }

protected:
    CFirmwareDownloadCommunication* GetCommunication() const { return m_communication; }

private:
    CFirmwareDownloadCommunication* m_communication = nullptr;
};
