// CGatewayCanBase: what the interface-to-driver gateways of the CAN adapters share. It answers the
// CAN frame commands (transmit, receive, filtered receive: 0x10001 to 0x10003, and 0x10004 to
// 0x10006 with 29-bit identifiers on a gateway whose driver has them) through three driver
// operations of the leaf, recognises port names by the CAN rule, offers the seven CAN baud rates
// with 1000000 bit/s and 100 ms as defaults, and refuses port modes.
#pragma once

#include "interface/GatewayIToDrv.h"

#include <cstdint>
#include <vector>

class CGatewayCanBase : public CGatewayIToDrv
{
public:
    static constexpr uint32_t kDefaultBaudrate = 1000000;
    static constexpr uint32_t kDefaultTimeout = 100;

    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    bool InitErrorHandling() override;
    // "CAN" taken off the front of the name, then put before what remains, and compared without
    // regard to case with the port names: 1 and CAN1 name CAN1, can1 names CANcan1.
    bool IsPortName(const CStdStr& name) override;
    // Port modes are not supported: false with 0x10000001.
    bool GetPortModes(std::vector<CStdStr>* modes, CErrorInfo* errorInfo) override;
    bool SetPortMode(uint16_t mode, CErrorInfo* errorInfo) override;
    bool GetPortMode(uint16_t* mode, CErrorInfo* errorInfo) override;

protected:
    // A frame the driver received: its data is dlc bytes of a data frame, none of a remote frame.
    struct SReceivedFrame
    {
        uint32_t identifier = 0;
        bool remote = false;
        uint8_t dlc = 0;
        std::vector<uint8_t> data;

        // Empties the frame; the data keep their capacity.
        void Clear()
        {
            identifier = 0;
            remote = false;
            dlc = 0;
            data.clear();
        }
    };

    CGatewayCanBase(const char* className, const char* producerName, bool handlesExtendedFrames);
    CGatewayCanBase(const CGatewayCanBase&) = delete;

    // The driver's operations; extended asks for a 29-bit identifier.
    virtual bool TransmitFrame(uint32_t identifier, bool remote, uint8_t dlc, const uint8_t* data, uint32_t byteCount,
                               bool extended) = 0;
    virtual bool ReceiveFrame(uint32_t timeout, bool extended, SReceivedFrame& frame) = 0;
    virtual bool ReceiveFilteredFrame(uint32_t identifier, bool remote, uint32_t timeout, bool extended,
                                      SReceivedFrame& frame) = 0;

    // The command handlers, each under the gateway lock of the command's owner.
    bool Transmit(CCommandRoot& command, bool extended);
    bool Receive(CCommandRoot& command, bool extended, bool filtered);

private:
    // The command's time-out, or the current one when the command has none.
    uint32_t GetReceiveTimeout(const CCommandRoot& command) const;

    const char* m_className;
    const char* m_producerName;
    bool m_handlesExtendedFrames;
};
