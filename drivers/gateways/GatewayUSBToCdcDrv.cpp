/*
 * Moves the bytes of USB read and write commands through a CDC driver handle, on top of the shared
 * USB gateway base. ProcessCommand routes a command to WriteData or ReadData, and both check that
 * the device is open and then call Transfer. Transfer makes up to two attempts within one shared
 * time-out and counts the bytes over both. A closed device makes either command fail without a
 * code, while a failed transfer sets one.
 */
#include "drivers/gateways/GatewayUSBToCdcDrv.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "interface/Command_I_USB.h"

namespace
{
// The CDC gateway writes the HID gateway's trace texts.
constexpr const char* kClassName = "CGatewayUSBToHidDrv";
constexpr const char* kProducerName = "GatewayCDCToHidDrv";
constexpr uint16_t kDefaultProductId = 0xF001;
} // namespace

// The base takes ownership of the CDC handle made here; the methods below reach it again through
// Handle(). The only device id given is the one built from kDefaultProductId.
CGatewayUSBToCdcDrv::CGatewayUSBToCdcDrv()
    : CGatewayUSBToNodeDrv(std::make_unique<CDvxCdcHndl>(), kProducerName, {MakerDeviceId(kDefaultProductId)}, true)
{
}

std::unique_ptr<CGateway> CGatewayUSBToCdcDrv::Clone() const
{
    // The new gateway makes its own CDC handle in its constructor, so it does not share an open
    // device with this one.
    auto clone = std::make_unique<CGatewayUSBToCdcDrv>();
    clone->CopyFrom(*this);
    return clone;
}

int CGatewayUSBToCdcDrv::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t, uintptr_t)
{
    return DispatchCommand<CGatewayUSBToCdcDrv>(command, lowerLayer, kClassName,
                                                {{CCommand_I_USB::kWriteData, &CGatewayUSBToCdcDrv::WriteData},
                                                 {CCommand_I_USB::kReadData, &CGatewayUSBToCdcDrv::ReadData}});
}

bool CGatewayUSBToCdcDrv::ApplyBaudrate(uint32_t baudrate)
{
    return Handle().SetBaudrate(baudrate);
}

bool CGatewayUSBToCdcDrv::FlushInput()
{
    return Handle().PurgeDevice();
}

bool CGatewayUSBToCdcDrv::WriteData(CCommandRoot& command)
{
    return RunWriteCommand(command, [this](const uint8_t* data, uint32_t count, uint32_t& written,
                                           CErrorInfo& errorInfo) {
        LogDebug("CGatewayUSBToHidDrv::WriteData->Before");
        bool result = false;
        if (Handle().IsDeviceOpen())
        {
            LogDebug("WriteData Buffer Before: NbOfBytesToWrite %i\n", count);
            // An empty write on an open device succeeds without a transfer. The null first
            // argument is what tells Transfer to write, and the minimum equals the count because a
            // write has to send everything.
            result = count == 0 || Transfer(nullptr, data, count, count, &written);
            LogDebug("WriteData Buffer End: NbOfBytesToWrite %i NbOfBytesWritten %i\n", count, written);
            // Comes before the error is set, so failed writes are traced with the count they
            // reached.
            TraceWriteData(result, data, count, &written);
            if (!result)
            {
                SetError(ErrorCode::kUsbWriteData, &errorInfo);
            }
        }
        LogDebug("CGatewayUSBToHidDrv::WriteData->After");
        return result;
    });
}

bool CGatewayUSBToCdcDrv::ReadData(CCommandRoot& command)
{
    return RunReadCommand(command, kMaxReadCount,
                          [this, &command](uint8_t* buffer, uint32_t count, uint32_t& read, CErrorInfo& errorInfo) {
                              LogDebug("CGatewayUSBToHidDrv::Process_ReadData->Begin");
                              LogDebug("ReadData Before: NbOfBytesToRead %i\n", count);
                              bool result = false;
                              // A closed device, a missing buffer or a count of 0 skips the
                              // transfer and leaves the command failed without a code.
                              if (Handle().IsDeviceOpen() && buffer != nullptr && count > 0)
                              {
                                  // The minimum may be below count, so a read can succeed with
                                  // fewer bytes than asked for; read then holds the real number.
                                  result = Transfer(buffer, nullptr, GetReadMinimum(command, count), count, &read);
                                  LogDebug("ReadData End: NbOfBytesToRead %i NbOfBytesRead %i\n", count, read);
                                  TraceReadData(result, buffer, count, &read);
                                  if (!result)
                                  {
                                      SetError(ErrorCode::kUsbReadData, &errorInfo);
                                  }
                              }
                              LogDebug("CGatewayUSBToHidDrv::Process_ReadData->After");
                              return result;
                          });
}

// A non-null readBuffer selects reading, otherwise writeBuffer is sent. The minimum matters for
// reads only and must not exceed count. The byte total is stored in done on failure too, so done
// must not be null.
bool CGatewayUSBToCdcDrv::Transfer(uint8_t* readBuffer, const uint8_t* writeBuffer, uint32_t minimum, uint32_t count,
                                   uint32_t* done)
{
    const uint32_t start = CDvxClock::GetTickCount();
    uint32_t total = 0;
    bool result = false;
    // A second attempt continues where the first stopped. If a read of 100 bytes with a time-out
    // of 500 fails after 120 ticks with 60 bytes, the second asks for 40 more, placed at offset
    // 60, within 380 ticks.
    for (int attempt = 0; attempt < 2 && !result; ++attempt)
    {
        // The first attempt has the whole time-out; a second one follows only a first that
        // stopped short of the minimum.
        const uint32_t elapsed = attempt == 0 ? 0 : CDvxClock::TicksSince(start);
        // The comparison keeps the unsigned subtraction from wrapping. Once the time is used up,
        // the second attempt still runs, with a time-out of 0.
        const uint32_t remaining = elapsed < m_currentTimeout ? m_currentTimeout - elapsed : 0;
        uint32_t moved = 0;
        result = readBuffer != nullptr
                     ? Handle().ReadBytes(readBuffer + total, minimum - total, count - total, &moved, remaining)
                     : Handle().WriteBytes(writeBuffer + total, count - total, &moved, remaining);
        // Bytes of a failed attempt count as well; otherwise the second attempt would overwrite
        // data already read or send data twice.
        total += moved;
    }
    *done = total;
    return result;
}
