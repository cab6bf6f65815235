/*
 * Turns object, register and EtherCAT state machine requests into DCS commands and runs them
 * through the device command set manager of the route. The constructor builds one command object
 * per operation, and the Dcs wrappers fill and run these same objects again on each call, so two
 * calls must not overlap on one gateway; DispatchRows holds the gateway lock while a handler runs.
 * ReadObject and WriteObjectAnySize sit on top of the wrappers and choose between a single command
 * and a segmented transfer by length. A nonzero m_mode refuses a segmented transfer before it
 * starts and asks a running one to stop between segments.
 */
#include "family_gateways/kora3/GatewayKMXtoKora3.h"

#include "core/command/CommandRoot.h"
#include "core/command/LayerParameterStack.h"
#include "core/error/ErrorCodes.h"
#include "device/Command_DCS_Kora3.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/PrebuiltDcsCommand.h"

#include <algorithm>
#include <array>

namespace
{
// The largest object moved by a single command; from 5 bytes on, ReadObject and WriteObjectAnySize
// use segments.
constexpr uint32_t kExpeditedSize = 4;
// The same code goes out with each abort, whatever the cause, so the device cannot tell a user
// abort from a bad size; the caller learns the cause from errorInfo instead.
constexpr uint32_t kAbortCode = 0xFFFFFFFF;
// DcsInitEsm takes this many bytes from each of its two FMMU blocks, whatever the caller's real
// block size, so a shorter block would be read past its end.
constexpr uint32_t kFmmuSize = 16;
// The most bytes one segment of the family's command set counts (its control byte has 6 bits);
// the lower layer refuses a segment asked for more.
constexpr uint32_t kMaxSegmentSize = 63;
constexpr const char* kEtherCatStack = "EtherCAT-CoE";

// Used by the default constructor only. The commands are built from m_ids, so a gateway given
// other ids through the second constructor shares the wrappers and transfer loops unchanged.
constexpr CGatewayKMXtoKora3::SCommandIds kKora3CommandIds = {
    .writeObject = 0x50011,
    .initiateSegmentedWrite = 0x50013,
    .segmentWrite = 0x50015,
    .readObject = 0x50010,
    .initiateSegmentedRead = 0x50012,
    .segmentRead = 0x50014,
    .abortTransfer = 0x50016,
    .writeRegister = 0x50021,
    .readRegister = 0x50020,
    .initEsm = 0x50030,
    .changeEsmState = 0x50031,
};

std::unique_ptr<CCommand_DCS> MakeKora3Command(uint32_t commandId)
{
    return std::make_unique<CCommand_DCS_Kora3>(commandId);
}

using PrebuiltDcsCommand::CopyReturnBytes;
using PrebuiltDcsCommand::GetReturn;
using PrebuiltDcsCommand::NoReturns;
using PrebuiltDcsCommand::RunPrebuilt;
using PrebuiltDcsCommand::SBytes;

// Bool inputs travel as 4 bytes.
uint32_t AsBool(bool value)
{
    return value ? 1U : 0U;
}

// The pointer's type decides how the answer is read: uint16_t for the register counts, uint32_t
// for the object transfer sizes. Changing the type of an out parameter in a wrapper therefore
// changes the width taken from the command. A null target skips the value.
template <class TValue>
void TakeReturn(const CCommand_DCS& command, int index, TValue* target)
{
    if (target != nullptr)
    {
        *target = GetReturn<TValue>(command, index);
    }
}
}

void CGatewayKMXtoKora3::AssignErrorInfo(const CErrorInfo& source, CErrorInfo* target)
{
    if (target != nullptr)
    {
        target->Assign(source);
    }
}

CGatewayKMXtoKora3::CGatewayKMXtoKora3() : CGatewayKMXtoKora3(MakeKora3Command, kKora3CommandIds, false)
{
}

// The factory and the ids must describe the same command family, since each id is passed to this
// factory. abortUnfinishedReads decides how a segmented read treats surplus data: false fails the
// read when a step reports more bytes than asked for, true keeps what fits, succeeds and aborts
// the rest of the transfer.
CGatewayKMXtoKora3::CGatewayKMXtoKora3(CommandFactory makeCommand, const SCommandIds& ids, bool abortUnfinishedReads)
    : m_makeCommand(makeCommand), m_ids(ids), m_abortUnfinishedReads(abortUnfinishedReads)
{
    m_upperLayer = Layer::Application;
    m_lowerLayer = Layer::Device;
    CreateObjectDictionaryCommands();
    m_readRegister = m_makeCommand(m_ids.readRegister);
    m_writeRegister = m_makeCommand(m_ids.writeRegister);
    m_initEsm = m_makeCommand(m_ids.initEsm);
    m_changeEsmState = m_makeCommand(m_ids.changeEsmState);
}

CGatewayKMXtoKora3::~CGatewayKMXtoKora3()
{
    DeleteObjectDictionaryCommands();
    m_writeRegister.reset();
    m_readRegister.reset();
    m_initEsm.reset();
    m_changeEsmState.reset();
}

void CGatewayKMXtoKora3::CreateObjectDictionaryCommands()
{
    // Frees the old commands first, so the method can run again on a live gateway. Raw pointers
    // taken from the old objects, such as those listed in SetLayerParameterStack, dangle after
    // that.
    DeleteObjectDictionaryCommands();
    m_writeObject = m_makeCommand(m_ids.writeObject);
    m_readObject = m_makeCommand(m_ids.readObject);
    m_initiateSegmentedWrite = m_makeCommand(m_ids.initiateSegmentedWrite);
    m_initiateSegmentedRead = m_makeCommand(m_ids.initiateSegmentedRead);
    m_segmentWrite = m_makeCommand(m_ids.segmentWrite);
    m_segmentRead = m_makeCommand(m_ids.segmentRead);
    m_abortTransfer = m_makeCommand(m_ids.abortTransfer);
}

void CGatewayKMXtoKora3::DeleteObjectDictionaryCommands()
{
    m_writeObject.reset();
    m_initiateSegmentedWrite.reset();
    m_segmentWrite.reset();
    m_readObject.reset();
    m_initiateSegmentedRead.reset();
    m_segmentRead.reset();
    m_abortTransfer.reset();
}

int CGatewayKMXtoKora3::SetLayerParameterStack(CCommandRoot* command)
{
    // The list names the eleven commands the constructor builds. A new command must be added here
    // as well, or it is missing from what HandDownBuilt receives. The pointers are borrowed; the
    // gateway keeps ownership.
    return m_handedDown.HandDownBuilt(command, [this] {
        return std::to_array<CCommandRoot*>({m_writeObject.get(), m_initiateSegmentedWrite.get(), m_segmentWrite.get(),
                                              m_readObject.get(), m_initiateSegmentedRead.get(), m_segmentRead.get(),
                                              m_abortTransfer.get(), m_writeRegister.get(), m_readRegister.get(),
                                              m_initEsm.get(), m_changeEsmState.get()});
    });
}

// Reduces a CiA 402 statusword to its state bits, 0 to 3, 5 and 6. Bit 5 (quick stop) tells states
// apart only in some cases: 0x0237 gives 0x27, operation enabled, while 0x0217 gives 0x07, quick
// stop active.
uint8_t CGatewayKMXtoKora3::DecodeState(uint16_t statusword)
{
    uint16_t state = statusword;
    const uint16_t masked = statusword & 0x4F;
    // In these four states (not ready, fault, fault reaction active, switch on disabled) the
    // standard leaves bit 5 open, so it is cleared to give one code per state. For example 0x0270
    // masks to 0x40 and returns 0x40 instead of 0x60.
    if (masked == 0x00 || masked == 0x08 || masked == 0x0F || masked == 0x40)
    {
        state = static_cast<uint16_t>(state & ~0x20);
    }
    return static_cast<uint8_t>(state & 0x6F);
}

// Answers false as well when there is no manager or the stack name cannot be read, so false does
// not prove another protocol. The name must match exactly.
bool CGatewayKMXtoKora3::IsEtherCat(const SDcsRoute& route)
{
    CStdStr name;
    return route.dcsManager != nullptr && route.dcsManager->GetProtocolStackName(route.dcsHandle, &name, nullptr) &&
           name == kEtherCatStack;
}

// --- Wrappers.

int CGatewayKMXtoKora3::DcsWriteObject(const SDcsRoute& route, uint16_t index, uint8_t subIndex, const void* data,
                                       uint32_t length, CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_writeObject.get(), route, errorInfo, NoReturns, index, subIndex, SBytes{data, length},
                       length);
}

int CGatewayKMXtoKora3::DcsReadObject(const SDcsRoute& route, uint16_t index, uint8_t subIndex, void* buffer,
                                      uint32_t length, CErrorInfo* errorInfo, bool completeAccess,
                                      uint32_t* delivered)
{
    return RunPrebuilt(
        m_readObject.get(), route, errorInfo,
        [&](const CCommand_DCS& command) {
            CopyReturnBytes(command, 1, buffer, length);
            // This is the length of the answer itself and is not capped to the buffer, so a caller
            // that counts bytes must limit it, as ReadObject does.
            if (delivered != nullptr)
            {
                *delivered = command.GetReturnParameterLength(1);
            }
        },
        index, subIndex, length, AsBool(completeAccess));
}

int CGatewayKMXtoKora3::DcsInitiateSegmentedWrite(const SDcsRoute& route, uint16_t index, uint8_t subIndex,
                                                  const void* data, uint32_t completeSize, uint32_t dataSize,
                                                  uint32_t* dataWritten, uint32_t* dataSizeMax, CErrorInfo* errorInfo)
{
    return RunPrebuilt(
        m_initiateSegmentedWrite.get(), route, errorInfo,
        [&](const CCommand_DCS& command) {
            // The order of these two values is the reverse of DcsSegmentWrite, where the written
            // count comes first and the size limit second. Swapping them would make the write loop
            // advance by the limit.
            TakeReturn(command, 1, dataSizeMax);
            TakeReturn(command, 2, dataWritten);
        },
        index, subIndex, completeSize, dataSize, SBytes{data, dataSize});
}

int CGatewayKMXtoKora3::DcsSegmentWrite(const SDcsRoute& route, bool toggle, bool moreSegments, const void* data,
                                        uint32_t dataSize, uint32_t* dataWritten, uint32_t* dataSizeMax,
                                        CErrorInfo* errorInfo)
{
    return RunPrebuilt(
        m_segmentWrite.get(), route, errorInfo,
        [&](const CCommand_DCS& command) {
            TakeReturn(command, 1, dataWritten);
            TakeReturn(command, 2, dataSizeMax);
        },
        AsBool(toggle), AsBool(moreSegments), dataSize, SBytes{data, dataSize});
}

int CGatewayKMXtoKora3::DcsInitiateSegmentedRead(const SDcsRoute& route, uint16_t index, uint8_t subIndex,
                                                 void* buffer, uint32_t length, uint32_t* dataRead,
                                                 uint32_t* completeSize, CErrorInfo* errorInfo, bool completeAccess)
{
    return RunPrebuilt(
        m_initiateSegmentedRead.get(), route, errorInfo,
        [&](const CCommand_DCS& command) {
            TakeReturn(command, 1, completeSize);
            TakeReturn(command, 2, dataRead);
            CopyReturnBytes(command, 3, buffer, length);
        },
        index, subIndex, length, AsBool(completeAccess));
}

int CGatewayKMXtoKora3::DcsSegmentRead(const SDcsRoute& route, bool toggle, bool* moreSegments, void* buffer,
                                       uint32_t length, uint32_t* dataRead, CErrorInfo* errorInfo)
{
    return RunPrebuilt(
        m_segmentRead.get(), route, errorInfo,
        [&](const CCommand_DCS& command) {
            // The flag comes back as 4 bytes, so it is read as uint32_t and compared with 0;
            // TakeReturn on a bool pointer would read it with the width of bool.
            if (moreSegments != nullptr)
            {
                *moreSegments = GetReturn<uint32_t>(command, 1) != 0;
            }
            TakeReturn(command, 2, dataRead);
            CopyReturnBytes(command, 3, buffer, length);
        },
        AsBool(toggle), length);
}

int CGatewayKMXtoKora3::DcsAbortTransfer(const SDcsRoute& route, uint16_t index, uint8_t subIndex)
{
    // No errorInfo is passed, so a failing abort does not replace the error the caller is about to
    // report.
    return RunPrebuilt(m_abortTransfer.get(), route, nullptr, NoReturns, index, subIndex, kAbortCode);
}

int CGatewayKMXtoKora3::DcsWriteRegister(const SDcsRoute& route, uint16_t address, uint16_t length, const void* data,
                                         uint16_t* lengthWritten, CErrorInfo* errorInfo)
{
    return RunPrebuilt(
        m_writeRegister.get(), route, errorInfo,
        [&](const CCommand_DCS& command) { TakeReturn(command, 1, lengthWritten); }, address, length,
        SBytes{data, length});
}

int CGatewayKMXtoKora3::DcsReadRegister(const SDcsRoute& route, uint16_t address, uint16_t length, void* buffer,
                                        uint16_t* lengthRead, CErrorInfo* errorInfo)
{
    return RunPrebuilt(
        m_readRegister.get(), route, errorInfo,
        [&](const CCommand_DCS& command) {
            TakeReturn(command, 1, lengthRead);
            CopyReturnBytes(command, 2, buffer, length);
        },
        address, length);
}

int CGatewayKMXtoKora3::DcsInitEsm(const SDcsRoute& route, uint32_t vendorId, uint32_t productCode,
                                   uint32_t revisionNumber, uint64_t syncManagerMBoxOut, uint64_t syncManagerMBoxIn,
                                   uint64_t syncManagerOutputs, uint64_t syncManagerInputs, const void* fmmu0,
                                   const void* fmmu1, CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_initEsm.get(), route, errorInfo, NoReturns, vendorId, productCode, revisionNumber,
                       syncManagerMBoxOut, syncManagerMBoxIn, syncManagerOutputs, syncManagerInputs,
                       SBytes{fmmu0, kFmmuSize}, SBytes{fmmu1, kFmmuSize});
}

int CGatewayKMXtoKora3::DcsChangeEsmState(const SDcsRoute& route, uint16_t state, CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_changeEsmState.get(), route, errorInfo, NoReturns, state);
}

// --- Object access.

int CGatewayKMXtoKora3::ReadObject(const SDcsRoute& route, uint16_t index, uint8_t subIndex, void* buffer,
                                   uint32_t length, uint32_t* bytesRead, CErrorInfo* errorInfo, bool completeAccess)
{
    // The buffer must have room for length bytes. A length of 0 to 4 takes the single command and
    // ignores m_mode; a longer one is refused while m_mode is nonzero, before any traffic. After a
    // failed single read bytesRead is 0, while a segmented read that breaks off midway reports the
    // bytes already placed in the buffer.
    uint32_t count = 0;
    int ok = 0;
    if (route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
    }
    else if (length <= kExpeditedSize)
    {
        // The bytes the answer carried (a serial answer always carries 4), never more than asked.
        uint32_t delivered = 0;
        ok = DcsReadObject(route, index, subIndex, buffer, length, errorInfo, completeAccess, &delivered);
        // A 2-byte request answered with 4 bytes counts as 2, and a 4-byte request answered with 2
        // also counts as 2.
        count = ok ? std::min(length, delivered) : 0;
    }
    else if (m_mode != 0)
    {
        SetGatewayError(ErrorCode::kCommandAbortedByUser, errorInfo);
    }
    else
    {
        ok = ReadObjectSegmented(route, index, subIndex, static_cast<uint8_t*>(buffer), length, completeAccess,
                                 &count, errorInfo);
    }
    if (bytesRead != nullptr)
    {
        *bytesRead = count;
    }
    return ok;
}

// Ends a transfer the device still holds open and reports the given code. The result of the abort
// is ignored, because the transfer has failed either way. The constant 0 lets callers return this
// call directly.
int CGatewayKMXtoKora3::FailTransfer(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint32_t code,
                                     CErrorInfo* errorInfo)
{
    DcsAbortTransfer(route, index, subIndex);
    SetGatewayError(code, errorInfo);
    return 0;
}

// The initiate step may already carry data; the loop then appends segments at buffer + count. With
// length 100, a complete size of 100 and no data in the first answer, the segments ask for 63 and
// then 37 bytes. The caller presets bytesRead to 0, since the early failures leave it untouched.
int CGatewayKMXtoKora3::ReadObjectSegmented(const SDcsRoute& route, uint16_t index, uint8_t subIndex,
                                            uint8_t* buffer, uint32_t length, bool completeAccess,
                                            uint32_t* bytesRead, CErrorInfo* errorInfo)
{
    uint32_t dataRead = 0;
    uint32_t completeSize = 0;
    if (!DcsInitiateSegmentedRead(route, index, subIndex, buffer, length, &dataRead, &completeSize, errorInfo,
                                  completeAccess))
    {
        return 0;
    }
    // A count beyond the room would move the position out of the buffer.
    bool overCount = dataRead > length;
    if (overCount && !m_abortUnfinishedReads)
    {
        return FailTransfer(route, index, subIndex, ErrorCode::kBadDataSizeReceived, errorInfo);
    }
    // Reached with an over-count only where unfinished reads are aborted: 12 bytes reported for a
    // length of 10 count as 10, the loop is skipped and the abort after it goes out.
    uint32_t count = std::min(dataRead, length);
    bool toggle = false;
    bool more = overCount || completeSize == 0 || count < completeSize;
    // A complete size of 0 means the device gave none, so the read then ends on its last-segment
    // flag or when the buffer is full. With a known size it also ends once that many bytes have
    // arrived.
    while (more && count < length && (completeSize == 0 || count < completeSize))
    {
        // Tested before each segment, so a stop request waits for the segment in progress. If the
        // abort itself fails, the read goes on and the next pass tries again.
        if (m_mode != 0 && DcsAbortTransfer(route, index, subIndex))
        {
            SetGatewayError(ErrorCode::kCommandAbortedByUser, errorInfo);
            *bytesRead = count;
            return 0;
        }
        const uint32_t room = std::min(length - count, kMaxSegmentSize);
        dataRead = 0;
        if (!DcsSegmentRead(route, toggle, &more, buffer + count, room, &dataRead, errorInfo))
        {
            *bytesRead = count;
            return 0;
        }
        // An over-count, or an empty segment that is not the last, would never end the loop right.
        // Where unfinished reads are aborted, an over-count fills the room and ends the read.
        overCount = dataRead > room;
        // An empty segment marked as the last one passes: the count stays as it is, the loop ends
        // and the read succeeds.
        if ((overCount && !m_abortUnfinishedReads) || (dataRead == 0 && more))
        {
            *bytesRead = count;
            return FailTransfer(route, index, subIndex, ErrorCode::kBadDataSizeReceived, errorInfo);
        }
        count += std::min(dataRead, room);
        // Forces the abort below even if the device marked this segment as its last, because bytes
        // were dropped.
        more = more || overCount;
        toggle = !toggle;
        // With more than 63 bytes still free, the loop could otherwise go on and append the next
        // segment after the dropped bytes, leaving an unseen gap in the data.
        if (overCount)
        {
            break;
        }
    }
    // The device still holds the rest of the object: the transfer ends here.
    if (more && m_abortUnfinishedReads)
    {
        // A length of 100 on an object of 200 bytes stops with a full buffer and more still set,
        // so the abort goes out; the read still succeeds with 100 bytes.
        DcsAbortTransfer(route, index, subIndex);
    }
    *bytesRead = count;
    return 1;
}

int CGatewayKMXtoKora3::WriteObjectAnySize(const SDcsRoute& route, uint16_t index, uint8_t subIndex,
                                           const void* data, uint32_t length, uint32_t* bytesWritten,
                                           CErrorInfo* errorInfo)
{
    uint32_t count = 0;
    int ok = 0;
    // The same order of tests as in ReadObject: up to 4 bytes go out whatever m_mode says, and a
    // longer write is refused while it is nonzero. A failed single write reports 0 bytes, a broken
    // segmented one the bytes the device had taken.
    if (route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
    }
    else if (length <= kExpeditedSize)
    {
        ok = DcsWriteObject(route, index, subIndex, data, length, errorInfo);
        count = ok ? length : 0;
    }
    else if (m_mode != 0)
    {
        SetGatewayError(ErrorCode::kCommandAbortedByUser, errorInfo);
    }
    else
    {
        ok = WriteObjectSegmented(route, index, subIndex, static_cast<const uint8_t*>(data), length, &count,
                                  errorInfo);
    }
    if (bytesWritten != nullptr)
    {
        *bytesWritten = count;
    }
    return ok;
}

int CGatewayKMXtoKora3::WriteObjectSegmented(const SDcsRoute& route, uint16_t index, uint8_t subIndex,
                                             const uint8_t* data, uint32_t length, uint32_t* bytesWritten,
                                             CErrorInfo* errorInfo)
{
    uint32_t dataWritten = 0;
    uint32_t dataSizeMax = 0;
    // Offers the whole object at once, and the answer tells how much was taken and how large a
    // segment may be. If everything was taken, the loop below does not run and the write is
    // complete.
    if (!DcsInitiateSegmentedWrite(route, index, subIndex, data, length, length, &dataWritten, &dataSizeMax,
                                   errorInfo))
    {
        return 0;
    }
    if (dataWritten > length)
    {
        return FailTransfer(route, index, subIndex, ErrorCode::kBadDataSizeReceived, errorInfo);
    }
    uint32_t count = dataWritten;
    bool toggle = false;
    while (count < length)
    {
        if (m_mode != 0 && DcsAbortTransfer(route, index, subIndex))
        {
            SetGatewayError(ErrorCode::kCommandAbortedByUser, errorInfo);
            *bytesWritten = count;
            return 0;
        }
        const uint32_t remaining = length - count;
        // Tells the device whether another segment follows. With 150 bytes, none taken at the
        // start and a limit of 63, the segments are 63, 63 and 24 bytes, and more is true, true
        // and false.
        const bool more = dataSizeMax < remaining;
        // No segment longer than the lower layer takes.
        const uint32_t offered = std::min(remaining, dataSizeMax != 0 ? dataSizeMax : kMaxSegmentSize);
        dataWritten = 0;
        uint32_t segmentSizeMax = 0;
        if (!DcsSegmentWrite(route, toggle, more, data + count, offered, &dataWritten, &segmentSizeMax, errorInfo))
        {
            *bytesWritten = count;
            return 0;
        }
        // A step that takes nothing would repeat for ever; one that takes more than offered
        // cannot be true.
        if (dataWritten == 0 || dataWritten > offered)
        {
            *bytesWritten = count;
            return FailTransfer(route, index, subIndex, ErrorCode::kBadDataSizeReceived, errorInfo);
        }
        // A lower layer that reports no limit with a segment keeps the one it reported before;
        // taken as 0, every later segment would announce more to come and the transfer never end.
        if (segmentSizeMax != 0)
        {
            dataSizeMax = segmentSizeMax;
        }
        // Moves on by what was taken, not by what was offered: if 40 of 63 bytes were accepted,
        // the next segment starts at the 41st. The toggle flips after each accepted segment, as
        // segmented SDO transfers require.
        count += dataWritten;
        toggle = !toggle;
    }
    *bytesWritten = count;
    return 1;
}

int CGatewayKMXtoKora3::WriteValue(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint32_t size,
                                   uint32_t value, CErrorInfo* errorInfo)
{
    if (route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    // Sends the first size bytes of value as they lie in memory, at most 4. On a little-endian
    // host those are the low bytes: 0x12345678 with size 2 goes out as 78 56.
    return DcsWriteObject(route, index, subIndex, &value, std::min<uint32_t>(size, sizeof(value)), errorInfo);
}

int CGatewayKMXtoKora3::ReadValue(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint32_t size,
                                  uint32_t* value, CErrorInfo* errorInfo, uint32_t* delivered)
{
    // Starting from 0 leaves the bytes a short object does not fill at zero. A 2-byte object
    // holding 0xFFFF reads as 65535, so a caller that expects a signed value must extend the sign
    // itself.
    uint32_t read = 0;
    int ok = 0;
    if (route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
    }
    else
    {
        ok = DcsReadObject(route, index, subIndex, &read, std::min<uint32_t>(size, sizeof(read)), errorInfo, false,
                           delivered);
    }
    // A failed read also stores 0, so the return value must be checked to tell it from an object
    // that holds 0.
    if (value != nullptr)
    {
        *value = ok ? read : 0;
    }
    return ok;
}

// The parameter type sets the number of bytes sent, here and in the two writers below, so the
// writer must be chosen by the width of the object, not by the size of the number.
int CGatewayKMXtoKora3::WriteObjectUInt8(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint8_t value,
                                         CErrorInfo* errorInfo)
{
    return WriteValue(route, index, subIndex, sizeof(value), value, errorInfo);
}

int CGatewayKMXtoKora3::WriteObjectUInt16(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint16_t value,
                                          CErrorInfo* errorInfo)
{
    return WriteValue(route, index, subIndex, sizeof(value), value, errorInfo);
}

int CGatewayKMXtoKora3::WriteObjectUInt32(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint32_t value,
                                          CErrorInfo* errorInfo)
{
    return WriteValue(route, index, subIndex, sizeof(value), value, errorInfo);
}
