// CVirtualDeviceCommunicationModel: the communication model with a current device, one KMX handle
// that the model keeps for callers that work on one device at a time, and the operations that act
// on it. The handle is read and written without a lock; the exports use only the operations that
// take a handle.
#pragma once

#include "kmx/VirtualDeviceCommunicationModelBase.h"

#include <cstdint>

class CVirtualDeviceCommunicationModel : public CVirtualDeviceCommunicationModelBase
{
public:
    CVirtualDeviceCommunicationModel() = default;
    // Closes the current device (its handle becomes 0 when that succeeds), then the base part.
    ~CVirtualDeviceCommunicationModel() override;

    // Also forgets the current device when every handle was closed.
    bool CloseAllDevices(CErrorInfo* errorInfo) override;

    // Opens the current device; false (and the old handle kept) while one is open.
    virtual bool OpenCurrentDevice(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                   const CStdStr& stackName, const CStdStr& interfaceName, const CStdStr& portName,
                                   CErrorInfo* errorInfo);
    // Closes the current device; its handle becomes 0 when that succeeds.
    virtual bool CloseCurrentDevice(CErrorInfo* errorInfo);
    virtual bool GetCurrentProtocolStackSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo);
    virtual bool SetCurrentProtocolStackSettings(uint32_t baudrate, uint32_t timeout, bool changeOnly,
                                                 CErrorInfo* errorInfo);
    virtual bool GetCurrentVirtualDeviceName(CStdStr* name, CErrorInfo* errorInfo);
    virtual bool GetCurrentDeviceName(CStdStr* name, CErrorInfo* errorInfo);
    virtual bool GetCurrentProtocolStackName(CStdStr* name, CErrorInfo* errorInfo);
    virtual bool GetCurrentInterfaceName(CStdStr* name, CErrorInfo* errorInfo);
    virtual bool GetCurrentPortName(CStdStr* name, CErrorInfo* errorInfo);
    virtual bool IsCurrentDeviceOpen();
    virtual bool SetCurrentDeviceHandle(uint32_t handle);
    // False for a null out handle.
    virtual bool GetCurrentDeviceHandle(uint32_t* handle);
    virtual bool ExecuteCommandOnCurrentDevice(CCommandRoot* command, uintptr_t transactionHandle);
    virtual bool GetCurrentCommandInfo(int layer, CStdStr* text);
    virtual bool SetCurrentGatewayLockingMode(uint8_t mode);
    virtual bool StartCurrentLineTrace(const CStdStr& fileName, CErrorInfo* errorInfo);
    virtual bool StopCurrentLineTrace(CErrorInfo* errorInfo);
    // The transactions of the provider on the current device.
    virtual bool ExecuteCommandInTransactionOnCurrentDevice(CCommandRoot* command, uintptr_t value);
    virtual bool OpenCurrentTransaction(uintptr_t value, uintptr_t* transactionHandle);

    // The communication searches from the current device. The search closes the current device's
    // handle, so the handle open at its end becomes the current device (and, for the two with an
    // out handle, goes there too).
    virtual bool SearchCurrentDevice(CCommandRoot* testCommand, const CStdStr& text,
                                     const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                     const CStdStr& stackName, int option);
    virtual bool SearchCurrentDeviceOnPort(CCommandRoot* testCommand, const CStdStr& text,
                                           const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                           const CStdStr& stackName, const CStdStr& interfaceName,
                                           const CStdStr& portName, uint32_t* foundHandle, int option);
    virtual bool SearchCurrentDeviceWholeCanIdRange(CCommandRoot* testCommand, const CStdStr& text,
                                                    const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                    const CStdStr& stackName, const CStdStr& interfaceName,
                                                    const CStdStr& portName, uint16_t* nodeId,
                                                    uint32_t* foundHandle, int option);

private:
    uint32_t m_currentDeviceHandle = 0;
};
