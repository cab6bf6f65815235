// CGatewayNiBase: what the two NI gateways share (NI-XNET and NI-CAN): every adapter and port
// operation is one call of the leaf's driver handle, the baud rates follow the transceiver of the
// adapter's record ("LS" 125000, 50000, 20000; "SW" 50000, 20000; else the six from 1000000 down)
// and are checked before the handle is asked, the rescan merges into the NI device-info handling,
// and the frames have 11- or 29-bit identifiers (all six CAN frame commands).
#pragma once

#include "drivers/gateways/GatewayCanBase.h"
#include "drivers/handles/DvxNiHndlDef.h"

class CNiDeviceInfoHandling;

class CGatewayNiBase : public CGatewayCanBase
{
public:
    bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling) override;
    // The record's channel names, and the baud rates of its transceiver.
    bool ReadPortNames() override;
    // 0x10000002 without handling, 0x10000007 without record, 0x20000001 when it does not open.
    bool OpenInterface(const CStdStr& interfaceName, CErrorInfo* errorInfo) override;
    bool CloseInterface(CErrorInfo* errorInfo) override;
    bool OpenPort(const CStdStr& portName, CErrorInfo* errorInfo) override;
    bool ClosePort(CErrorInfo* errorInfo) override;
    bool ResetPort(CErrorInfo* errorInfo) override;
    // A rate of the baud-rate list, then the handle; the gateway's current settings stay.
    bool SetPortSettings(uint32_t baudrate, uint32_t timeout, bool changeOnly, CErrorInfo* errorInfo) override;
    bool GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo) override;
    // Under the NI rescan lock; a handle that cannot list changes nothing and answers true.
    bool UpdateDeviceInfos(std::vector<CStdStr>* names) override;

protected:
    CGatewayNiBase(const char* className, const char* producerName, const char* recordClass);
    // Called by the leaf's constructor once its handle exists.
    void InitHandleSettings();

    virtual CDvxNiHndlDef& GetNiHandle() = 0;

    bool TransmitFrame(uint32_t identifier, bool remote, uint8_t dlc, const uint8_t* data, uint32_t byteCount,
                       bool extended) override;
    bool ReceiveFrame(uint32_t timeout, bool extended, SReceivedFrame& frame) override;
    bool ReceiveFilteredFrame(uint32_t identifier, bool remote, uint32_t timeout, bool extended,
                              SReceivedFrame& frame) override;

    CNiDeviceInfoHandling* m_deviceInfoHandling = nullptr;

private:
    const char* m_recordClass;
};
