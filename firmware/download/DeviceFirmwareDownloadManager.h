// CDeviceFirmwareDownloadManager: the manager level that installs the device-level communication
// and error handler and owns the serial-number handler, which it lends the communication.
#pragma once

#include "firmware/download/CommFirmwareDownloadManager.h"

class CDeviceSerialNumberHandler;

class CDeviceFirmwareDownloadManager : public CCommFirmwareDownloadManager
{
public:
    CDeviceFirmwareDownloadManager();
    ~CDeviceFirmwareDownloadManager() override;

    // The serial-number handler gets it too.
    void SetCommunication(std::unique_ptr<CFirmwareDownloadCommunication> communication) override;
    // Replaces (and deletes) the previous handler; the new one gets the manager's communication.
    void SetSerialNumberHandler(std::unique_ptr<CDeviceSerialNumberHandler> handler);
    CDeviceSerialNumberHandler* GetSerialNumberHandler() const { return m_serialNumberHandler.get(); }

private:
    std::unique_ptr<CDeviceSerialNumberHandler> m_serialNumberHandler;
};
