// CDvxNiHndlDef: the operations of the NI driver handles (NI-XNET and NI-CAN), whose frames carry
// 11- or 29-bit identifiers as the caller asks.
#pragma once

#include "core/text/StdStr.h"
#include "drivers/handles/NiDeviceInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

using CNiDeviceInfoList = std::vector<std::unique_ptr<CNiDeviceInfo>>;

class CDvxNiHndlDef
{
public:
    virtual ~CDvxNiHndlDef();

    virtual bool GetDeviceInfos(CNiDeviceInfoList& list) = 0;
    // Both NI handles select nothing: true.
    virtual bool OpenDevice(const CNiDeviceInfo& record) = 0;
    virtual bool CloseDevice() = 0;
    // The library's interface name ("CAN1").
    virtual bool OpenPort(const CStdStr& portName) = 0;
    virtual bool ClosePort() = 0;
    virtual bool ResetPort() = 0;
    virtual bool GetPortSettings(uint32_t* bitRate, uint32_t* timeout) = 0;
    virtual bool SetPortSettings(uint32_t bitRate, uint32_t timeout) = 0;
    // NI-CAN sends min(dlc, byte count, 8) data bytes, NI-XNET the data length code (at most 8)
    // with the bytes given and zeros after them; without data only a remote frame or one of length
    // 0 is sent.
    virtual bool TransmitFrame(bool extended, uint32_t identifier, bool remote, uint8_t dlc, const uint8_t* data,
                               uint32_t byteCount) = 0;
    // Any null output answers false.
    virtual bool ReceiveFrame(bool extended, uint32_t timeout, uint32_t* identifier, bool* remote, uint8_t* dlc,
                              std::vector<uint8_t>* data) = 0;
    virtual bool ReceiveFilteredFrame(bool extended, uint32_t wantedIdentifier, bool wantedRemote, uint32_t timeout,
                                      uint32_t* identifier, bool* remote, uint8_t* dlc,
                                      std::vector<uint8_t>* data) = 0;
};

