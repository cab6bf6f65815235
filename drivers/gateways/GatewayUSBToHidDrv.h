// CGatewayUSBToHidDrv: the interface-to-driver gateway of the maker's HID devices. It makes a HID
// device look like a byte stream: "USB WriteData" cuts the bytes into output reports (report id
// 0, then up to the output report length - 1 bytes, the rest 0), "USB ReadData" serves its bytes
// from a block buffer that gathers what the input reports bring after their id byte, fill bytes
// included, until the next port reset (a read with an at-least count ends once that many are
// there and takes what else the reports brought); the buffer compacts and grows so that a long
// answer is read whole. Reports never start closer together than the setting
// "WriteInhibitTimeInMicroSeconds"; a transfer that does not complete within the port's
// time-out is cancelled and drained for half the time-out. Only the baud rates 1000000 and
// 1041700 are taken; a failed open is tried once more after 200 ms.
#pragma once

#include "core/command/SettingLookup.h"
#include "core/platform/DvxHiResTimer.h"
#include "drivers/gateways/GatewayUSBToNodeDrv.h"
#include "drivers/gateways/HidReportTransfer.h"
#include "drivers/handles/DvxHidHndl.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGatewayUSBToHidDrv : public CGatewayUSBToNodeDrv
{
public:
    static constexpr uint32_t kBlockBufferSize = 1024;
    static constexpr uint32_t kOpenRetryDelay = 200;
    // The longest write inhibit that is waited for.
    static constexpr uint32_t kMaxWriteInhibit = 1000000;

    CGatewayUSBToHidDrv();

    std::unique_ptr<CGateway> Clone() const override;
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    // Sleeps 200 ms, so that the interface layer tries a failed open once more.
    bool ReloadDevices() override;
    // Empties the block buffer, then drops the input waiting.
    bool ResetPort(CErrorInfo* errorInfo) override;

    bool WriteData(CCommandRoot& command);
    bool ReadData(CCommandRoot& command);

    // The bytes of the block buffer not yet read.
    uint32_t GetUnreadCount() const { return m_fillPosition - m_readPosition; }

protected:
    bool ApplyBaudrate(uint32_t baudrate) override;
    bool FlushInput() override;

private:
    bool WriteDataBuffer(const uint8_t* data, uint32_t count, uint32_t* written, CErrorInfo* errorInfo);
    bool WriteReport(const uint8_t* data, uint32_t count, uint32_t* done, CErrorInfo* errorInfo);
    // Reads reports until at least minimum (1 to count) bytes are unread, then hands out up to
    // count of them.
    bool ReadDataBlockBuffer(uint8_t* destination, uint32_t count, uint32_t minimum, uint32_t* read,
                             CErrorInfo* errorInfo);
    bool ReadReport(CErrorInfo* errorInfo);
    void AppendToBlockBuffer(const uint8_t* bytes, uint32_t count);
    void ResetBlockBuffer();
    CDvxHidHndlBase& Handle() const { return HandleAs<CDvxHidHndlBase>(); }

    std::vector<uint8_t> m_blockBuffer;
    // The report being written or read; it keeps its memory from one report to the next.
    std::vector<uint8_t> m_report;
    uint32_t m_fillPosition = 0;
    uint32_t m_readPosition = 0;
    // Runs from the end of the last report written; no gap is kept before the first one.
    CDvxHiResTimer m_writeTimer;
    bool m_wroteReport = false;
    // The transfer settings, read at every use: the inhibit at every report, the delay at every
    // wait for one.
    CSettingLookup m_writeInhibitSetting{"WriteInhibitTimeInMicroSeconds"};
    CSettingLookup m_waitDelaySetting{"WaitForOverlappedResultDelayInMilliSeconds"};
};
