// CGatewaySocketToSocketLib: the interface-to-driver gateway of the socket interface. It carries
// EtherCAT frames as UDP datagrams through one network adapter (the gateway's interface object
// name) with its UDP driver handle: "writeSocketFrame" puts the 2-byte frame header (length in bits
// 0 to 10, type 1 in bits 12 to 15) before the data and sends it; "readSocketFrame" takes one
// waiting datagram, checks its header and returns its data, and never waits.
#pragma once

#include "drivers/gateways/GatewayIToDrvOf.h"
#include "drivers/handles/DvxSocketHndl.h"
#include "drivers/ports/NetworkAdapterInfoHandling.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGatewaySocketToSocketLib : public CGatewayIToDrvOf<CNetworkAdapterInfoHandling>
{
public:
    static constexpr uint32_t kDefaultTimeout = 100;
    // The data of one frame, and the datagram with its header.
    static constexpr uint32_t kMaxFrameData = 1470;
    static constexpr uint32_t kHeaderSize = 2;
    static constexpr uint32_t kMaxDatagram = kMaxFrameData + kHeaderSize;
    static constexpr uint16_t kFrameType = 1;
    // The gateway's own codes, which have no text: no length, and a frame too long to write.
    static constexpr uint32_t kNoLength = 0x25000003;
    static constexpr uint32_t kFrameTooLong = 0x25000004;

    CGatewaySocketToSocketLib();

    // A new gateway with this one's settings; its handle has no adapter open.
    std::unique_ptr<CGateway> Clone() const override;
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;

    // The port name of the adapter that the interface object name names ("ETH0").
    bool ReadPortNames() override;
    // Opens the adapter of the interface object name (the port name is not used).
    bool OpenPort(const CStdStr& portName, CErrorInfo* errorInfo) override;
    bool ClosePort(CErrorInfo* errorInfo) override;
    // Always false.
    bool ResetPort(CErrorInfo* errorInfo) override;
    // Without regard to case.
    bool IsPortName(const CStdStr& name) override;
    // Keeps the time-out only.
    bool SetPortSettings(uint32_t baudrate, uint32_t timeout, bool changeOnly, CErrorInfo* errorInfo) override;
    bool GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo) override;
    // Lists the adapters afresh and answers their names.
    bool UpdateDeviceInfos(std::vector<CStdStr>* names) override;

    // The command handlers: 0x25000003 for no length, 0x25000004 for a frame longer than 1470,
    // 0x25000001 when the send fails, 0x25000002 when the receive fails; a read that finds no
    // datagram, or one whose header does not fit, fails without a code.
    bool WriteFrame(CCommandRoot& command);
    bool ReadFrame(CCommandRoot& command);

    CDvxSocketHndl& GetHandle() { return m_handle; }

private:
    CDvxSocketHndl m_handle;
    std::vector<uint8_t> m_datagram;
};
