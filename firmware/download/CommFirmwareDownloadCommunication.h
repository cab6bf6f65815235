// CCommFirmwareDownloadCommunication: the download communication over the communication model:
// names, gateway, settings and the raw RS232 byte transfer of the bound device. It has no object
// access of its own (those operations answer 0; the device-level class adds them).
#pragma once

#include "firmware/download/FirmwareDownloadCommunication.h"

#include <memory>

class CCommandRoot;
class CInterfaceManager;
class CLayerParameterStack;
class CVirtualDeviceCommunicationModelBase;

class CCommFirmwareDownloadCommunication : public CFirmwareDownloadCommunication
{
public:
    CCommFirmwareDownloadCommunication();
    ~CCommFirmwareDownloadCommunication() override;

    // The model is borrowed; while none is bound every operation fails.
    void SetCommunicationModel(CVirtualDeviceCommunicationModelBase* model);
    // 0 stands for the model's current device.
    void SetHandle(uint32_t handle);
    // Copies the caller's layer settings (such as "NodeId").
    void SetLayerParameterStack(const CLayerParameterStack& stack);

    int GetDeviceName(CStdStr& name) override;
    int GetInterfaceName(CStdStr& name) override;
    int GetProtocolStackName(CStdStr& name) override;
    // The bound handle, else the model's current device, else 0.
    uint32_t GetHandle() override;
    int GetGatewayInterfaceName(CStdStr& name) override;
    uint32_t GetGatewayHandle() override;
    // The interface name is exactly "RS232" / "USB".
    bool IsRS232Interface() override;
    bool IsUSBInterface() override;
    int GetBaudrate(uint32_t& baudrate) override;
    // Keeps the other setting and writes nothing when the value is in force already.
    int SetBaudrate(uint32_t baudrate) override;
    int GetTimeout(uint32_t& timeout) override;
    int SetTimeout(uint32_t timeout) override;
    int GetPortMode(uint16_t& mode) override;
    int SetPortMode(uint16_t mode) override;
    int ReadByte(uint8_t& byte, uint32_t* errorCode) override;
    // Only over "RS232"; succeeds when exactly count bytes came (the rest of the buffer is zero).
    int ReadData(void* buffer, uint32_t count, uint32_t* errorCode) override;
    int WriteByte(uint8_t byte, uint32_t* errorCode) override;
    // Only over "RS232"; succeeds when all count bytes were written.
    int WriteData(const void* buffer, uint32_t count, uint32_t* errorCode) override;
    int ReadObject(uint16_t index, uint8_t subIndex, void* buffer, uint32_t size, uint32_t* errorCode) override;
    int WriteObject(uint16_t index, uint8_t subIndex, const void* data, uint32_t size, uint32_t* errorCode) override;
    int InitiateSegmentedWrite(uint16_t index, uint8_t subIndex, uint32_t size) override;
    int SegmentedWrite(int toggle, int last, const void* data, uint32_t size, uint32_t& written) override;

protected:
    CVirtualDeviceCommunicationModelBase* GetModel() const { return m_model; }
    // Runs the command on the handle carrying a copy of the bound layer settings.
    int RunWithLayerSettings(CCommandRoot& command);

private:
    int ReadSettings(uint32_t& baudrate, uint32_t& timeout);
    // Writes the settings given (null: as they are), unless they are already so.
    int ChangeSettings(const uint32_t* baudrate, const uint32_t* timeout);
    // The interface-layer manager and its handle below the device.
    CInterfaceManager* FindInterfaceManager(uint32_t& interfaceHandle);

    std::unique_ptr<CLayerParameterStack> m_stack;
    CVirtualDeviceCommunicationModelBase* m_model = nullptr;
    uint32_t m_handle = 0;
};
