/*
 * Turns byte counts of any length into whole HID reports and back. A write command runs through
 * WriteDataBuffer, which splits the data and passes each piece to WriteReport; a read command runs
 * through ReadDataBlockBuffer, which calls ReadReport until enough bytes are unread and then
 * copies them out. The unread bytes lie between m_readPosition and m_fillPosition, and what one
 * read leaves is there for the next. Both directions build their report in the same m_report, so a
 * write and a read must not run at the same time on one gateway.
 */
#include "drivers/gateways/GatewayUSBToHidDrv.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "core/platform/DvxSingleLock.h"
#include "drivers/gateways/HidReportTransfer.h"
#include "drivers/gateways/UsbDriverLock.h"
#include "interface/Command_I_USB.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The HID, SPI-bridge and CDC gateways write the HID gateway's trace texts.
constexpr const char* kClassName = "CGatewayUSBToHidDrv";
constexpr const char* kProducerName = "GatewayHIDToHidDrv";
constexpr uint16_t kDefaultProductIds[] = {0x7E01, 0x6E01, 0x1C01, 0x3B01, 0x4E01, 0x5E01};

std::vector<CStdStr> DefaultIds()
{
    std::vector<CStdStr> ids;
    for (const uint16_t productId : kDefaultProductIds)
    {
        ids.push_back(CGatewayUSBToNodeDrv::MakerDeviceId(productId));
    }
    return ids;
}
} // namespace

CGatewayUSBToHidDrv::CGatewayUSBToHidDrv()
    : CGatewayUSBToNodeDrv(std::make_unique<CDvxHidHndl>(), kProducerName, DefaultIds(), true)
{
    ResetBlockBuffer();
}

// The copy is built by the constructor and CopyFrom is not declared in this class, so unread
// bytes, the write timer and m_wroteReport stay behind: the clone starts with an empty block
// buffer.
std::unique_ptr<CGateway> CGatewayUSBToHidDrv::Clone() const
{
    auto clone = std::make_unique<CGatewayUSBToHidDrv>();
    clone->CopyFrom(*this);
    return clone;
}

int CGatewayUSBToHidDrv::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t, uintptr_t)
{
    // A command reaches a handler of this class only through a pair in this list, so a new command
    // needs its own pair here.
    return DispatchCommand<CGatewayUSBToHidDrv>(command, lowerLayer, kClassName,
                                                {{CCommand_I_USB::kWriteData, &CGatewayUSBToHidDrv::WriteData},
                                                 {CCommand_I_USB::kReadData, &CGatewayUSBToHidDrv::ReadData}});
}

bool CGatewayUSBToHidDrv::ReloadDevices()
{
    CDvxClock::Sleep(kOpenRetryDelay);
    return true;
}

bool CGatewayUSBToHidDrv::ResetPort(CErrorInfo* errorInfo)
{
    // Taken before the open check, so that emptying the buffer and the base class's reset happen
    // under one hold of the lock. With a closed device the buffer is left alone, and a later read
    // can still be served from it.
    CDvxSingleLock lock(&GetUsbDriverLock(), true);
    if (Handle().IsDeviceOpen())
    {
        ResetBlockBuffer();
    }
    return CGatewayUSBToNodeDrv::ResetPort(errorInfo);
}

bool CGatewayUSBToHidDrv::ApplyBaudrate(uint32_t baudrate)
{
    // The rate is only checked here; nothing is sent to the device.
    return CDvxHidHndlBase::IsBaudrateSupported(baudrate);
}

bool CGatewayUSBToHidDrv::FlushInput()
{
    // Drops what waits at the handle and leaves the block buffer untouched; ResetPort is the one
    // that empties both.
    return Handle().IsDeviceOpen() && Handle().FlushQueue();
}

bool CGatewayUSBToHidDrv::WriteData(CCommandRoot& command)
{
    return RunWriteCommand(command, [this](const uint8_t* data, uint32_t count, uint32_t& written,
                                           CErrorInfo& errorInfo) {
        LogDebug("CGatewayUSBToHidDrv::WriteData->Before");
        const bool result = WriteDataBuffer(data, count, &written, &errorInfo);
        LogDebug("CGatewayUSBToHidDrv::WriteData->After");
        return result;
    });
}

bool CGatewayUSBToHidDrv::ReadData(CCommandRoot& command)
{
    return RunReadCommand(command, kMaxReadCount,
                          [this, &command](uint8_t* buffer, uint32_t count, uint32_t& read, CErrorInfo& errorInfo) {
                              LogDebug("CGatewayUSBToHidDrv::Process_ReadData->Begin");
                              const bool result =
                                  ReadDataBlockBuffer(buffer, count, GetReadMinimum(command, count), &read, &errorInfo);
                              LogDebug("CGatewayUSBToHidDrv::Process_ReadData->After");
                              return result;
                          });
}

// Sends the pieces in order and stops at the first that fails twice; *written then holds the bytes
// of the pieces before it. With a report length of 65 the payload is 64, so 150 bytes go out as
// 64, 64 and 22. A count of 0 on an open device succeeds without sending a report.
bool CGatewayUSBToHidDrv::WriteDataBuffer(const uint8_t* data, uint32_t count, uint32_t* written,
                                          CErrorInfo* errorInfo)
{
    *written = 0;
    if (!Handle().IsDeviceOpen())
    {
        return false;
    }
    const uint16_t reportLength = Handle().GetOutputReportLength();
    // The guard keeps a length of 0 from wrapping round. A payload of 0 does not loop forever
    // either: WriteReport refuses an empty piece, and the loop ends after its second attempt.
    const uint32_t payload = reportLength > 0 ? reportLength - 1u : 0u;
    LogDebug("WriteData Buffer Before: NbOfBytesToWrite %i\n", count);
    uint32_t total = 0;
    while (total < count)
    {
        const uint32_t chunk = std::min(payload, count - total);
        bool sent = false;
        for (int attempt = 0; attempt < 2 && !sent; ++attempt)
        {
            uint32_t done = 0;
            // WriteReport clears the error first, so errorInfo tells of the last attempt only, and
            // a successful second attempt leaves no error from the first.
            sent = WriteReport(data + total, chunk, &done, errorInfo) && done == chunk;
        }
        if (!sent)
        {
            break;
        }
        total += chunk;
    }
    *written = total;
    LogDebug("WriteData Buffer End: NbOfBytesToWrite %i NbOfBytesWritten %i\n", count, total);
    return total == count;
}

bool CGatewayUSBToHidDrv::WriteReport(const uint8_t* data, uint32_t count, uint32_t* done, CErrorInfo* errorInfo)
{
    ClearError(errorInfo);
    *done = 0;
    const uint16_t reportLength = Handle().GetOutputReportLength();
    bool result = false;
    if (!Handle().IsDeviceOpen())
    {
        SetError(ErrorCode::kPortNotOpen, errorInfo);
    }
    else if (data == nullptr || count == 0 || reportLength == 0)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
    }
    else
    {
        const uint32_t payload = std::min<uint32_t>(count, reportLength - 1u);
        std::vector<uint8_t>& report = m_report;
        // m_report may still hold the bytes and the length of an input report. Refilling all of it
        // sets the size, the id byte 0 and the zeros behind a short payload.
        report.assign(reportLength, 0);
        std::memcpy(report.data() + 1, data, payload);
        const uint32_t inhibit = std::min(ReadSetting(m_writeInhibitSetting), kMaxWriteInhibit);
        if (inhibit > 0 && m_wroteReport)
        {
            // The gap is a minimum: what is left of it is slept to the microsecond, so that the
            // wait costs no processor time and ends when the gap does. A report that follows within
            // the same microsecond has the whole gap left (a clock set back shows less than none).
            for (double elapsed = m_writeTimer.GetElapsedMicroseconds(); elapsed >= 0 && elapsed < inhibit;
                 elapsed = m_writeTimer.GetElapsedMicroseconds())
            {
                // Rounding up keeps a remainder below one microsecond from becoming a sleep of 0.
                // With an inhibit of 500 and 120.4 elapsed, 379.6 are left and 380 are slept; the
                // loop then measures again in case the sleep ended early.
                CDvxClock::SleepMicroseconds(static_cast<uint64_t>(std::ceil(inhibit - elapsed)));
            }
        }
        uint32_t transferred = 0;
        const auto waitDelay = [this] { return ReadSetting(m_waitDelaySetting); };
        const CFunctionRef<uint32_t()> waitDelayRef(waitDelay);
        // The full report length is transferred even for a short payload, while *done counts the
        // caller's bytes alone.
        result = WriteHidReport(Handle(), report.data(), reportLength, {m_currentTimeout, &waitDelayRef}, &transferred);
        if (!result)
        {
            SetError(ErrorCode::kHidWriteData, errorInfo);
        }
        if (result)
        {
            *done = payload;
        }
        // Restarted after a failed transfer as well, so the second attempt in WriteDataBuffer also
        // keeps the gap.
        m_writeTimer.Reset();
        m_writeTimer.Start();
        m_wroteReport = true;
    }
    TraceWriteData(result, data, count, done);
    return result;
}

bool CGatewayUSBToHidDrv::ReadDataBlockBuffer(uint8_t* destination, uint32_t count, uint32_t minimum,
                                              uint32_t* read, CErrorInfo* errorInfo)
{
    LogDebug("ReadData BlockBuffer Before: NbOfBytesToRead %i\n", count);
    *read = 0;
    bool result = false;
    // Bytes already gathered can be handed out with the device closed, provided they reach the
    // minimum; otherwise an open device is needed to fetch more.
    if (destination != nullptr && count > 0 && (GetUnreadCount() >= minimum || Handle().IsDeviceOpen()))
    {
        result = true;
        while (result && GetUnreadCount() < minimum)
        {
            // Two failures in a row end the read; what came stays for the next one.
            result = ReadReport(errorInfo) || ReadReport(errorInfo);
        }
        if (result)
        {
            // Beyond the minimum, what the reports brought already goes too.
            const uint32_t taken = std::min(count, GetUnreadCount());
            std::memcpy(destination, m_blockBuffer.data() + m_readPosition, taken);
            // Only the position moves on; the bytes themselves are shifted when
            // AppendToBlockBuffer runs out of room.
            m_readPosition += taken;
            *read = taken;
        }
    }
    LogDebug("ReadData BlockBuffer End: NbOfBytesToRead %i NbOfBytesRead %i\n", count, *read);
    return result;
}

bool CGatewayUSBToHidDrv::ReadReport(CErrorInfo* errorInfo)
{
    ClearError(errorInfo);
    CDvxHidHndlBase& handle = Handle();
    const uint16_t reportLength = handle.GetInputReportLength();
    if (!handle.IsDeviceOpen())
    {
        SetError(ErrorCode::kPortNotOpen, errorInfo);
        return false;
    }
    if (reportLength == 0)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    // Only the bytes the report brought are taken from it: the buffer needs no clearing.
    std::vector<uint8_t>& report = m_report;
    report.resize(reportLength);
    uint32_t transferred = 0;
    const auto waitDelay = [this] { return ReadSetting(m_waitDelaySetting); };
    const CFunctionRef<uint32_t()> waitDelayRef(waitDelay);
    // A transfer of 0 bytes counts as a failure, which also keeps the subtraction of the id byte
    // below from wrapping round.
    if (!ReadHidReport(handle, report.data(), reportLength, {m_currentTimeout, &waitDelayRef}, &transferred) ||
        transferred == 0)
    {
        SetError(ErrorCode::kHidReadData, errorInfo);
        return false;
    }
    // The cap keeps the copy inside m_report. A transfer of 65 bytes appends 64; one of a single
    // byte appends nothing and still succeeds, so the caller reads on.
    AppendToBlockBuffer(report.data() + 1, std::min<uint32_t>(transferred, reportLength) - 1);
    return true;
}

// Makes room by compacting first and grows only if that is not enough. With 1024 bytes, fill 1000,
// read 900 and 63 to add, the 100 unread bytes move to the front and the fill ends at 163. With
// read at 0 nothing is gained, and the buffer grows to 2048.
void CGatewayUSBToHidDrv::AppendToBlockBuffer(const uint8_t* bytes, uint32_t count)
{
    if (m_fillPosition + count > m_blockBuffer.size())
    {
        // The bytes already read go first; a longer answer than the buffer holds grows it.
        std::memmove(m_blockBuffer.data(), m_blockBuffer.data() + m_readPosition, GetUnreadCount());
        m_fillPosition -= m_readPosition;
        m_readPosition = 0;
        if (m_fillPosition + count > m_blockBuffer.size())
        {
            m_blockBuffer.resize(std::max<size_t>(m_blockBuffer.size() * 2, m_fillPosition + count));
        }
    }
    std::memcpy(m_blockBuffer.data() + m_fillPosition, bytes, count);
    m_fillPosition += count;
}

void CGatewayUSBToHidDrv::ResetBlockBuffer()
{
    // The bytes past the fill position are never read: only the positions go back (and the
    // buffer keeps what it grew to).
    if (m_blockBuffer.size() < kBlockBufferSize)
    {
        m_blockBuffer.assign(kBlockBufferSize, 0);
    }
    m_fillPosition = 0;
    m_readPosition = 0;
}
