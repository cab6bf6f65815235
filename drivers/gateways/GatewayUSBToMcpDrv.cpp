/*
 * Runs SPI transfers and configuration commands over a bridge that is spoken to in HID reports.
 * Everything ends in ExchangeReport, which writes one request, reads one answer and checks that
 * the two belong together. SendReceiveSpiData first has SetTransferSize announce the total length,
 * then repeats TransferSpiData until the bridge reports the end or the time-out passes. The
 * configuration commands use SendBridgeCommand and QueryBridgeCommand instead. m_transferSize
 * remembers the length last set, so that equal transfers skip the settings exchange; it is put to
 * 0 wherever that memory must not be relied on.
 */
#include "drivers/gateways/GatewayUSBToMcpDrv.h"

#include "core/log/Log.h"
#include "core/platform/DvxClock.h"
#include "core/platform/DvxCurrentIds.h"
#include "interface/Command_I_USB.h"
#include "interface/UsbDeviceIdList.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr const char* kClassName = "CGatewayUSBToMcpDrv";
constexpr const char* kProducerName = "GatewayMCPToHidDrv";
constexpr uint8_t kTransferCommand = 0x42;
constexpr uint8_t kReadSettingsCommand = 0x41;
constexpr uint8_t kWriteSettingsCommand = 0x40;
constexpr uint8_t kCancelCommand = 0x11;
constexpr uint8_t kSendEightBytesCommand = 0x70;
constexpr uint8_t kFirstErrorStatus = 0xF7;
constexpr uint8_t kLastErrorStatus = 0xFD;
constexpr uint8_t kTransferFinished = 0x10;
constexpr uint8_t kTransferStartedNoData = 0x20;
constexpr uint8_t kTransferGoesOn = 0x30;
constexpr size_t kSettingsBytes = 20;
constexpr size_t kTransferSizeOffset = 14;
// The position is also the parameter index of the block commands: parameter 0 belongs to 0x20 and
// parameter 4 to 0x40. Changing the order changes which block a caller's parameter reaches.
constexpr uint8_t kBlockSubCommands[] = {0x20, 0x10, 0x30, 0x50, 0x40};

// One configuration command on a single block: its id, the bridge command and whether it writes.
struct SBlockCommand
{
    uint32_t commandId;
    uint8_t bridgeCommand;
    bool writes;
    size_t bytes;
};
// RunConfigurationCommand uses the entry it finds without testing for the end of the table, so
// each command id sent there that has no branch of its own must be listed here.
constexpr SBlockCommand kBlockCommands[] = {
    {CGatewayUSBToMcpDrv::kWriteTransferSettings, kWriteSettingsCommand, true, kSettingsBytes},
    {CGatewayUSBToMcpDrv::kReadTransferSettings, kReadSettingsCommand, false, kSettingsBytes},
    {CGatewayUSBToMcpDrv::kWriteBlock21, 0x21, true, 60},
    {CGatewayUSBToMcpDrv::kReadBlock20, 0x20, false, 60},
    {CGatewayUSBToMcpDrv::kWriteBlock32, 0x32, true, 60},
    {CGatewayUSBToMcpDrv::kReadBlock33, 0x33, false, 60},
    {CGatewayUSBToMcpDrv::kWriteBlock30, 0x30, true, 60},
    {CGatewayUSBToMcpDrv::kReadBlock31, 0x31, false, 60},
};

void LogInfo(const char* text)
{
    const CCommunicationMessageLevel level(3);
    if (IsLogEnabled(LogTypeInfo, level))
    {
        Log(LogTypeInfo, level, CStdStr(text));
    }
}

// Input parameter i's bytes, at most the payload, zero-filled.
CGatewayUSBToMcpDrv::Payload InputPayload(const CCommandRoot& command, int index, size_t limit)
{
    CGatewayUSBToMcpDrv::Payload payload{};
    const uint32_t length = std::min<uint32_t>(command.GetParameterLength(index), static_cast<uint32_t>(limit));
    // Fetched into a separate buffer, so that a failed fetch leaves the payload all zero. The
    // limit must not exceed the payload's size, because the copy below relies on it.
    std::vector<uint8_t> bytes(length);
    if (length > 0 && command.GetParameterData(index, bytes.data(), length))
    {
        std::copy(bytes.begin(), bytes.end(), payload.begin());
    }
    return payload;
}

std::vector<CStdStr> DefaultIds()
{
    return {CStdStr("VID_04D8&PID_00DE"), CGatewayUSBToNodeDrv::MakerDeviceId(0x2D01),
            CGatewayUSBToNodeDrv::MakerDeviceId(0x0000)};
}
} // namespace

CGatewayUSBToMcpDrv::CGatewayUSBToMcpDrv()
    : CGatewayUSBToNodeDrv(std::make_unique<CDvxMcpHndl>(), kProducerName, DefaultIds(), false),
      m_blockBuffer(*this)
{
}

std::unique_ptr<CGateway> CGatewayUSBToMcpDrv::Clone() const
{
    // Going through the constructor ties the clone's block buffer to the clone, not to this
    // gateway.
    auto clone = std::make_unique<CGatewayUSBToMcpDrv>();
    clone->CopyFrom(*this);
    return clone;
}

int CGatewayUSBToMcpDrv::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t, uintptr_t)
{
    using Handler = bool (CGatewayUSBToMcpDrv::*)(CCommandRoot&);
    // One handler serves all the configuration commands and tells them apart by the command id.
    constexpr Handler configure = &CGatewayUSBToMcpDrv::RunConfigurationCommand;
    return DispatchCommand<CGatewayUSBToMcpDrv>(
        command, lowerLayer, kClassName,
        {{CCommand_I_USB::kWriteData, &CGatewayUSBToMcpDrv::WriteData},
         {CCommand_I_USB::kReadData, &CGatewayUSBToMcpDrv::ReadData},
         {kSendEightBytes, configure}, {kWriteBlocks, configure}, {kReadBlocks, configure},
         {kWriteTransferSettings, configure}, {kReadTransferSettings, configure}, {kWriteBlock21, configure},
         {kReadBlock20, configure}, {kWriteBlock32, configure}, {kReadBlock33, configure},
         {kWriteBlock30, configure}, {kReadBlock31, configure}, {kRawExchange, configure}});
}

bool CGatewayUSBToMcpDrv::SetDeviceFilter(const CStdStr& driverName, const CStdStr& deviceFilter)
{
    const bool result = CGatewayUSBToNodeDrv::SetDeviceFilter(driverName, deviceFilter);
    if (result)
    {
        WriteIgnoreSerialNumberFlags();
    }
    return result;
}

bool CGatewayUSBToMcpDrv::ApplyPortSettings(uint32_t baudrate, uint32_t timeout, bool changeOnly,
                                            CErrorInfo* errorInfo, bool takeLock)
{
    if (IsDeviceOpen())
    {
        // Forgetting the length makes the next transfer read the bridge's settings again, even if
        // it is as long as the last one.
        m_transferSize = 0;
    }
    return CGatewayUSBToNodeDrv::ApplyPortSettings(baudrate, timeout, changeOnly, errorInfo, takeLock);
}

bool CGatewayUSBToMcpDrv::ApplyBaudrate(uint32_t)
{
    // Any rate is accepted, and nothing is sent to the bridge for it.
    return true;
}

bool CGatewayUSBToMcpDrv::FlushInput()
{
    return IsDeviceOpen() && Handle().FlushQueue();
}

bool CGatewayUSBToMcpDrv::WriteData(CCommandRoot& command)
{
    return RunWriteCommand(command, [this](const uint8_t* data, uint32_t count, uint32_t& written, CErrorInfo&) {
        m_blockBuffer.Reset();
        return m_blockBuffer.WriteData(data, count, &written);
    });
}

bool CGatewayUSBToMcpDrv::ReadData(CCommandRoot& command)
{
    return RunReadCommand(command, kMaxReadCount,
                          [this, &command](uint8_t* buffer, uint32_t count, uint32_t& read, CErrorInfo&) {
                              return m_blockBuffer.ReadData(buffer, GetReadMinimum(command, count), &read);
                          });
}

// Puts the data behind an id byte of 0 and fills the rest of the report with zeros. *written
// counts data bytes without the id, and data beyond the report's room is left out, so callers
// compare *written with what they asked for.
bool CGatewayUSBToMcpDrv::WriteBridgeReport(const uint8_t* data, uint32_t count, uint32_t* written)
{
    *written = 0;
    const uint16_t length = Handle().GetOutputReportLength();
    // A length below 2 has no room for data behind the id byte.
    if (!IsDeviceOpen() || length < 2)
    {
        return false;
    }
    std::vector<uint8_t> report(length, 0);
    const uint32_t copied = std::min<uint32_t>(count, length - 1u);
    std::memcpy(report.data() + 1, data, copied);
    uint32_t transferred = 0;
    const bool result = WriteHidReport(Handle(), report.data(), length, {m_currentTimeout}, &transferred);
    if (result)
    {
        *written = copied;
    }
    TraceWriteData(result, data, count, written);
    return result;
}

bool CGatewayUSBToMcpDrv::ReadBridgeReport(uint8_t* buffer, uint32_t capacity, uint32_t* read)
{
    *read = 0;
    const uint16_t length = Handle().GetInputReportLength();
    if (!IsDeviceOpen() || length == 0)
    {
        return false;
    }
    std::vector<uint8_t> report(length, 0);
    uint32_t transferred = 0;
    // The test for 0 must come before the subtraction, which would wrap round. A report with more
    // data than the buffer holds is refused whole, not cut.
    if (!ReadHidReport(Handle(), report.data(), length, {m_currentTimeout}, &transferred) || transferred == 0 ||
        transferred - 1 > capacity)
    {
        return false;
    }
    std::memcpy(buffer, report.data() + 1, transferred - 1);
    *read = transferred - 1;
    return true;
}

// Succeeds only if full-sized reports went both ways, the answer begins with the request's command
// byte and its status byte is 0. The caller's answer buffer is written on success alone.
bool CGatewayUSBToMcpDrv::ExchangeReport(const uint8_t* request, uint8_t* answer, CErrorInfo* errorInfo)
{
    const uint16_t outputLength = Handle().GetOutputReportLength();
    const uint16_t inputLength = Handle().GetInputReportLength();
    if (outputLength < 2 || inputLength < 2)
    {
        return false;
    }
    // A device with shorter reports still gets the request and can return an error status, but the
    // size test further down keeps such an exchange from succeeding.
    const uint32_t toWrite = std::min<uint32_t>(outputLength - 1u, kReportBytes);
    const uint32_t toRead = std::min<uint32_t>(inputLength - 1u, kReportBytes);
    uint8_t received[kReportBytes] = {};
    uint32_t written = 0;
    uint32_t read = 0;
    if (!WriteBridgeReport(request, toWrite, &written) || written != toWrite ||
        !ReadBridgeReport(received, toRead, &read) || read != toRead || received[0] != request[0])
    {
        return false;
    }
    const uint8_t status = received[1];
    // Statuses from 0xF7 to 0xFD are passed on as the error code. Any other status but 0 fails
    // too, without setting a code: 0xF8 is reported, 0x01 is not.
    if (status >= kFirstErrorStatus && status <= kLastErrorStatus && errorInfo != nullptr)
    {
        errorInfo->SetError(status);
    }
    if (status != 0 || toWrite != kReportBytes || toRead != kReportBytes)
    {
        return false;
    }
    std::memcpy(answer, received, kReportBytes);
    return true;
}

// The request holds the command in byte 0, the subcommand in byte 1, zeros in bytes 2 and 3 and
// the payload from byte 4.
bool CGatewayUSBToMcpDrv::SendBridgeCommand(uint8_t command, uint8_t subCommand, const Payload& payload,
                                            CErrorInfo* errorInfo)
{
    uint8_t request[kReportBytes] = {command, subCommand};
    std::copy(payload.begin(), payload.end(), request + 4);
    uint8_t answer[kReportBytes] = {};
    // For these three commands byte 2 of the answer must repeat the subcommand, so an answer about
    // another block is not taken for this one. For other commands that byte is not looked at.
    const bool echoesSubCommand = command == 0x50 || command == 0x60 || command == 0x61;
    return IsDeviceOpen() && ExchangeReport(request, answer, errorInfo) &&
           (!echoesSubCommand || answer[2] == subCommand);
}

bool CGatewayUSBToMcpDrv::QueryBridgeCommand(uint8_t command, uint8_t subCommand, Payload& payload,
                                             CErrorInfo* errorInfo)
{
    uint8_t request[kReportBytes] = {command, subCommand};
    uint8_t answer[kReportBytes] = {};
    const bool echoesSubCommand = command == 0x50 || command == 0x60 || command == 0x61;
    if (!IsDeviceOpen() || !ExchangeReport(request, answer, errorInfo) ||
        (echoesSubCommand && answer[2] != subCommand))
    {
        return false;
    }
    // The payload is replaced only here, so after a failure the caller still has what it passed
    // in.
    std::copy(answer + 4, answer + kReportBytes, payload.begin());
    return true;
}

// Changes the length inside the bridge's current settings and sends them back, so the other
// settings keep their values. m_transferSize changes only when the bridge is known to hold the new
// length; a failure leaves it as it was.
bool CGatewayUSBToMcpDrv::SetTransferSize(uint32_t size)
{
    if (size == m_transferSize)
    {
        LogDebug("TransferSize Equal: NbOfBytesToTransfer %i", size);
        return true;
    }
    LogDebug("SetTransferSize Before: NbOfBytesToTransfer %i", size);
    Payload settings{};
    // The length has two bytes in the settings, so anything above 65535 is refused before the
    // bridge is asked.
    if (size > 0xFFFF || !QueryBridgeCommand(kReadSettingsCommand, 0, settings, nullptr))
    {
        return false;
    }
    const uint32_t current = settings[kTransferSizeOffset] | static_cast<uint32_t>(settings[kTransferSizeOffset + 1]) << 8;
    bool result = true;
    if (current != size)
    {
        // Low byte first: a size of 300 is 0x012C and is stored as 0x2C, then 0x01.
        settings[kTransferSizeOffset] = static_cast<uint8_t>(size & 0xFF);
        settings[kTransferSizeOffset + 1] = static_cast<uint8_t>(size >> 8);
        // The answer's bytes behind the settings are not sent back.
        std::fill(settings.begin() + kSettingsBytes, settings.end(), 0);
        result = SendBridgeCommand(kWriteSettingsCommand, 0, settings, nullptr);
    }
    if (result)
    {
        m_transferSize = size;
    }
    LogDebug("SetTransferSize After: NbOfBytesToTransfer %i", size);
    return result;
}

// Does one step of a transfer: sends up to one payload and takes what the bridge has received so
// far. All outputs are cleared first, so a refused step reports 0 bytes both ways and the caller
// can repeat it with the same arguments.
bool CGatewayUSBToMcpDrv::TransferSpiData(uint32_t transferSize, const uint8_t* data, uint32_t toSend,
                                          uint32_t* sent, uint8_t* receive, uint32_t capacity, uint32_t* received,
                                          uint8_t* engineState, CErrorInfo* errorInfo)
{
    *sent = 0;
    *received = 0;
    *engineState = 0;
    if (errorInfo != nullptr)
    {
        *errorInfo = CErrorInfo();
    }
    if (data == nullptr && receive == nullptr)
    {
        return false;
    }
    LogDebug("TransferSpiData Before: Size %i, NbOfBytesToSend %i NbOfBytesToRead %i (ThreadId %i)", transferSize,
             toSend, capacity, static_cast<int>(DvxGetCurrentThreadId()));
    const uint32_t sending = data != nullptr ? std::min(toSend, kPayloadBytes) : 0;
    // The length byte covers the whole remaining transfer, not just the data: with 4 bytes to send
    // and 6 to read it is 10, and the places behind the 4 data bytes stay zero.
    uint8_t request[kReportBytes] = {kTransferCommand, static_cast<uint8_t>(std::min(transferSize, kPayloadBytes))};
    if (sending > 0)
    {
        std::memcpy(request + 4, data, sending);
    }
    uint8_t answer[kReportBytes] = {};
    const bool result = ExchangeReport(request, answer, errorInfo);
    if (result)
    {
        *engineState = answer[3];
        // The count in byte 2 comes from the bridge, so it is capped by the caller's room and by
        // the payload before anything is copied.
        if (receive != nullptr && capacity > 0)
        {
            *received = std::min({capacity, static_cast<uint32_t>(answer[2]), kPayloadBytes});
            std::memcpy(receive, answer + 4, *received);
        }
        *sent = sending;
    }
    LogDebug("TransferSpiData After: Result %i, NbOfBytesToSend %i NbOfBytesToRead %i NbOfBytesRead %i "
             "EngineStatus 0x%.8X",
             result ? 1 : 0, toSend, capacity, *received, static_cast<unsigned int>(*engineState));
    return result;
}

// SPI brings in one byte for each byte sent out, so the area takes toSend + toRead bytes and the
// wanted answer starts behind the first toSend. With 2 to send and 3 to read, 5 bytes come in and
// the last 3 are the answer. The answer is filled only when the transfer is complete.
bool CGatewayUSBToMcpDrv::SendReceiveSpiData(const uint8_t* data, uint32_t toSend, uint8_t* answer, uint32_t toRead)
{
    uint32_t size = toSend + toRead;
    if (size == 0 || !SetTransferSize(size))
    {
        return false;
    }
    LogDebug("SendReceiveSpiData Before: NbOfBytesToSend %i NbOfBytesToRead %i", toSend, toRead);
    std::vector<uint8_t> area(size, 0);
    uint32_t sentSoFar = 0;
    uint32_t receivedSoFar = 0;
    uint32_t room = size;
    bool result = false;
    // Whole milliseconds: a difference of the time-out itself may be up to a millisecond short of
    // it, so the polling goes on until the difference is past the time-out.
    const uint32_t start = CDvxClock::GetTickCount();
    while (!result && CDvxClock::TicksSince(start) <= m_currentTimeout)
    {
        uint32_t sent = 0;
        uint32_t received = 0;
        uint8_t engineState = 0;
        // A transfer the bridge refuses is polled again.
        if (!TransferSpiData(size, data != nullptr ? data + sentSoFar : nullptr, toSend - sentSoFar, &sent,
                             area.data() + receivedSoFar, room, &received, &engineState, nullptr))
        {
            continue;
        }
        size -= std::min(size, sent);
        sentSoFar += sent;
        receivedSoFar += received;
        // room is what is still free in the area. It is passed on as the capacity of the next
        // step, so the received bytes cannot run past the area's end.
        room -= std::min(room, received);
        if (engineState == kTransferFinished && room != 0)
        {
            LogInfo("Engine State: MSTES_TRANSFER_FINISHED_NO_MORE_DATA -> Restart");
            // The bridge ended early, so a new transfer is announced for the rest. If all 4 bytes
            // were sent and 7 of 10 came in, room is 3 and the new size is 3. Clearing the
            // remembered length first forces the settings to be read again.
            m_transferSize = 0;
            size = (toSend - sentSoFar) + room;
            SetTransferSize(size);
        }
        else if (engineState == kTransferFinished)
        {
            LogInfo("Engine State: MSTES_TRANSFER_FINISHED_NO_MORE_DATA - Finished");
            if (answer != nullptr && toRead > 0)
            {
                std::memcpy(answer, area.data() + toSend, toRead);
            }
            result = true;
        }
        else if (engineState == kTransferStartedNoData)
        {
            LogInfo("Engine State: MSTES_TRANSFER_STARTED_NO_DATA_TO_RECEIVE");
        }
        else if (engineState == kTransferGoesOn)
        {
            LogInfo("Engine State: MSTES_TRANSFER_NOT_FINISHED_DATA_RECEIVED");
            // All bytes are in but the bridge has not reported the end: polling goes on with no
            // room left until it does, and the next transfer will not rely on the remembered
            // length.
            if (room == 0)
            {
                m_transferSize = 0;
            }
        }
    }
    LogDebug("SendReceiveSpiData After: Result %i, NbOfBytesToSend %i NbOfBytesToRead %i", result ? 1 : 0, toSend,
             toRead);
    return result;
}

// Each piece of at most one payload is a complete transfer of its own, and what comes in meanwhile
// is dropped. If a piece fails, *written still counts those before it; a count of 0 succeeds on an
// open device.
bool CGatewayUSBToMcpDrv::WriteDataDirect(const uint8_t* data, uint32_t count, uint32_t* written)
{
    *written = 0;
    if (!IsDeviceOpen())
    {
        return false;
    }
    LogDebug("WriteData Before: NbOfBytesToWrite %i", count);
    bool result = true;
    while (result && *written < count)
    {
        const uint32_t piece = std::min(count - *written, kPayloadBytes);
        result = SendReceiveSpiData(data + *written, piece, nullptr, 0);
        *written += result ? piece : 0;
    }
    LogDebug("WriteData After: NbOfBytesToWrite %i, NbOfBytesToWritten %i", count, *written);
    return result;
}

bool CGatewayUSBToMcpDrv::ReadDataDirect(uint8_t* buffer, uint32_t count, uint32_t* read)
{
    *read = 0;
    if (!IsDeviceOpen())
    {
        return false;
    }
    LogDebug("ReadData Before: NbOfBytesToRead %i", count);
    bool result = true;
    while (result && *read < count)
    {
        const uint32_t piece = std::min(count - *read, kPayloadBytes);
        // With no data given, the request's payload stays zero while the bytes are read.
        result = SendReceiveSpiData(nullptr, 0, buffer + *read, piece);
        *read += result ? piece : 0;
    }
    LogDebug("ReadData After: NbOfBytesToRead %i, NbOfBytesRead %i", count, *read);
    return result;
}

bool CGatewayUSBToMcpDrv::RunConfigurationCommand(CCommandRoot& command)
{
    return RunLockedCommand(command, [this, &command](CErrorInfo& errorInfo) {
        const uint32_t id = command.GetCommandId();
        // Handled before the open check, because a raw exchange also resets the block buffer when
        // the device is closed.
        if (id == kRawExchange)
        {
            return RawExchange(command, errorInfo);
        }
        if (!IsDeviceOpen())
        {
            return false;
        }
        if (id == kSendEightBytes)
        {
            uint8_t request[kReportBytes] = {kSendEightBytesCommand};
            const Payload bytes = InputPayload(command, 0, 8);
            std::copy(bytes.begin(), bytes.begin() + 8, request + 4);
            uint8_t answer[kReportBytes] = {};
            return ExchangeReport(request, answer, &errorInfo);
        }
        if (id == kWriteBlocks || id == kReadBlocks)
        {
            bool result = true;
            // The first failing block ends the loop; blocks written before it are not taken back.
            for (int i = 0; i < 5 && result; ++i)
            {
                const uint8_t subCommand = kBlockSubCommands[i];
                if (id == kWriteBlocks)
                {
                    Payload payload = InputPayload(command, i, kPayloadBytes);
                    if (subCommand == 0x20)
                    {
                        // Clears the top bit of byte 14 in block 0x20 whatever the caller passed:
                        // 0x85 goes out as 0x05.
                        payload[14] &= 0x7F;
                    }
                    result = SendBridgeCommand(0x60, subCommand, payload, &errorInfo);
                }
                else
                {
                    Payload payload{};
                    result = QueryBridgeCommand(0x61, subCommand, payload, &errorInfo);
                    // Set even if the query failed; the parameter is then all zeros, since
                    // QueryBridgeCommand left the payload alone.
                    command.SetReturnParameterData(i, payload.data(), kPayloadBytes);
                }
            }
            return result;
        }
        const auto* entry = std::find_if(std::begin(kBlockCommands), std::end(kBlockCommands),
                                         [id](const SBlockCommand& block) { return block.commandId == id; });
        if (entry->writes)
        {
            return SendBridgeCommand(entry->bridgeCommand, 0, InputPayload(command, 0, entry->bytes), &errorInfo);
        }
        Payload payload{};
        const bool result = QueryBridgeCommand(entry->bridgeCommand, 0, payload, &errorInfo);
        // Unlike the five-block read above, a failed query leaves the return parameter unset here.
        if (result)
        {
            command.SetReturnParameterData(0, payload.data(), static_cast<uint32_t>(entry->bytes));
        }
        return result;
    });
}

bool CGatewayUSBToMcpDrv::RawExchange(CCommandRoot& command, CErrorInfo& errorInfo)
{
    if (IsDeviceOpen())
    {
        // The result is not looked at: whether or not there was something to cancel, the exchange
        // goes on. The flush comes second, so that input still waiting is not taken for the answer
        // to the next request.
        SendBridgeCommand(kCancelCommand, 0, Payload{}, &errorInfo);
        FlushInput();
    }
    m_blockBuffer.Reset();
    const uint32_t toSend = command.GetParameterLength(0);
    uint32_t toRead = 0;
    command.GetParameterData(1, &toRead, sizeof(toRead));
    // With nothing to send or read the command serves as a plain reset, and it succeeds on a
    // closed device too.
    if (toSend == 0 && toRead == 0)
    {
        return true;
    }
    // The lengths come from the command, so they are checked before any memory is reserved for
    // them.
    if (!IsDeviceOpen() || toRead > kMaxReadCount || toSend > kMaxReadCount)
    {
        return false;
    }
    std::vector<uint8_t> data(toSend);
    if (toSend > 0)
    {
        command.GetParameterData(0, data.data(), toSend);
    }
    std::vector<uint8_t> answer(toRead);
    const bool result = SendReceiveSpiData(data.empty() ? nullptr : data.data(), toSend,
                                           answer.empty() ? nullptr : answer.data(), toRead);
    // All or nothing: after a failure 0 bytes are reported as sent and the answer has length 0,
    // even if some pieces had gone through.
    const uint32_t sent = result ? toSend : 0;
    command.SetReturnParameterData(0, &sent, sizeof(sent));
    command.SetReturnParameterData(1, answer.data(), result ? toRead : 0);
    return result;
}
