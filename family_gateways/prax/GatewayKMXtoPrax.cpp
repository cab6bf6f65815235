/*
 * Carries object reads and writes, and the servo, store and reboot operations built on them, to a
 * device over a route. Each Dcs wrapper runs one prebuilt command that the gateway owns and copies
 * its returns out. ReadObject and WriteObject give these wrappers as steps to CObjectAccessRoad,
 * which runs the transfer, while the servo and parameter methods go through the word helpers. The
 * commands are reused from call to call, so their returns must be read before the same command
 * runs again. Segment commands only make sense after the matching initiate command.
 */
#include "family_gateways/prax/GatewayKMXtoPrax.h"

#include "core/command/CommandRoot.h"
#include "core/command/LayerParameterStack.h"
#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "device/Command_DCS_Prax.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/ObjectAccessRoad.h"
#include "family_gateways/PrebuiltDcsCommand.h"

#include <algorithm>
#include <array>

namespace
{
constexpr uint32_t kReadObject = 0x40010;
constexpr uint32_t kWriteObject = 0x40011;
constexpr uint32_t kInitiateSegmentedRead = 0x40012;
constexpr uint32_t kInitiateSegmentedWrite = 0x40013;
constexpr uint32_t kSegmentRead = 0x40014;
constexpr uint32_t kSegmentWrite = 0x40015;
constexpr uint32_t kAbortSegmentedTransfer = 0x40016;

constexpr uint32_t kMaxWriteSegment = 59;
constexpr uint32_t kUserAbortCode = 0xFFFFFFFF;
constexpr uint8_t kToggleBit = 0x01;
constexpr uint8_t kLastSegmentBit = 0x02;
constexpr uint8_t kEnableBit = 0x01;
constexpr uint32_t kParameterTimeout = 5000;
constexpr uint16_t kSignOfLife = 0x2003;
constexpr uint32_t kRebootPollInterval = 10;

using PrebuiltDcsCommand::CopyReturnBytes;
using PrebuiltDcsCommand::GetReturn;
using PrebuiltDcsCommand::NoReturns;
using PrebuiltDcsCommand::RunPrebuilt;
using PrebuiltDcsCommand::SBytes;

void SetBadDeviceState(CErrorInfo* errorInfo)
{
    if (errorInfo != nullptr)
    {
        errorInfo->SetErrorWithProducer(ErrorCode::kBadDeviceState, nullptr);
    }
}
}

CGatewayKMXtoPrax::CGatewayKMXtoPrax()
{
    m_upperLayer = Layer::Application;
    m_lowerLayer = Layer::Device;
    CreateObjectDictionaryCommands();
}

CGatewayKMXtoPrax::~CGatewayKMXtoPrax() = default;

// Builds one command object per service. The wrappers use these members without a null check of
// their own, so the constructor creates them all before any call can arrive.
void CGatewayKMXtoPrax::CreateObjectDictionaryCommands()
{
    m_writeObject = std::make_unique<CCommand_DCS_Prax>(kWriteObject);
    m_readObject = std::make_unique<CCommand_DCS_Prax>(kReadObject);
    m_initiateSegmentedWrite = std::make_unique<CCommand_DCS_Prax>(kInitiateSegmentedWrite);
    m_initiateSegmentedRead = std::make_unique<CCommand_DCS_Prax>(kInitiateSegmentedRead);
    m_segmentWrite = std::make_unique<CCommand_DCS_Prax>(kSegmentWrite);
    m_segmentRead = std::make_unique<CCommand_DCS_Prax>(kSegmentRead);
    m_abortTransfer = std::make_unique<CCommand_DCS_Prax>(kAbortSegmentedTransfer);
}

int CGatewayKMXtoPrax::SetLayerParameterStack(CCommandRoot* command)
{
    // The list names every command built in CreateObjectDictionaryCommands; a command added there
    // has to be added here too, or it is left out of what is handed down.
    return m_handedDown.HandDownBuilt(command, [this] {
        return std::to_array<CCommandRoot*>({m_writeObject.get(), m_initiateSegmentedWrite.get(), m_segmentWrite.get(),
                                              m_readObject.get(), m_initiateSegmentedRead.get(), m_segmentRead.get(),
                                              m_abortTransfer.get()});
    });
}

// --- Wrappers.

int CGatewayKMXtoPrax::DcsReadObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                     void* buffer, uint32_t length, CErrorInfo* errorInfo)
{
    // The arguments after the lambda are the command's inputs in order. The object data comes back
    // as return 1, and the length serves both as an input and as the room for the copy.
    return RunPrebuilt(
        m_readObject.get(), route, errorInfo,
        [&](const CCommand_DCS& command) { CopyReturnBytes(command, 1, buffer, length); }, nodeId, index, subIndex,
        length);
}

int CGatewayKMXtoPrax::DcsWriteObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                      const void* data, uint32_t length, CErrorInfo* errorInfo)
{
    // The length goes in twice: as the extent of the byte block and as an input of its own.
    return RunPrebuilt(m_writeObject.get(), route, errorInfo, NoReturns, nodeId, index, subIndex,
                       SBytes{data, length}, length);
}

int CGatewayKMXtoPrax::DcsInitiateSegmentedRead(const SDcsRoute& route, uint8_t nodeId, uint16_t index,
                                                uint8_t subIndex, uint32_t* objectLength, CErrorInfo* errorInfo)
{
    return RunPrebuilt(
        m_initiateSegmentedRead.get(), route, errorInfo,
        [&](const CCommand_DCS& command) {
            if (objectLength != nullptr)
            {
                *objectLength = GetReturn<uint32_t>(command, 1);
            }
        },
        nodeId, index, subIndex);
}

int CGatewayKMXtoPrax::DcsInitiateSegmentedWrite(const SDcsRoute& route, uint8_t nodeId, uint16_t index,
                                                 uint8_t subIndex, uint32_t totalLength, CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_initiateSegmentedWrite.get(), route, errorInfo, NoReturns, nodeId, index, subIndex,
                       totalLength);
}

int CGatewayKMXtoPrax::DcsSegmentedRead(const SDcsRoute& route, uint8_t toggle, bool* last, void* buffer,
                                        uint32_t room, uint32_t* segmentLength, CErrorInfo* errorInfo)
{
    // No node or object is sent, because a segment belongs to the transfer that the initiate
    // command opened. Return 1 is the byte count, return 2 the control byte with the last-segment
    // bit, and return 3 the data.
    return RunPrebuilt(
        m_segmentRead.get(), route, errorInfo,
        [&](const CCommand_DCS& command) {
            if (segmentLength != nullptr)
            {
                *segmentLength = GetReturn<uint8_t>(command, 1);
            }
            if (last != nullptr)
            {
                *last = (GetReturn<uint8_t>(command, 2) & kLastSegmentBit) != 0;
            }
            CopyReturnBytes(command, 3, buffer, room);
        },
        uint8_t{0}, static_cast<uint8_t>(toggle & kToggleBit));
}

int CGatewayKMXtoPrax::DcsSegmentedWrite(const SDcsRoute& route, uint8_t toggle, bool last, const void* data,
                                         uint32_t length, uint32_t* bytesWritten, CErrorInfo* errorInfo)
{
    // Toggle and last flag share one byte: toggle 1 on the final segment gives 0x03. The segment
    // length is also sent as a single byte, which kMaxWriteSegment (59) fits.
    const uint8_t controlByte = static_cast<uint8_t>((toggle & kToggleBit) | (last ? kLastSegmentBit : 0));
    return RunPrebuilt(
        m_segmentWrite.get(), route, errorInfo,
        [&](const CCommand_DCS& command) {
            if (bytesWritten != nullptr)
            {
                *bytesWritten = GetReturn<uint8_t>(command, 1);
            }
        },
        static_cast<uint8_t>(length), controlByte, SBytes{data, length}, uint8_t{0});
}

int CGatewayKMXtoPrax::DcsAbortTransfer(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                        uint32_t abortCode)
{
    // The abort runs without error info, so a failed abort cannot replace the error that the
    // caller reports as the cause.
    return RunPrebuilt(m_abortTransfer.get(), route, nullptr, NoReturns, nodeId, index, subIndex, abortCode);
}

// --- Object access.

int CGatewayKMXtoPrax::ReadObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                  void* buffer, uint32_t size, uint32_t* bytesRead, CErrorInfo* errorInfo)
{
    // The steps capture the arguments by reference, which holds because the road runs them before
    // this method returns.
    CObjectAccessRoad::SAnySizeRead steps;
    steps.ready = route.dcsManager != nullptr;
    steps.expedited = [&](uint8_t* bytes, uint32_t length, CErrorInfo* error) {
        return DcsReadObject(route, nodeId, index, subIndex, bytes, length, error);
    };
    // The expedited read delivers the size asked.
    steps.expeditedCarried = [size] { return size; };
    steps.segmentedInstead = [](uint32_t) { return false; };
    steps.segmented = [&](uint8_t* bytes, uint32_t length, uint32_t* count, CErrorInfo* error) {
        return ReadObjectSegmented(route, nodeId, index, subIndex, bytes, length, count, error);
    };
    return CObjectAccessRoad::ReadAnySize(*this, steps, buffer, size, bytesRead, errorInfo);
}

// Opens the transfer, learns the object's length, then pulls segments straight into the buffer
// until the device marks the last one or the announced length is reached. A 100-byte object sent
// as 60 and 40 bytes takes remaining from 100 to 40 to 0, with toggle 0 and then 1. After the loop
// bytesRead is set even on failure and tells how much had arrived; the two early returns leave it
// untouched.
int CGatewayKMXtoPrax::ReadObjectSegmented(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                           uint8_t* buffer, uint32_t size, uint32_t* bytesRead, CErrorInfo* errorInfo)
{
    uint32_t objectLength = 0;
    if (!DcsInitiateSegmentedRead(route, nodeId, index, subIndex, &objectLength, errorInfo))
    {
        return 0;
    }
    // The transfer is already open here, so it is aborted before giving up. Checking before the
    // first segment also keeps the loop within the buffer, since remaining starts at objectLength.
    if (size < objectLength)
    {
        DcsAbortTransfer(route, nodeId, index, subIndex, ErrorCode::kSdoGeneralError);
        SetGatewayError(ErrorCode::kBadDataSizeReceived, errorInfo);
        return 0;
    }
    uint8_t* position = buffer;
    uint32_t total = 0;
    uint32_t remaining = objectLength;
    uint8_t toggle = 0;
    bool last = false;
    int result = 1;
    // An object announced with length 0 skips the loop and succeeds with 0 bytes, without asking
    // for a segment.
    while (!last && remaining != 0)
    {
        // An abort request ends the transfer, also when the device did not take the abort.
        if (GetMode() != 0)
        {
            DcsAbortTransfer(route, nodeId, index, subIndex, kUserAbortCode);
            SetGatewayError(ErrorCode::kCommandAbortedByUser, errorInfo);
            result = 0;
            break;
        }
        uint32_t count = 0;
        if (!DcsSegmentedRead(route, toggle, &last, position, remaining, &count, errorInfo))
        {
            result = 0;
            break;
        }
        // An empty segment that is not the last would repeat for ever; a count beyond the data
        // carried would count bytes never received.
        if ((count == 0 && !last) || count > m_segmentRead->GetReturnParameterLength(3))
        {
            DcsAbortTransfer(route, nodeId, index, subIndex, ErrorCode::kSdoGeneralError);
            SetGatewayError(ErrorCode::kBadDataSizeReceived, errorInfo);
            result = 0;
            break;
        }
        // A segment may count more bytes than are still expected; the surplus is dropped, so total
        // never passes objectLength.
        const uint32_t taken = std::min(count, remaining);
        total += taken;
        remaining -= taken;
        position += taken;
        // The toggle changes only after a segment has been accepted, so successive requests carry
        // 0, 1, 0 and so on.
        toggle ^= kToggleBit;
    }
    if (bytesRead != nullptr)
    {
        *bytesRead = total;
    }
    return result;
}

int CGatewayKMXtoPrax::WriteObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                   const void* data, uint32_t length, uint32_t* bytesWritten, CErrorInfo* errorInfo)
{
    // The steps are filled by position, so their order must follow the members of SAnySizeWrite:
    // ready flag, segment limit, expedited write, initiate, segment, user abort, error abort.
    const CObjectAccessRoad::SAnySizeWrite steps{
        route.dcsManager != nullptr,
        kMaxWriteSegment,
        [&](const uint8_t* bytes, uint32_t size, CErrorInfo* error) {
            return DcsWriteObject(route, nodeId, index, subIndex, bytes, size, error);
        },
        [&](uint32_t size, CErrorInfo* error) {
            return DcsInitiateSegmentedWrite(route, nodeId, index, subIndex, size, error);
        },
        [&](uint8_t toggle, bool last, const uint8_t* bytes, uint32_t size, uint32_t* accepted, CErrorInfo* error) {
            return DcsSegmentedWrite(route, toggle, last, bytes, size, accepted, error);
        },
        // A user abort ends the transfer whether the abort request is answered or not.
        [&] {
            DcsAbortTransfer(route, nodeId, index, subIndex, kUserAbortCode);
            return true;
        },
        [&] { DcsAbortTransfer(route, nodeId, index, subIndex, ErrorCode::kSdoGeneralError); },
    };
    return CObjectAccessRoad::WriteAnySize(*this, steps, data, length, bytesWritten, errorInfo);
}

// Reads two bytes and joins them low byte first: 0x37, 0x06 gives 0x0637. A failed read sets the
// value to 0, whereas a route without a manager leaves it untouched, so callers must go by the
// result and not by the value.
int CGatewayKMXtoPrax::ReadWord(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                uint16_t* value, CErrorInfo* errorInfo)
{
    if (route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    std::array<uint8_t, 2> bytes{};
    const int ok = DcsReadObject(route, nodeId, index, subIndex, bytes.data(), sizeof(bytes), errorInfo);
    if (value != nullptr)
    {
        *value = ok ? static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)) : 0;
    }
    return ok;
}

int CGatewayKMXtoPrax::WriteWord(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                 uint16_t value, CErrorInfo* errorInfo)
{
    if (route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    // Low byte first, the reverse of ReadWord: 0x0637 goes out as 0x37, 0x06.
    const std::array<uint8_t, 2> bytes = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return DcsWriteObject(route, nodeId, index, subIndex, bytes.data(), sizeof(bytes), errorInfo);
}

// --- Servo.

int CGatewayKMXtoPrax::DisableServo(const SDcsRoute& route, uint8_t nodeId, CErrorInfo* errorInfo)
{
    // The status decides what is done: an enabled servo is switched off and waited for, a disabled
    // or faulted one already counts as done, and any other state gives 0 without a write and
    // without an error set here.
    uint16_t status = 0;
    if (!ReadWord(route, nodeId, kStatusWord, 0, &status, errorInfo))
    {
        return 0;
    }
    switch (status & kServoStateMask)
    {
    case kServoEnabled:
    {
        uint16_t control = 0;
        // The chain stops at the first failure, so no control word is written that was not read
        // before. Only the enable bit is cleared and the others go back as read: 0x000F becomes
        // 0x000E. Success means that the device reported the disabled state, not just that it took
        // the write.
        return ReadWord(route, nodeId, kControlWord, 0, &control, errorInfo) &&
               WriteWord(route, nodeId, kControlWord, 0, static_cast<uint16_t>(control & ~kEnableBit), errorInfo) &&
               WaitForServoState(route, nodeId, kServoDisabled, errorInfo);
    }
    case kServoDisabled:
    case kServoFault:
        return 1;
    default:
        return 0;
    }
}

int CGatewayKMXtoPrax::WaitForServoState(const SDcsRoute& route, uint8_t nodeId, uint16_t wanted,
                                         CErrorInfo* errorInfo)
{
    // Polls the status word without a pause between reads, so the pace is that of the reads
    // themselves. A match is noticed at the top of the next pass, after the time check of the pass
    // that read it.
    const uint32_t start = CDvxClock::GetTickCount();
    uint16_t state = 0;
    for (;;)
    {
        if (state == wanted)
        {
            return 1;
        }
        uint16_t status = 0;
        const int read = ReadWord(route, nodeId, kStatusWord, 0, &status, errorInfo);
        if (read)
        {
            state = status & kServoStateMask;
        }
        // The time is checked before the result of this read is used. A wanted state that arrives
        // after the limit still counts as a time-out, and a read that fails after the limit
        // reports kTimeout in place of its own error.
        if (CDvxClock::TicksSince(start) > kServoStateTimeout)
        {
            SetGatewayError(ErrorCode::kTimeout, errorInfo);
            return 0;
        }
        // Within the time limit a failed read ends the wait at once, with the error that ReadWord
        // left.
        if (!read)
        {
            return 0;
        }
    }
}

// Writes a 32-bit signature to one subindex of the parameter object, under a longer stack
// time-out. The steps are ordered so that everything that can refuse the write comes before the
// time-out is changed, which leaves a single path on which it must be put back.
int CGatewayKMXtoPrax::WriteParameterWord(const SDcsRoute& route, uint8_t nodeId, uint8_t subIndex,
                                          uint32_t signature, CErrorInfo* errorInfo)
{
    if (route.dcsManager == nullptr)
    {
        return 0;
    }
    uint16_t status = 0;
    if (!ReadWord(route, nodeId, kStatusWord, 0, &status, errorInfo))
    {
        return 0;
    }
    // The write is refused while any bit of kServoEnabled is set in the status, so the caller has
    // to disable the servo first.
    if ((status & kServoEnabled) != 0)
    {
        SetBadDeviceState(errorInfo);
        return 0;
    }
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    const bool saved = route.dcsManager->GetProtocolStackSettings(route.dcsHandle, &baudrate, &timeout, nullptr);
    // When the settings could not be read there is nothing to put back, so the write runs under
    // the current time-out. The baud rate is passed on as read; only the time-out changes.
    if (saved)
    {
        route.dcsManager->SetProtocolStackSettings(route.dcsHandle, baudrate, kParameterTimeout, true, nullptr);
    }
    // The signature goes out low byte first: 0x12345678 would be sent as 0x78, 0x56, 0x34, 0x12.
    const std::array<uint8_t, 4> bytes = {static_cast<uint8_t>(signature), static_cast<uint8_t>(signature >> 8),
                                          static_cast<uint8_t>(signature >> 16),
                                          static_cast<uint8_t>(signature >> 24)};
    // The result is kept and not returned here, because the old time-out has to be restored after
    // a failed write as well.
    const int ok = DcsWriteObject(route, nodeId, kParameterWords, subIndex, bytes.data(), sizeof(bytes), errorInfo);
    if (saved)
    {
        route.dcsManager->SetProtocolStackSettings(route.dcsHandle, baudrate, timeout, true, nullptr);
    }
    return ok;
}

int CGatewayKMXtoPrax::StoreParameters(const SDcsRoute& route, uint8_t nodeId, CErrorInfo* errorInfo)
{
    // Inherits the servo condition of WriteParameterWord: with the servo enabled it fails with
    // kBadDeviceState and nothing is written.
    return WriteParameterWord(route, nodeId, kStoreSub, kSignatureSave, errorInfo);
}

// Polls until one byte of the sign-of-life object can be read. The value is ignored and any
// successful read ends the wait, so a device that has not yet gone down also counts as back; the
// reset must have taken effect before this is called.
int CGatewayKMXtoPrax::WaitForReboot(const SDcsRoute& route, uint8_t nodeId, CErrorInfo* errorInfo)
{
    if (route.dcsManager == nullptr)
    {
        return 0;
    }
    const uint32_t start = CDvxClock::GetTickCount();
    for (;;)
    {
        // Failed reads are expected while the device restarts. Clearing the error before each
        // attempt keeps them from showing after a success, while on a time-out the error of the
        // last attempt remains.
        if (errorInfo != nullptr)
        {
            *errorInfo = CErrorInfo();
        }
        uint8_t signOfLife = 0;
        if (DcsReadObject(route, nodeId, kSignOfLife, 1, &signOfLife, sizeof(signOfLife), errorInfo))
        {
            return 1;
        }
        // The time is taken before the pause but tested after it, so the pause of the current pass
        // is not counted. At least one read is made whatever the limit, and a read in progress is
        // not cut short by it.
        const uint32_t elapsed = CDvxClock::TicksSince(start);
        CDvxClock::Sleep(kRebootPollInterval);
        if (elapsed >= kRebootTimeout)
        {
            return 0;
        }
    }
}
