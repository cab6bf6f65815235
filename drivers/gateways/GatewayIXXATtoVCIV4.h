// CGatewayIXXATtoVCIV4: the interface-to-driver gateway of the IXXAT adapters behind the VCI 4
// library, and the base of the VCI 3 gateway, which differs only in its handle, names and records.
// It opens and closes the adapter (the record of the interface name in the IXXAT
// device-info handling) and its channels through the VCI 4 driver handle, applies bit rate and
// time-out, resets a channel, rescans the adapters into the handling, and carries the CAN frames
// with 11-bit identifiers (the Ex commands are not supported). A clone shares the open adapter,
// channel and controller of the gateway it was cloned from.
#pragma once

#include "drivers/gateways/GatewayCanBase.h"
#include "drivers/handles/DvxVci4Hndl.h"

class CDvxCriticalSection;
class CIxxatDeviceInfoHandling;

class CGatewayIXXATtoVCIV4 : public CGatewayCanBase
{
public:
    CGatewayIXXATtoVCIV4();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;

    bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling) override;
    // The channel names of the interface name's record.
    bool ReadPortNames() override;
    // 0x10000002 without handling, 0x10000007 without record, 0x20000001 when it does not open.
    bool OpenInterface(const CStdStr& interfaceName, CErrorInfo* errorInfo) override;
    bool CloseInterface(CErrorInfo* errorInfo) override;
    bool OpenPort(const CStdStr& portName, CErrorInfo* errorInfo) override;
    bool ClosePort(CErrorInfo* errorInfo) override;
    // The handle's reset (0x20000007), then the rest of the receive queue drained (0x10000009).
    bool ResetPort(CErrorInfo* errorInfo) override;
    // Straight to the handle (any rate of its table); the gateway's current settings stay.
    bool SetPortSettings(uint32_t baudrate, uint32_t timeout, bool changeOnly, CErrorInfo* errorInfo) override;
    bool GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo) override;
    // Rescans under the process-wide IXXAT enumeration lock; a driver that cannot enumerate
    // changes nothing and answers true.
    bool UpdateDeviceInfos(std::vector<CStdStr>* names) override;

    CDvxVci4HndlBase& GetHandle() { return *m_handle; }
    // Serialises the rescans of all IXXAT gateways (VCI 4, 3 and 2) in the process.
    static CDvxCriticalSection& EnumerationLock();

protected:
    CGatewayIXXATtoVCIV4(const char* className, const char* producerName, const char* recordClass,
                         std::unique_ptr<CDvxVci4HndlBase> handle);

    // A new gateway of the same class, without settings.
    virtual std::unique_ptr<CGatewayIXXATtoVCIV4> CreateEmpty() const;
    bool TransmitFrame(uint32_t identifier, bool remote, uint8_t dlc, const uint8_t* data, uint32_t byteCount,
                       bool extended) override;
    bool ReceiveFrame(uint32_t timeout, bool extended, SReceivedFrame& frame) override;
    bool ReceiveFilteredFrame(uint32_t identifier, bool remote, uint32_t timeout, bool extended,
                              SReceivedFrame& frame) override;

private:
    CVciDeviceInfo* FindRecord(const CStdStr& interfaceName) const;

    const char* m_producerName;
    const char* m_recordClass;
    std::unique_ptr<CDvxVci4HndlBase> m_handle;
    CIxxatDeviceInfoHandling* m_deviceInfoHandling = nullptr;
};
