// CGatewayIXXATtoVCIV2: the interface-to-driver gateway of the IXXAT boards behind the VCI 2
// library. The interface's gateway prepares the board of the interface name's record (a name no
// record carries is accepted without preparing one), a port's clone shares that board and opens
// its controller; it applies bit rate and time-out (which become the gateway's current settings,
// so receives without a time-out of their own wait the new one), resets a port, rescans the boards
// into the IXXAT device-info handling and carries the CAN frames with 11-bit identifiers (the Ex
// commands are not supported). A clone shares the prepared board and the device-info handling.
#pragma once

#include "drivers/gateways/GatewayCanBase.h"
#include "drivers/handles/DvxVci2Hndl.h"

class CIxxatDeviceInfoHandling;

class CGatewayIXXATtoVCIV2 : public CGatewayCanBase
{
public:
    CGatewayIXXATtoVCIV2();

    std::unique_ptr<CGateway> Clone() const override;

    bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling) override;
    // The channel names of the interface name's record.
    bool ReadPortNames() override;
    // 0x10000007 when the record's board cannot be prepared.
    bool OpenInterface(const CStdStr& interfaceName, CErrorInfo* errorInfo) override;
    bool CloseInterface(CErrorInfo* errorInfo) override;
    bool OpenPort(const CStdStr& portName, CErrorInfo* errorInfo) override;
    bool ClosePort(CErrorInfo* errorInfo) override;
    bool ResetPort(CErrorInfo* errorInfo) override;
    // The gateway's current settings first (also when the handle then fails), then the handle's.
    bool SetPortSettings(uint32_t baudrate, uint32_t timeout, bool changeOnly, CErrorInfo* errorInfo) override;
    bool GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo) override;
    // Rescans under the process-wide IXXAT enumeration lock; a driver that cannot list boards
    // changes nothing and answers true.
    bool UpdateDeviceInfos(std::vector<CStdStr>* names) override;

    CDvxVci2HndlBase& GetHandle() { return m_handle; }

protected:
    bool TransmitFrame(uint32_t identifier, bool remote, uint8_t dlc, const uint8_t* data, uint32_t byteCount,
                       bool extended) override;
    bool ReceiveFrame(uint32_t timeout, bool extended, SReceivedFrame& frame) override;
    bool ReceiveFilteredFrame(uint32_t identifier, bool remote, uint32_t timeout, bool extended,
                              SReceivedFrame& frame) override;

private:
    CVci2DeviceInfo* FindRecord(const CStdStr& interfaceName) const;

    CDvxVci2Hndl m_handle;
    CIxxatDeviceInfoHandling* m_deviceInfoHandling = nullptr;
};
