// CGatewayUSBToMcpDrv: the interface-to-driver gateway of the devices behind a USB-to-SPI bridge
// that enumerates as a HID device. It carries the byte stream of "USB WriteData" and "USB
// ReadData" over the bridge's report protocol (64-byte reports: command, sub-command or byte
// count, two zero bytes, 60 payload bytes; the answer echoes the command and gives a status) as
// SPI transfers of 60 bytes (CMcpBlockBuffer), polling the bridge's SPI engine until a transfer
// is complete or the port's time-out has passed, and it runs the bridge configuration commands
// 0x23001 to 0x2300C. The bridge's transfer size is asked and set only when it changes. Bridge
// statuses 0xF7 to 0xFD become error codes of those values (without producer).
#pragma once

#include "drivers/gateways/GatewayUSBToNodeDrv.h"
#include "drivers/gateways/HidReportTransfer.h"
#include "drivers/gateways/McpBlockBuffer.h"
#include "drivers/handles/DvxMcpHndl.h"

#include <array>
#include <cstdint>
#include <memory>

class CGatewayUSBToMcpDrv : public CGatewayUSBToNodeDrv
{
public:
    static constexpr uint32_t kReportBytes = 64;
    static constexpr uint32_t kPayloadBytes = 60;
    // The bridge configuration commands.
    static constexpr uint32_t kSendEightBytes = 0x23001;
    static constexpr uint32_t kWriteBlocks = 0x23002;
    static constexpr uint32_t kReadBlocks = 0x23003;
    static constexpr uint32_t kWriteTransferSettings = 0x23004;
    static constexpr uint32_t kReadTransferSettings = 0x23005;
    static constexpr uint32_t kWriteBlock21 = 0x23006;
    static constexpr uint32_t kReadBlock20 = 0x23007;
    static constexpr uint32_t kWriteBlock32 = 0x23008;
    static constexpr uint32_t kReadBlock33 = 0x23009;
    static constexpr uint32_t kWriteBlock30 = 0x2300A;
    static constexpr uint32_t kReadBlock31 = 0x2300B;
    static constexpr uint32_t kRawExchange = 0x2300C;

    using Payload = std::array<uint8_t, kPayloadBytes>;

    CGatewayUSBToMcpDrv();

    std::unique_ptr<CGateway> Clone() const override;
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    // The ids registered, then the machine-wide serial-number flags written.
    bool SetDeviceFilter(const CStdStr& driverName, const CStdStr& deviceFilter) override;

    bool WriteData(CCommandRoot& command);
    bool ReadData(CCommandRoot& command);
    bool RunConfigurationCommand(CCommandRoot& command);

    // One SPI transfer of both counts' bytes, the last count-to-read bytes clocked in being the
    // answer; polled until complete within the port's time-out.
    bool SendReceiveSpiData(const uint8_t* data, uint32_t toSend, uint8_t* answer, uint32_t toRead);
    // In pieces of at most 60 bytes, each one SPI transfer.
    bool WriteDataDirect(const uint8_t* data, uint32_t count, uint32_t* written);
    bool ReadDataDirect(uint8_t* buffer, uint32_t count, uint32_t* read);

    const CMcpBlockBuffer& GetBlockBuffer() const { return m_blockBuffer; }

protected:
    // On an open device the bridge's transfer size is asked again at the next transfer.
    bool ApplyPortSettings(uint32_t baudrate, uint32_t timeout, bool changeOnly, CErrorInfo* errorInfo,
                           bool takeLock) override;
    // The bridge has no baud rate: it is only remembered.
    bool ApplyBaudrate(uint32_t baudrate) override;
    bool FlushInput() override;

private:
    bool WriteBridgeReport(const uint8_t* data, uint32_t count, uint32_t* written);
    bool ReadBridgeReport(uint8_t* buffer, uint32_t capacity, uint32_t* read);
    // One request report and its answer; the status decides.
    bool ExchangeReport(const uint8_t* request, uint8_t* answer, CErrorInfo* errorInfo);
    bool SendBridgeCommand(uint8_t command, uint8_t subCommand, const Payload& payload, CErrorInfo* errorInfo);
    bool QueryBridgeCommand(uint8_t command, uint8_t subCommand, Payload& payload, CErrorInfo* errorInfo);
    bool SetTransferSize(uint32_t size);
    bool TransferSpiData(uint32_t transferSize, const uint8_t* data, uint32_t toSend, uint32_t* sent,
                         uint8_t* receive, uint32_t capacity, uint32_t* received, uint8_t* engineState,
                         CErrorInfo* errorInfo);
    bool RawExchange(CCommandRoot& command, CErrorInfo& errorInfo);
    CDvxHidHndlBase& Handle() const { return HandleAs<CDvxHidHndlBase>(); }

    CMcpBlockBuffer m_blockBuffer;
    uint32_t m_transferSize = 0;
};
