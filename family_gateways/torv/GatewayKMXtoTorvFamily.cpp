/*
 * Moves object values between the gateway and a device through commands built once in the
 * constructor and reused for each transfer. The Dcs wrappers each run one such command and copy
 * its returns out. ReadObject and WriteObject give these wrappers as steps to CObjectAccessRoad,
 * and the value helpers add byte packing and size checks. A command's returns last only until that
 * command runs again, so transfers on one gateway must not overlap. Results are nonzero for
 * success and 0 for failure.
 */
#include "family_gateways/torv/GatewayKMXtoTorvFamily.h"

#include "core/command/CommandRoot.h"
#include "core/command/LayerParameterStack.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/ObjectAccessRoad.h"
#include "family_gateways/PrebuiltDcsCommand.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
// The device layer's answer to an expedited read of an object that comes only segmented.
constexpr uint32_t kErrorSegmentedOnly = 0x10000023;

// The segment limit WriteObject gives the access road; the total length is announced separately in
// the initiate command.
constexpr uint32_t kMaxWriteSegment = 255;
// One fixed code goes out with each abort, whatever made the transfer stop.
constexpr uint32_t kAbortCode = 0xFFFFFFFF;
constexpr uint8_t kToggleBit = 0x01;
// The same bit marks the last segment both in the control byte of a write and in return 1 of a
// segmented read.
constexpr uint8_t kLastSegmentBit = 0x02;

// The ids of the pre-built commands.
constexpr uint32_t kReadObject = 0x80010;
constexpr uint32_t kInitiateSegmentedRead = 0x80011;
constexpr uint32_t kSegmentedRead = 0x80012;
constexpr uint32_t kWriteObject = 0x80013;
constexpr uint32_t kInitiateSegmentedWrite = 0x80014;
constexpr uint32_t kSegmentedWrite = 0x80015;
constexpr uint32_t kAbortTransfer = 0x80016;
constexpr uint32_t kSendNmtService = 0x80020;
constexpr uint32_t kSendCanFrame = 0x80030;
constexpr uint32_t kRequestCanFrame = 0x80031;
constexpr uint32_t kReadCanFrame = 0x80032;
constexpr uint32_t kSendLssFrame = 0x80040;
constexpr uint32_t kReadLssFrame = 0x80041;

using PrebuiltDcsCommand::CopyReturnBytes;
using PrebuiltDcsCommand::GetReturn;
using PrebuiltDcsCommand::NoReturns;
using PrebuiltDcsCommand::RunPrebuilt;
using PrebuiltDcsCommand::SBytes;
}

// A null target is allowed and means that the caller does not want the error details.
void CGatewayKMXtoTorvFamily::AssignErrorInfo(const CErrorInfo& source, CErrorInfo* target)
{
    if (target != nullptr)
    {
        target->Assign(source);
    }
}

// Return 1 is the size of the whole object, return 2 the bytes that came with this answer and
// return 3 the data. Either count may be left out with a null pointer.
void CGatewayKMXtoTorvFamily::TakeInitiateReadReturns(const CCommand_DCS& command, void* buffer, uint32_t size,
                                                      uint32_t* bytesRead, uint32_t* completeSize)
{
    CopyReturnBytes(command, 3, buffer, size);
    if (bytesRead != nullptr)
    {
        *bytesRead = GetReturn<uint32_t>(command, 2);
    }
    if (completeSize != nullptr)
    {
        *completeSize = GetReturn<uint32_t>(command, 1);
    }
}

// The factory is stored before the body runs, because each command below is made through it. A
// virtual function could not replace it: during this constructor a virtual call does not reach the
// derived class.
CGatewayKMXtoTorvFamily::CGatewayKMXtoTorvFamily(CommandFactory makeCommand) : m_makeCommand(makeCommand)
{
    m_upperLayer = Layer::Application;
    m_lowerLayer = Layer::Device;
    CreateObjectDictionaryCommands();
    m_requestCanFrame = m_makeCommand(kRequestCanFrame);
    m_sendCanFrame = m_makeCommand(kSendCanFrame);
    m_readCanFrame = m_makeCommand(kReadCanFrame);
    m_sendNmtService = m_makeCommand(kSendNmtService);
    m_sendLssFrame = m_makeCommand(kSendLssFrame);
    m_readLssFrame = m_makeCommand(kReadLssFrame);
}

// Releases the commands in the order written here; without these resets the members' declaration
// order would decide it.
CGatewayKMXtoTorvFamily::~CGatewayKMXtoTorvFamily()
{
    m_writeObject.reset();
    m_readObject.reset();
    m_initiateSegmentedWrite.reset();
    m_initiateSegmentedRead.reset();
    m_segmentedWrite.reset();
    m_segmentedRead.reset();
    m_abortTransfer.reset();
    m_sendNmtService.reset();
    DeleteCanFrameCommands();
    m_sendLssFrame.reset();
    m_readLssFrame.reset();
}

// Running this again replaces the seven commands and destroys the old ones, so no raw pointer to
// them may be kept across the call.
void CGatewayKMXtoTorvFamily::CreateObjectDictionaryCommands()
{
    m_writeObject = m_makeCommand(kWriteObject);
    m_readObject = m_makeCommand(kReadObject);
    m_initiateSegmentedWrite = m_makeCommand(kInitiateSegmentedWrite);
    m_initiateSegmentedRead = m_makeCommand(kInitiateSegmentedRead);
    m_segmentedWrite = m_makeCommand(kSegmentedWrite);
    m_segmentedRead = m_makeCommand(kSegmentedRead);
    m_abortTransfer = m_makeCommand(kAbortTransfer);
}

// Leaves the three pointers null; a list built by SetLayerParameterStack after this would carry
// null entries for them.
void CGatewayKMXtoTorvFamily::DeleteCanFrameCommands()
{
    m_sendCanFrame.reset();
    m_requestCanFrame.reset();
    m_readCanFrame.reset();
}

int CGatewayKMXtoTorvFamily::SetLayerParameterStack(CCommandRoot* command)
{
    // The KMX command's own settings do not travel down; the rest does when it changed.
    return m_handedDown.HandDownBuilt(command, [this] {
        // The pointers are taken from the members when the lambda runs, so replaced commands are
        // picked up. A command added to the constructor must be added here too, or the parameters
        // handed down will not reach it.
        return std::to_array<CCommandRoot*>({m_writeObject.get(), m_initiateSegmentedWrite.get(),
                                              m_segmentedWrite.get(), m_readObject.get(), m_initiateSegmentedRead.get(),
                                              m_segmentedRead.get(), m_abortTransfer.get(), m_sendCanFrame.get(),
                                              m_requestCanFrame.get(), m_readCanFrame.get(), m_sendNmtService.get(),
                                              m_sendLssFrame.get(), m_readLssFrame.get()});
    });
}

// ReadSteps gives this test to the access road; just the exact code 0x10000023 passes.
bool CGatewayKMXtoTorvFamily::IsSegmentedOnlyAnswer(uint32_t code) const
{
    return code == kErrorSegmentedOnly;
}

// Reduces a CiA 402 statusword to its state bits 0 to 3, 5 and 6. For example 0x0637 gives 0x27
// (operation enabled) and 0x0617 gives 0x07 (quick stop active), which differ only in bit 5.
uint8_t CGatewayKMXtoTorvFamily::DecodeState(uint16_t statusword)
{
    uint16_t state = statusword;
    // Bit 5 is left out of this mask since the four states compared below do not depend on it.
    // With 0x0260 the masked value is 0x40, bit 5 is cleared and the result is 0x40, not 0x60.
    const uint16_t masked = statusword & 0x4F;
    if (masked == 0x00 || masked == 0x08 || masked == 0x0F || masked == 0x40)
    {
        state = static_cast<uint16_t>(state & ~0x20);
    }
    return static_cast<uint8_t>(state & 0x6F);
}

// --- Wrappers.

int CGatewayKMXtoTorvFamily::DcsWriteObject(const SDcsRoute& route, uint16_t index, uint8_t subIndex,
                                            const void* data, uint32_t length, CErrorInfo* errorInfo)
{
    // The length travels twice: as the size of the byte block and as a parameter of its own.
    return RunPrebuilt(m_writeObject.get(), route, errorInfo, NoReturns, index, subIndex, SBytes{data, length},
                       length);
}

int CGatewayKMXtoTorvFamily::DcsReadObject(const SDcsRoute& route, uint16_t index, uint8_t subIndex, void* buffer,
                                           uint32_t length, CErrorInfo* errorInfo)
{
    // The length is both the size requested from the device layer and the size used for copying
    // return 1 into the buffer.
    return RunPrebuilt(
        m_readObject.get(), route, errorInfo,
        [&](const CCommand_DCS& command) { CopyReturnBytes(command, 1, buffer, length); }, index, subIndex, length);
}

int CGatewayKMXtoTorvFamily::DcsInitiateSegmentedWrite(const SDcsRoute& route, uint16_t index, uint8_t subIndex,
                                                       uint32_t totalLength, CErrorInfo* errorInfo)
{
    // Carries only the total length, no data; the data follows through DcsSegmentedWrite.
    return RunPrebuilt(m_initiateSegmentedWrite.get(), route, errorInfo, NoReturns, index, subIndex, totalLength);
}

int CGatewayKMXtoTorvFamily::DcsSegmentedWrite(const SDcsRoute& route, uint8_t toggle, bool last, const void* data,
                                               uint32_t length, uint32_t* bytesWritten, CErrorInfo* errorInfo)
{
    // Only bit 0 of the toggle is used, so a caller's value cannot spill into the last-segment
    // bit. Toggle 1 on the last segment gives 0x01 | 0x02 = 0x03.
    const uint8_t controlByte = static_cast<uint8_t>((toggle & kToggleBit) | (last ? kLastSegmentBit : 0));
    return RunPrebuilt(
        m_segmentedWrite.get(), route, errorInfo,
        [&](const CCommand_DCS& command) {
            // Return 2 is the count the device layer accepted, which the caller needs to know
            // where the next segment starts.
            if (bytesWritten != nullptr)
            {
                *bytesWritten = GetReturn<uint32_t>(command, 2);
            }
        },
        controlByte, SBytes{data, length});
}

int CGatewayKMXtoTorvFamily::DcsInitiateSegmentedRead(const SDcsRoute& route, uint16_t index, uint8_t subIndex,
                                                      void* buffer, uint32_t size, uint32_t* bytesRead,
                                                      uint32_t* completeSize, CErrorInfo* errorInfo)
{
    // Unlike DcsSegmentedRead, no room is sent down here: size serves only the local copy of
    // return 3.
    return RunPrebuilt(
        m_initiateSegmentedRead.get(), route, errorInfo,
        [&](const CCommand_DCS& command) { TakeInitiateReadReturns(command, buffer, size, bytesRead, completeSize); },
        index, subIndex);
}

int CGatewayKMXtoTorvFamily::DcsSegmentedRead(const SDcsRoute& route, uint8_t toggle, bool* last, void* buffer,
                                              uint32_t room, uint32_t* bytesRead, CErrorInfo* errorInfo)
{
    // The room goes down as a parameter and also sizes the copy of return 3. The toggle is cut to
    // bit 0 before it is sent.
    return RunPrebuilt(
        m_segmentedRead.get(), route, errorInfo,
        [&](const CCommand_DCS& command) {
            if (last != nullptr)
            {
                *last = (GetReturn<uint8_t>(command, 1) & kLastSegmentBit) != 0;
            }
            if (bytesRead != nullptr)
            {
                *bytesRead = GetReturn<uint32_t>(command, 2);
            }
            CopyReturnBytes(command, 3, buffer, room);
        },
        static_cast<uint8_t>(toggle & kToggleBit), room);
}

int CGatewayKMXtoTorvFamily::DcsAbortTransfer(const SDcsRoute& route, uint16_t index, uint8_t subIndex)
{
    // No error info is passed, so an abort leaves the error of the step that failed in the
    // caller's hands.
    return RunPrebuilt(m_abortTransfer.get(), route, nullptr, NoReturns, index, subIndex, kAbortCode);
}

int CGatewayKMXtoTorvFamily::DcsSendNmtService(const SDcsRoute& route, uint16_t commandSpecifier,
                                               CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_sendNmtService.get(), route, errorInfo, NoReturns, commandSpecifier);
}

// --- Object access.

int CGatewayKMXtoTorvFamily::ReadObject(const SDcsRoute& route, uint16_t index, uint8_t subIndex, void* buffer,
                                        uint32_t size, uint32_t* bytesRead, CErrorInfo* errorInfo)
{
    // ReadValue relies on bytesRead to detect an answer of the wrong length, so the count matters
    // as much as the result.
    return CObjectAccessRoad::ReadAnySize(*this, ReadSteps(route, index, subIndex), buffer, size, bytesRead,
                                          errorInfo);
}

CObjectAccessRoad::SAnySizeRead CGatewayKMXtoTorvFamily::ReadSteps(const SDcsRoute& route, uint16_t index,
                                                                   uint8_t subIndex)
{
    // The initialisers are matched to the fields of SAnySizeRead by position, so their order must
    // follow that type. The lambdas outlive this function and therefore copy the route, index and
    // subindex; references to these parameters would dangle. The length steps look at the command
    // last run, so each has to be called before that same command runs again.
    return {
        route.dcsManager != nullptr,
        [this, route, index, subIndex](uint8_t* buffer, uint32_t length, CErrorInfo* error) {
            return DcsReadObject(route, index, subIndex, buffer, length, error);
        },
        [this] { return m_readObject->GetReturnParameterLength(1); },
        [this](uint32_t code) { return IsSegmentedOnlyAnswer(code); },
        nullptr,
        [this, route, index, subIndex](uint8_t* buffer, uint32_t room, uint32_t* first, uint32_t* completeSize,
                                       CErrorInfo* error) {
            return DcsInitiateSegmentedRead(route, index, subIndex, buffer, room, first, completeSize, error);
        },
        [this] { return m_initiateSegmentedRead->GetReturnParameterLength(3); },
        [this, route](uint8_t toggle, bool* last, uint8_t* buffer, uint32_t room, uint32_t* count, CErrorInfo* error) {
            // A segment names no object: index and subindex went out with the initiate command,
            // and only the toggle tells one segment from the next.
            return DcsSegmentedRead(route, toggle, last, buffer, room, count, error);
        },
        [this] { return m_segmentedRead->GetReturnParameterLength(3); },
        [this, route, index, subIndex] { return DcsAbortTransfer(route, index, subIndex) != 0; },
        // A failed segment leaves the transfer to the abort that follows.
        [](uint32_t) { return false; },
    };
}

int CGatewayKMXtoTorvFamily::WriteObject(const SDcsRoute& route, uint16_t index, uint8_t subIndex,
                                         const void* data, uint32_t length, uint32_t* bytesWritten,
                                         CErrorInfo* errorInfo)
{
    // These steps are used up before this function returns, so capturing by reference is enough
    // here, unlike in ReadSteps. Of the two abort steps at the end, the first reports whether the
    // abort went through and the second drops that result.
    const CObjectAccessRoad::SAnySizeWrite steps{
        route.dcsManager != nullptr,
        kMaxWriteSegment,
        [&](const uint8_t* bytes, uint32_t size, CErrorInfo* error) {
            return DcsWriteObject(route, index, subIndex, bytes, size, error);
        },
        [&](uint32_t size, CErrorInfo* error) { return DcsInitiateSegmentedWrite(route, index, subIndex, size, error); },
        [&](uint8_t toggle, bool last, const uint8_t* bytes, uint32_t size, uint32_t* accepted, CErrorInfo* error) {
            return DcsSegmentedWrite(route, toggle, last, bytes, size, accepted, error);
        },
        [&] { return DcsAbortTransfer(route, index, subIndex) != 0; },
        [&] { DcsAbortTransfer(route, index, subIndex); },
    };
    return CObjectAccessRoad::WriteAnySize(*this, steps, data, length, bytesWritten, errorInfo);
}

int CGatewayKMXtoTorvFamily::WriteValue(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint32_t size,
                                        uint32_t value, CErrorInfo* errorInfo)
{
    // The manager is checked here because the write below goes straight to DcsWriteObject, without
    // the access road and its manager flag. A size above 4 would run past the value and is refused
    // with kInternal; a size of 0 passes and sends no bytes.
    if (route.dcsManager == nullptr || size > sizeof(value))
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    std::array<uint8_t, sizeof(value)> bytes{};
    for (uint32_t position = 0; position < size; ++position)
    {
        // The low byte goes first, as CANopen expects, whatever the byte order of the host: 0x1234
        // with size 2 becomes 0x34, 0x12.
        bytes[position] = static_cast<uint8_t>(value >> (8 * position));
    }
    // At most four bytes remain, which fit one expedited transfer, so no segmented path is needed.
    return DcsWriteObject(route, index, subIndex, bytes.data(), size, errorInfo);
}

int CGatewayKMXtoTorvFamily::WriteObjectUInt8(const SDcsRoute& route, uint16_t index, uint8_t subIndex,
                                              uint8_t value, CErrorInfo* errorInfo)
{
    // sizeof follows the parameter's type, here one byte. Changing that type would change the
    // length sent to the device; the same holds for the two wider variants below.
    return WriteValue(route, index, subIndex, sizeof(value), value, errorInfo);
}

int CGatewayKMXtoTorvFamily::WriteObjectUInt16(const SDcsRoute& route, uint16_t index, uint8_t subIndex,
                                               uint16_t value, CErrorInfo* errorInfo)
{
    return WriteValue(route, index, subIndex, sizeof(value), value, errorInfo);
}

int CGatewayKMXtoTorvFamily::WriteObjectUInt32(const SDcsRoute& route, uint16_t index, uint8_t subIndex,
                                               uint32_t value, CErrorInfo* errorInfo)
{
    return WriteValue(route, index, subIndex, sizeof(value), value, errorInfo);
}

// Assembles an unsigned value of up to 8 bytes and succeeds only if exactly size bytes arrived.
// Signed objects are not sign-extended: a 16-bit -1 comes back as 0xFFFF, and the caller has to
// narrow it.
int CGatewayKMXtoTorvFamily::ReadValue(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint32_t size,
                                       uint64_t* value, CErrorInfo* errorInfo)
{
    std::array<uint8_t, sizeof(uint64_t)> bytes{};
    uint32_t count = 0;
    int result = 0;
    if (size > bytes.size())
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
    }
    else
    {
        result = ReadObject(route, index, subIndex, bytes.data(), size, &count, errorInfo);
        // A read can succeed with fewer bytes than asked for. Such an answer is turned into a
        // failure, as the missing high bytes would otherwise pass for zeros.
        if (result != 0 && count != size)
        {
            SetGatewayError(ErrorCode::kBadDataSizeReceived, errorInfo);
            result = 0;
        }
    }
    uint64_t read = 0;
    // The loop is skipped after a failure, so partial bytes never reach the caller and the value
    // stays 0.
    for (uint32_t position = 0; result != 0 && position < size; ++position)
    {
        // Widening before the shift keeps bytes above the fourth intact. The bytes 0x37, 0x06 give
        // 0x37 | 0x0600 = 0x0637.
        read |= static_cast<uint64_t>(bytes[position]) << (8 * position);
    }
    // Written on failure too, as 0, so the caller's variable always has a defined value.
    if (value != nullptr)
    {
        *value = read;
    }
    return result;
}

int CGatewayKMXtoTorvFamily::ReadUInt16(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint16_t* value,
                                        CErrorInfo* errorInfo)
{
    uint64_t read = 0;
    // Exactly two bytes were asked for, so the narrowing below loses nothing.
    const int result = ReadValue(route, index, subIndex, sizeof(uint16_t), &read, errorInfo);
    if (value != nullptr)
    {
        *value = static_cast<uint16_t>(read);
    }
    return result;
}

int CGatewayKMXtoTorvFamily::ModifyBitsUInt16(const SDcsRoute& route, uint16_t index, uint8_t subIndex,
                                              uint16_t mask, bool set, CErrorInfo* errorInfo)
{
    uint16_t word = 0;
    // Stopping here matters: after a failed read the word is 0, and writing it back would clear
    // the bits outside the mask.
    if (!ReadUInt16(route, index, subIndex, &word, errorInfo))
    {
        return 0;
    }
    // Only the bits in the mask change: 0x000F with mask 0x0010 becomes 0x001F when set, and
    // 0x001F goes back to 0x000F when cleared. Read and write are two transfers, so a change the
    // device makes to the word in between is written over.
    word = set ? static_cast<uint16_t>(word | mask) : static_cast<uint16_t>(word & ~mask);
    return WriteObjectUInt16(route, index, subIndex, word, errorInfo);
}

// --- Device state.

int CGatewayKMXtoTorvFamily::ReadDeviceState(const SDcsRoute& route, uint8_t* state, CErrorInfo* errorInfo)
{
    // A failed read reports the not-ready state together with result 0. Callers must test the
    // result, since a device can also report that state itself.
    uint16_t statusword = 0;
    const int result = ReadUInt16(route, CiA402Object::kStatusword, 0, &statusword, errorInfo);
    if (state != nullptr)
    {
        *state = result != 0 ? DecodeState(statusword) : kStateNotReadyToSwitchOn;
    }
    return result;
}
