/*
 * Adds the device-level parts to the manager and keeps the serial-number handler's borrowed
 * communication pointer in step with the one the base owns. Both setters pass it on, so handler
 * and communication can be installed in either order.
 */
#include "firmware/download/DeviceFirmwareDownloadManager.h"

#include "firmware/download/DeviceFirmwareDownloadCommunication.h"
#include "firmware/download/DeviceFirmwareDownloadErrorHandler.h"
#include "firmware/download/DeviceSerialNumberHandler.h"

CDeviceFirmwareDownloadManager::CDeviceFirmwareDownloadManager()
{
    SetCommunication(std::make_unique<CDeviceFirmwareDownloadCommunication>());
    SetErrorHandler(std::make_unique<CDeviceFirmwareDownloadErrorHandler>());
}

CDeviceFirmwareDownloadManager::~CDeviceFirmwareDownloadManager()
{
    // The method threads end before the handler is deleted; the base destructor's own StopMethods
    // runs only after this class's members are gone.
    StopMethods();
    m_serialNumberHandler.reset();
}

void CDeviceFirmwareDownloadManager::SetCommunication(std::unique_ptr<CFirmwareDownloadCommunication> communication)
{
    // The base takes ownership first, so that GetCommunication below returns the new object.
    CFirmwareDownloadManager::SetCommunication(std::move(communication));
    if (m_serialNumberHandler != nullptr)
    {
        m_serialNumberHandler->SetCommunication(GetCommunication());
    }
}

void CDeviceFirmwareDownloadManager::SetSerialNumberHandler(std::unique_ptr<CDeviceSerialNumberHandler> handler)
{
    m_serialNumberHandler = std::move(handler);
    if (m_serialNumberHandler != nullptr)
    {
        m_serialNumberHandler->SetCommunication(GetCommunication());
    }
}
