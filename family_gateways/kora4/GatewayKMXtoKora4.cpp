/*
 * Carries object access, CAN frames, NMT, LSS, register access and the ESM down to a Kora4 device
 * as DCS commands. The constructor makes one command object for each command id, and the wrappers
 * use these same objects again at every call, passing inputs in and copying return parameters out.
 * Object access of any size gives its steps to CObjectAccessRoad, and the fixed-size and bit
 * helpers build on that. The commands share the layer parameters handed down last, so whoever
 * addresses another node has to restore the stack afterwards.
 */
#include "family_gateways/kora4/GatewayKMXtoKora4.h"

#include "core/command/CommandRoot.h"
#include "core/command/LayerParameterStack.h"
#include "core/error/ErrorCodes.h"
#include "core/layer/LayerManagerCast.h"
#include "core/platform/DvxCriticalSection.h"
#include "core/platform/DvxSingleLock.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/ObjectAccessRoad.h"
#include "family_gateways/PrebuiltDcsCommand.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
// An expedited read of an object that comes only segmented: the CANopen route's refusal, and the
// serial drive's own answer "Segmented Transfer Required".
constexpr uint32_t kErrorExpeditedRefused = 0x10000023;
constexpr uint32_t kErrorSegmentedTransferRequired = 0x0F00FFC2;

// An expedited SDO transfer carries at most four data bytes. ReadObjectFixed sizes its buffer by
// this, so it can't serve a larger value.
constexpr uint32_t kExpeditedSize = 4;
constexpr uint32_t kMaxWriteSegment = 255;
// The CiA 301 SDO abort codes lie in 0x05000000 to 0x08FFFFFF.
constexpr uint32_t kFirstSdoAbortCode = 0x05000000;
// This bound is exclusive: 0x08FFFFFF still counts as an abort code, 0x09000000 no longer does.
constexpr uint32_t kLastSdoAbortCode = 0x09000000;
// The toggle and last-segment bits share one control byte. Writes build that byte from both, and
// reads take the last-segment bit out of the byte that comes back.
constexpr uint8_t kToggleBit = 0x01;
constexpr uint8_t kLastSegmentBit = 0x02;
// LSS messages are always full CAN frames of eight bytes, which is why DcsReadLssFrame takes no
// length.
constexpr uint32_t kLssFrameSize = 8;
// The size of one FMMU entry in an EtherCAT slave controller. DcsInitEsm takes this many bytes
// from each of its two FMMU pointers.
constexpr uint32_t kFmmuSize = 16;

// Tells an abort that belongs to the SDO protocol from the other errors. 0x06020000 (object does
// not exist) is inside the range, while the two "use a segmented read" codes above, 0x10000023 and
// 0x0F00FFC2, are outside and so don't count as aborts.
bool IsSdoAbortCode(uint32_t code)
{
    return code >= kFirstSdoAbortCode && code < kLastSdoAbortCode;
}

// The failures of a step to which no answer came in time (none at all, or none that matched).
bool IsNoAnswer(uint32_t code)
{
    return code == ErrorCode::kTimeout || code == ErrorCode::kCanReceiveFrame ||
           code == ErrorCode::kSdoResponseNotReceived;
}

// The DCS command ids the family base runs.
constexpr uint32_t kReadObject = 0x70010;
constexpr uint32_t kInitiateSegmentedRead = 0x70011;
constexpr uint32_t kSegmentedRead = 0x70012;
constexpr uint32_t kWriteObject = 0x70013;
constexpr uint32_t kInitiateSegmentedWrite = 0x70014;
constexpr uint32_t kSegmentedWrite = 0x70015;
constexpr uint32_t kAbortTransfer = 0x70016;
constexpr uint32_t kSendNmtService = 0x70020;
constexpr uint32_t kSendCanFrame = 0x70030;
constexpr uint32_t kRequestCanFrame = 0x70031;
constexpr uint32_t kReadCanFrame = 0x70032;
constexpr uint32_t kSendLssFrame = 0x70040;
constexpr uint32_t kReadLssFrame = 0x70041;
constexpr uint32_t kReadRegister = 0x70050;
constexpr uint32_t kWriteRegister = 0x70051;
constexpr uint32_t kInitEsm = 0x70060;
constexpr uint32_t kChangeEsmState = 0x70061;
constexpr uint32_t kGetEsmState = 0x70062;

// Serialises ESC register access of every Kora4 gateway of the process.
CDvxCriticalSection& RegisterLock()
{
    // A function static is built at the first call, and C++ makes that thread safe. It is one
    // object for all gateways, which a lock held as a member could not be.
    static CDvxCriticalSection lock;
    return lock;
}

// The maker used by the default constructor. A gateway built with another maker gets its commands
// from that one instead.
std::unique_ptr<CCommand_DCS> MakeKora4Command(uint32_t commandId)
{
    return std::make_unique<CCommand_DCS_Kora4>(commandId);
}

using PrebuiltDcsCommand::CopyReturnBytes;
using PrebuiltDcsCommand::GetReturn;
using PrebuiltDcsCommand::NoReturns;
using PrebuiltDcsCommand::SBytes;

// Passes a ready-made command and its inputs on in the order given, so each wrapper has to list
// them in the order of the command's parameters. takeReturns copies the results out of the
// command; the wrappers read return parameters from index 1 upwards and leave index 0 alone.
template <class TReturns, class... TInputs>
int RunPrebuilt(CCommand_DCS* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                uintptr_t transactionHandle, CErrorInfo* errorInfo, TReturns takeReturns, const TInputs&... inputs)
{
    return PrebuiltDcsCommand::Run(command, dcsManager, dcsHandle, transactionHandle, errorInfo, takeReturns,
                                   inputs...);
}
}

namespace
{
// The codes are not continuous: there is no row for 8, so the position in the table is not the
// code and a lookup has to compare the code field. The array size has to follow when a row is
// added.
constexpr std::array<SCanBitRateCode, 9> kCanBitRateCodes = {{{0, 1000000},
                                                              {1, 800000},
                                                              {2, 500000},
                                                              {3, 250000},
                                                              {4, 125000},
                                                              {5, 0},
                                                              {6, 50000},
                                                              {7, 20000},
                                                              {9, 0xFFFFFFFF}}};
}

// Looks the code up in the table given, so that another table can be used with the same rule. A
// code without a row gives 1000000, the same as code 0 in the table above, and the caller can't
// tell the two apart: 4 gives 125000, 8 gives 1000000.
uint32_t CanBitRateFromCode(std::span<const SCanBitRateCode> table, uint16_t code)
{
    const auto found =
        std::find_if(table.begin(), table.end(), [code](const SCanBitRateCode& row) { return row.code == code; });
    return found != table.end() ? found->bitRate : 1000000;
}

// The same lookup in this gateway's own table.
uint32_t CanBitRateFromCode(uint16_t code)
{
    return CanBitRateFromCode(kCanBitRateCodes, code);
}

// The reverse lookup, by exact rate only: 250000 gives 3, but 300000 has no row and gives 0, the
// code that stands for 1000000. A caller that must refuse unknown rates has to check before
// calling.
uint16_t CanBitRateToCode(uint32_t bitRate)
{
    // A rate of 0 (code 5) is no rate to set: it gives code 0 as every unknown rate does.
    const auto found = std::find_if(kCanBitRateCodes.begin(), kCanBitRateCodes.end(), [bitRate](const SCanBitRateCode& row) {
        return row.bitRate == bitRate && bitRate != 0;
    });
    return found != kCanBitRateCodes.end() ? found->code : 0;
}

// Delegates, so that the commands are made in one constructor only.
CGatewayKMXtoKora4::CGatewayKMXtoKora4()
    : CGatewayKMXtoKora4(MakeKora4Command)
{
}

// The maker is stored in the initialiser list because every CreateCommand call in the body uses
// it. A derived gateway passes its own maker here; a virtual function could not do that job, since
// calls from a base constructor don't reach the derived class.
CGatewayKMXtoKora4::CGatewayKMXtoKora4(CommandMaker makeCommand)
    : m_makeCommand(makeCommand)
{
    // The gateway takes commands of the application layer and passes them on to the device layer.
    m_upperLayer = Layer::Application;
    m_lowerLayer = Layer::Device;
    CreateObjectDictionaryCommands();
    CreateCommand(m_requestCanFrame, kRequestCanFrame);
    CreateCommand(m_sendCanFrame, kSendCanFrame);
    CreateCommand(m_readCanFrame, kReadCanFrame);
    CreateCommand(m_sendNmtService, kSendNmtService);
    CreateCommand(m_sendLssFrame, kSendLssFrame);
    CreateCommand(m_readLssFrame, kReadLssFrame);
    CreateCommand(m_readRegister, kReadRegister);
    CreateCommand(m_writeRegister, kWriteRegister);
    CreateCommand(m_initEsm, kInitEsm);
    CreateCommand(m_changeEsmState, kChangeEsmState);
    CreateCommand(m_getEsmState, kGetEsmState);
}

CGatewayKMXtoKora4::~CGatewayKMXtoKora4()
{
    DeleteObjectDictionaryCommands();
    m_sendNmtService.reset();
    DeleteCanFrameCommands();
    m_sendLssFrame.reset();
    m_readLssFrame.reset();
    m_writeRegister.reset();
    m_readRegister.reset();
    DeleteEsmCommands();
}

// Also usable to make the commands anew, because CreateCommand clears a slot before it fills it.
// New commands don't have the layer parameters that the former ones were given.
void CGatewayKMXtoKora4::CreateObjectDictionaryCommands()
{
    CreateCommand(m_writeObject, kWriteObject);
    CreateCommand(m_readObject, kReadObject);
    CreateCommand(m_initiateSegmentedWrite, kInitiateSegmentedWrite);
    CreateCommand(m_initiateSegmentedRead, kInitiateSegmentedRead);
    CreateCommand(m_segmentedWrite, kSegmentedWrite);
    CreateCommand(m_segmentedRead, kSegmentedRead);
    CreateCommand(m_abortTransfer, kAbortTransfer);
}

// Afterwards these slots are null, and so are the pointers that the wrappers and
// SetLayerParameterStack take from them, until CreateObjectDictionaryCommands runs again.
void CGatewayKMXtoKora4::DeleteObjectDictionaryCommands()
{
    m_writeObject.reset();
    m_readObject.reset();
    m_initiateSegmentedWrite.reset();
    m_initiateSegmentedRead.reset();
    m_segmentedWrite.reset();
    m_segmentedRead.reset();
    m_abortTransfer.reset();
}

void CGatewayKMXtoKora4::DeleteCanFrameCommands()
{
    m_requestCanFrame.reset();
    m_sendCanFrame.reset();
    m_readCanFrame.reset();
}

void CGatewayKMXtoKora4::DeleteEsmCommands()
{
    m_initEsm.reset();
    m_changeEsmState.reset();
    m_getEsmState.reset();
}

// A null target means that the caller doesn't want the error details; the source is then dropped.
void CGatewayKMXtoKora4::AssignErrorInfo(const CErrorInfo& source, CErrorInfo* target)
{
    if (target != nullptr)
    {
        target->Assign(source);
    }
}

// The old command is destroyed before the new one is made, so the two never exist side by side,
// and the slot is left empty if the maker throws.
void CGatewayKMXtoKora4::CreateCommand(std::unique_ptr<CCommand_DCS>& slot, uint32_t commandId)
{
    slot.reset();
    slot = m_makeCommand(commandId);
}

// The common frame around a command: it checks the command and the lower layer, writes the trace
// at both ends and leaves the real work to dispatch. A result of 0 can come from a check as well
// as from dispatch; after a failed check dispatch was not called and no trace was written.
int CGatewayKMXtoKora4::ProcessOnDcs(CCommandRoot* command, CLayerManagerBase* lowerLayer, const char* className,
                                     CFunctionRef<int(CDeviceCommandSetManager*)> dispatch)
{
    // The null test stands beside IsAccepted because command is dereferenced below.
    if (!IsAccepted(command, lowerLayer) || command == nullptr)
    {
        return 0;
    }
    auto* dcsManager = LayerManagerCast<CDeviceCommandSetManager>(lowerLayer);
    // Only a layer of the wrong type is refused here. A null lowerLayer that IsAccepted let
    // through reaches dispatch as a null manager, so the code behind dispatch has to cope with
    // that.
    if (lowerLayer != nullptr && dcsManager == nullptr)
    {
        return 0;
    }
    // Read once, so that the begin and end traces use the same flag even if dispatch changes the
    // command.
    const int traceFlag = command->GetTraceFlag();
    TraceCommandBegin(command, traceFlag, className);
    const int result = dispatch(dcsManager);
    TraceCommandEnd(command, traceFlag, className);
    return result;
}

int CGatewayKMXtoKora4::SetLayerParameterStack(CCommandRoot* command)
{
    // The KMX layer's own settings stay up here; the commands get the rest when it changed.
    // The list of commands is made only when there is something to give them.
    return m_handedDown.HandDownBuilt(command, [this] {
        // Every command that the constructor makes has to be in this list. One that is left out
        // would keep its earlier layer parameters and could address another node than the rest.
        return std::to_array<CCommandRoot*>(
            {m_writeObject.get(), m_initiateSegmentedWrite.get(), m_segmentedWrite.get(), m_readObject.get(),
             m_initiateSegmentedRead.get(), m_segmentedRead.get(), m_abortTransfer.get(), m_sendCanFrame.get(),
             m_requestCanFrame.get(), m_readCanFrame.get(), m_sendNmtService.get(), m_writeRegister.get(),
             m_readRegister.get(), m_sendLssFrame.get(), m_readLssFrame.get(), m_initEsm.get(), m_getEsmState.get(),
             m_changeEsmState.get()});
    });
}

// Tells whether the device lies behind another node that forwards to it. With gateway node 1 and
// node 5 the answer is true; with 1 and 1 the device is the gateway itself and the answer is
// false.
bool CGatewayKMXtoKora4::IsReachedThroughGateway(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                 uint8_t* gatewayNodeId) const
{
    uint8_t nodeId = 0;
    *gatewayNodeId = 0;
    // The lookups stop at the first that fails, and a missing manager or parameter means "not
    // through a gateway". No error info is asked for, as a missing parameter is a normal answer
    // here.
    const bool known =
        dcsManager != nullptr &&
        dcsManager->GetLayerParameter(Layer::Device, dcsHandle, "GatewayNodeId", gatewayNodeId, 1, nullptr) &&
        dcsManager->GetLayerParameter(Layer::Device, dcsHandle, "NodeId", &nodeId, 1, nullptr);
    // Zero counts as "not set" for both ids. gatewayNodeId can be nonzero although the result is
    // false, so callers have to go by the result.
    return known && *gatewayNodeId != 0 && nodeId != 0 && *gatewayNodeId != nodeId;
}

// Points all commands of this gateway at another node, not just the next one. It stays that way
// until RestoreNode or another stack is handed down.
bool CGatewayKMXtoKora4::AddressNode(CCommandRoot* command, uint8_t nodeId)
{
    return HandDownStack(command, &nodeId);
}

// Hands the command's own stack down unchanged. It has to be given the command that AddressNode
// was given, because nothing is saved in between.
bool CGatewayKMXtoKora4::RestoreNode(CCommandRoot* command)
{
    return HandDownStack(command, nullptr);
}

// Works on a copy of the command's stack: with a node id it replaces NodeId in the device set of
// the copy, with null it passes the copy on as it is. The stack of the command itself is not
// altered.
bool CGatewayKMXtoKora4::HandDownStack(CCommandRoot* command, const uint8_t* nodeId)
{
    CLayerParameterStack stack;
    const CLayerParameterStack* source = command != nullptr ? command->GetLayerParameterStack() : nullptr;
    // Without a command or a stack the copy stays empty, and a node id then goes down in a device
    // set made for it.
    if (source != nullptr)
    {
        stack.AssignStack(*source);
    }
    // SetLayerParameterStack takes its stack from a command, so an otherwise empty one carries the
    // altered copy.
    CCommandRoot carrier;
    if (nodeId == nullptr)
    {
        carrier.SetLayerParameterStack(stack);
        return SetLayerParameterStack(&carrier) != 0;
    }
    CLayerParameterSet* deviceSet = nullptr;
    // The search ends at the first device set; a later one would keep its NodeId.
    for (size_t position = 0; position < stack.GetSetCount() && deviceSet == nullptr; ++position)
    {
        CLayerParameterSet* set = stack.GetSet(position);
        if (set != nullptr && set->GetLayer() == Layer::Device)
        {
            deviceSet = set;
        }
    }
    if (deviceSet == nullptr)
    {
        auto added = std::make_unique<CLayerParameterSet>();
        added->SetLayer(Layer::Device);
        // The pointer has to be taken before the move, which leaves added null.
        deviceSet = added.get();
        stack.AddLayerParameterSet(std::move(added));
    }
    // A new entry has no value until it is set.
    if (!deviceSet->SetValue("NodeId", nodeId, 1) &&
        !(deviceSet->AddEntry("NodeId", nodeId, 1) && deviceSet->SetValue("NodeId", nodeId, 1)))
    {
        // Nothing has been handed down at this point, so the commands still hold their former
        // stack.
        return false;
    }
    carrier.SetLayerParameterStack(stack);
    return SetLayerParameterStack(&carrier) != 0;
}

// Reduces the statusword to the bits that tell the CiA 402 states apart: bits 0 to 3, 5 and 6.
// Voltage enabled (bit 4) and warning (bit 7) drop out at the end. For example 0x0237 has the low
// byte 0x37 and becomes 0x27, operation enabled.
uint8_t CGatewayKMXtoKora4::DecodeCiA402State(uint16_t statusword)
{
    uint8_t state = static_cast<uint8_t>(statusword & 0xFF);
    const uint8_t masked = static_cast<uint8_t>(statusword & 0x4F);
    // In these four states (not ready, fault, fault reaction, switch on disabled) bit 5 has no
    // meaning and may be either value, so it is cleared to give one value for each state: 0x0270
    // becomes 0x40. In the other states it has to stay, as it is what separates 0x27, operation
    // enabled, from 0x07, quick stop active.
    if (masked == 0x00 || masked == 0x08 || masked == 0x0F || masked == 0x40)
    {
        state = static_cast<uint8_t>(state & ~0x20);
    }
    return static_cast<uint8_t>(state & 0x6F);
}

// Expects a state as DecodeCiA402State returns it. A raw status byte would fail the two equality
// tests as soon as its voltage or warning bit is set.
bool CGatewayKMXtoKora4::StateAnswers(EStateQuery query, uint8_t state)
{
    switch (query)
    {
    case EStateQuery::Fault:
        // The mask leaves out bit 5, so a fault is recognised whatever that bit holds.
        return (state & 0x4F) == kStateFault;
    case EStateQuery::Enabled:
        return state == kStateOperationEnabled;
    case EStateQuery::QuickStop:
        return state == kStateQuickStopActive;
    }
    // Reached only with a value outside the enumerators above; the answer is then no.
    return false;
}

// Maps the three negative modes to the cyclic synchronous modes of CiA 402: -1 gives 8 (position),
// -2 gives 9 (velocity) and -3 gives 10 (torque). Other values keep their bit pattern, so 3 stays
// 3 and -4 goes out as 0xFC.
uint8_t CGatewayKMXtoKora4::DriveOperationMode(int8_t kmxMode)
{
    return static_cast<uint8_t>(kmxMode >= -3 && kmxMode <= -1 ? 7 - kmxMode : kmxMode);
}

// Method 35 is sent as 37; the others keep their bit pattern, so a negative method such as -1
// becomes the byte 0xFF.
uint8_t CGatewayKMXtoKora4::DriveHomingMethod(int8_t kmxMethod)
{
    constexpr int8_t kActualPosition = 35;
    constexpr int8_t kActualPositionOnDrive = 37;
    return static_cast<uint8_t>(kmxMethod == kActualPosition ? kActualPositionOnDrive : kmxMethod);
}

// Gives the register read command a stack without StationId and leaves the other commands as they
// are. Returns 1 when the stack was replaced and 0 when it was not. The former stack goes to
// savedStack, from which a caller can put it back.
int CGatewayKMXtoKora4::StripStationId(CLayerParameterStack* savedStack)
{
    if (m_readRegister == nullptr || m_readRegister->GetLayerParameterStack() == nullptr)
    {
        return 0;
    }
    // A reference to the command's own stack, so it has to be read completely before
    // SetLayerParameterStack at the end replaces that stack.
    const CLayerParameterStack& current = *m_readRegister->GetLayerParameterStack();
    // ReadRegister is about to hold another stack than the other commands.
    m_handedDown.Invalidate();
    // Saved before the check below, so savedStack is filled even when that check makes the method
    // return 0.
    if (savedStack != nullptr)
    {
        savedStack->AssignStack(current);
    }
    // Only a device set in first position is handled; one further down counts as none.
    if (current.IsEmpty() || current.GetSet(0) == nullptr || current.GetSet(0)->GetLayer() != Layer::Device)
    {
        return 0;
    }
    CLayerParameterStack working;
    // The lock owner is not part of the sets, so it has to be carried over separately.
    working.SetLockOwner(current.GetLockOwner());
    // Starts at 1 because the device set at position 0 is added last. The order therefore changes:
    // device, A, B becomes A, B, device.
    for (size_t position = 1; position < current.GetSetCount(); ++position)
    {
        auto copy = std::make_unique<CLayerParameterSet>();
        // A null set still adds an empty one, so the number of sets stays the same.
        if (const CLayerParameterSet* set = current.GetSet(position))
        {
            copy->AssignLayerSet(*set);
        }
        working.AddLayerParameterSet(std::move(copy));
    }
    auto deviceSet = std::make_unique<CLayerParameterSet>();
    deviceSet->AssignLayerSet(*current.GetSet(0));
    // Removed from the copy only; current still has the entry until the new stack is set.
    deviceSet->RemoveEntry("StationId");
    working.AddLayerParameterSet(std::move(deviceSet));
    m_readRegister->SetLayerParameterStack(working);
    return 1;
}

// --- Wrappers of the pre-built commands.

int CGatewayKMXtoKora4::DcsReadObject(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                      uintptr_t transactionHandle, uint16_t index, uint8_t subIndex, void* buffer,
                                      uint32_t length, CErrorInfo* errorInfo)
{
    // length goes to the device as the expected size and also limits the copy, so buffer has to
    // hold that many bytes.
    return RunPrebuilt(
        m_readObject.get(), dcsManager, dcsHandle, transactionHandle, errorInfo,
        [&](const CCommand_DCS& command) { CopyReturnBytes(command, 1, buffer, length); }, index, subIndex,
        length);
}

// Opens a segmented read. The answer may already bring data, so there are two sizes: completeSize
// is that of the whole object, dataRead that of the bytes delivered with this answer.
int CGatewayKMXtoKora4::DcsInitiateSegmentedRead(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                 uintptr_t transactionHandle, uint16_t index, uint8_t subIndex,
                                                 void* buffer, uint32_t length, uint32_t* dataRead,
                                                 uint32_t* completeSize, CErrorInfo* errorInfo)
{
    return RunPrebuilt(
        m_initiateSegmentedRead.get(), dcsManager, dcsHandle, transactionHandle, errorInfo,
        [&](const CCommand_DCS& command) {
            CopyReturnBytes(command, 3, buffer, length);
            // Both sizes are optional, and a caller that passes null just doesn't get them.
            if (dataRead != nullptr)
            {
                *dataRead = GetReturn<uint32_t>(command, 2);
            }
            if (completeSize != nullptr)
            {
                *completeSize = GetReturn<uint32_t>(command, 1);
            }
        },
        index, subIndex, length);
}

// Fetches one segment. The caller keeps the toggle and has to change it from one segment to the
// next, as nothing is remembered here between calls.
int CGatewayKMXtoKora4::DcsSegmentedRead(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                         uintptr_t transactionHandle, uint8_t toggle, bool* lastSegment,
                                         void* buffer, uint32_t length, uint32_t* dataRead, CErrorInfo* errorInfo)
{
    return RunPrebuilt(
        m_segmentedRead.get(), dcsManager, dcsHandle, transactionHandle, errorInfo,
        [&](const CCommand_DCS& command) {
            // The returned control byte also holds the toggle, so only bit 1 is tested: 0x03 and
            // 0x02 mean the last segment, 0x01 and 0x00 mean more to come.
            if (lastSegment != nullptr)
            {
                *lastSegment = (GetReturn<uint8_t>(command, 1) & kLastSegmentBit) != 0;
            }
            if (dataRead != nullptr)
            {
                *dataRead = GetReturn<uint32_t>(command, 2);
            }
            CopyReturnBytes(command, 3, buffer, length);
        },
        toggle, length);
}

int CGatewayKMXtoKora4::WriteObject(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                    uintptr_t transactionHandle, uint16_t index, uint8_t subIndex, const void* data,
                                    uint32_t length, CErrorInfo* errorInfo)
{
    // The length goes along twice, as the size of the byte block and as an input of its own.
    return RunPrebuilt(m_writeObject.get(), dcsManager, dcsHandle, transactionHandle, errorInfo, NoReturns, index,
                       subIndex, SBytes{data, length}, length);
}

// Announces the total size only; the data follows through DcsSegmentedWrite.
int CGatewayKMXtoKora4::DcsInitiateSegmentedWrite(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                  uintptr_t transactionHandle, uint16_t index, uint8_t subIndex,
                                                  uint32_t completeLength, CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_initiateSegmentedWrite.get(), dcsManager, dcsHandle, transactionHandle, errorInfo,
                       NoReturns, index, subIndex, completeLength);
}

int CGatewayKMXtoKora4::DcsSegmentedWrite(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                          uintptr_t transactionHandle, uint8_t toggle, bool lastSegment,
                                          const void* data, uint32_t length, uint32_t* dataWritten,
                                          CErrorInfo* errorInfo)
{
    // Only bit 0 of toggle is used, so it can't spill into the last-segment bit. Toggle 1 on the
    // last segment gives 0x03, toggle 0 on the last gives 0x02.
    const uint8_t controlByte = static_cast<uint8_t>((toggle & kToggleBit) | (lastSegment ? kLastSegmentBit : 0));
    return RunPrebuilt(
        m_segmentedWrite.get(), dcsManager, dcsHandle, transactionHandle, errorInfo,
        [&](const CCommand_DCS& command) {
            // The number that the device took can differ from length, which is why it is given
            // back separately.
            if (dataWritten != nullptr)
            {
                *dataWritten = GetReturn<uint32_t>(command, 2);
            }
        },
        controlByte, SBytes{data, length});
}

int CGatewayKMXtoKora4::DcsAbortTransfer(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                         uintptr_t transactionHandle, uint16_t index, uint8_t subIndex,
                                         uint32_t abortCode)
{
    // No error info is passed on, so an abort that fails doesn't overwrite the error that led to
    // it. Only the return value shows its outcome.
    return RunPrebuilt(m_abortTransfer.get(), dcsManager, dcsHandle, transactionHandle, nullptr, NoReturns, index,
                       subIndex, abortCode);
}

int CGatewayKMXtoKora4::DcsSendNmtService(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                          uintptr_t transactionHandle, uint16_t nodeId, uint16_t commandSpecifier,
                                          CErrorInfo* errorInfo)
{
    // The node id goes out unchanged. In CiA 301 an NMT command to node 0 addresses all nodes of
    // the network, so 0 is not an empty value here.
    return RunPrebuilt(m_sendNmtService.get(), dcsManager, dcsHandle, transactionHandle, errorInfo, NoReturns,
                       nodeId, commandSpecifier);
}

int CGatewayKMXtoKora4::DcsSendCanFrame(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle, uint16_t cobId, uint16_t length,
                                        const void* data, CErrorInfo* errorInfo)
{
    // length is sent as an input and also sets how many bytes are taken from data, so data has to
    // hold at least that many.
    return RunPrebuilt(m_sendCanFrame.get(), dcsManager, dcsHandle, transactionHandle, errorInfo, NoReturns, cobId,
                       length, SBytes{data, length});
}

int CGatewayKMXtoKora4::DcsRequestCanFrame(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           uintptr_t transactionHandle, uint16_t cobId, uint16_t length, void* buffer,
                                           CErrorInfo* errorInfo)
{
    return RunPrebuilt(
        m_requestCanFrame.get(), dcsManager, dcsHandle, transactionHandle, errorInfo,
        [&](const CCommand_DCS& command) { CopyReturnBytes(command, 1, buffer, length); }, cobId, length);
}

// Differs from DcsRequestCanFrame in that the caller sets how long to wait; the timeout is the
// last input of the command.
int CGatewayKMXtoKora4::DcsReadCanFrame(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle, uint16_t cobId, uint16_t length, void* buffer,
                                        uint32_t timeout, CErrorInfo* errorInfo)
{
    return RunPrebuilt(
        m_readCanFrame.get(), dcsManager, dcsHandle, transactionHandle, errorInfo,
        [&](const CCommand_DCS& command) { CopyReturnBytes(command, 1, buffer, length); }, cobId, length,
        timeout);
}

int CGatewayKMXtoKora4::DcsSendLssFrame(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle, const void* data, uint32_t length,
                                        CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_sendLssFrame.get(), dcsManager, dcsHandle, transactionHandle, errorInfo, NoReturns,
                       SBytes{data, length});
}

// buffer has to hold eight bytes, since the full frame size is copied whatever the caller
// expected.
int CGatewayKMXtoKora4::DcsReadLssFrame(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle, uint16_t timeout, void* buffer,
                                        CErrorInfo* errorInfo)
{
    return RunPrebuilt(
        m_readLssFrame.get(), dcsManager, dcsHandle, transactionHandle, errorInfo,
        [&](const CCommand_DCS& command) { CopyReturnBytes(command, 1, buffer, kLssFrameSize); }, timeout);
}

int CGatewayKMXtoKora4::DcsReadRegister(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle, uint16_t address, uint16_t length, void* buffer,
                                        uint16_t* lengthRead, CErrorInfo* errorInfo)
{
    // Taken before the command runs and held until the method returns, so the return values are
    // copied out under the lock as well. It covers one access; a read followed by a write takes it
    // twice.
    CDvxSingleLock registerLock(&RegisterLock(), true);
    return RunPrebuilt(
        m_readRegister.get(), dcsManager, dcsHandle, transactionHandle, errorInfo,
        [&](const CCommand_DCS& command) {
            // The device reports its own length, which can differ from the one asked for; the copy
            // below goes by length.
            if (lengthRead != nullptr)
            {
                *lengthRead = GetReturn<uint16_t>(command, 1);
            }
            CopyReturnBytes(command, 2, buffer, length);
        },
        address, length);
}

int CGatewayKMXtoKora4::DcsWriteRegister(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                         uintptr_t transactionHandle, uint16_t address, uint16_t length,
                                         const void* data, uint16_t* lengthWritten, CErrorInfo* errorInfo)
{
    // The same lock as for reads, so a write waits for a register read of any other gateway in the
    // process.
    CDvxSingleLock registerLock(&RegisterLock(), true);
    return RunPrebuilt(
        m_writeRegister.get(), dcsManager, dcsHandle, transactionHandle, errorInfo,
        [&](const CCommand_DCS& command) {
            if (lengthWritten != nullptr)
            {
                *lengthWritten = GetReturn<uint16_t>(command, 1);
            }
        },
        address, length, SBytes{data, length});
}

// Passes the whole start configuration in one command. Each sync manager comes as one 64-bit
// value, the size of its register block, while the FMMU entries are too large for that and come as
// pointers; both have to point to 16 bytes.
int CGatewayKMXtoKora4::DcsInitEsm(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                   uintptr_t transactionHandle, uint32_t vendorId, uint32_t productCode,
                                   uint32_t revisionNumber, uint64_t syncManagerMBoxOut, uint64_t syncManagerMBoxIn,
                                   uint64_t syncManagerOutputs, uint64_t syncManagerInputs, const void* fmmu0,
                                   const void* fmmu1, uint64_t eepromBootStrap, CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_initEsm.get(), dcsManager, dcsHandle, transactionHandle, errorInfo, NoReturns, vendorId,
                       productCode, revisionNumber, syncManagerMBoxOut, syncManagerMBoxIn, syncManagerOutputs,
                       syncManagerInputs, SBytes{fmmu0, kFmmuSize}, SBytes{fmmu1, kFmmuSize}, eepromBootStrap);
}

int CGatewayKMXtoKora4::DcsChangeEsmState(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                          uintptr_t transactionHandle, uint16_t state, CErrorInfo* errorInfo)
{
    // The state number is passed on as it is, without a check of its range or of the current
    // state.
    return RunPrebuilt(m_changeEsmState.get(), dcsManager, dcsHandle, transactionHandle, errorInfo, NoReturns,
                       state);
}

// --- Object access.

int CGatewayKMXtoKora4::ReadObject(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                   uintptr_t transactionHandle, uint16_t index, uint8_t subIndex, void* buffer,
                                   uint32_t length, uint32_t* bytesRead, CErrorInfo* errorInfo)
{
    // The steps keep a pointer to this target, so it has to stay alive until ReadAnySize has
    // returned.
    const SObjectTarget target{dcsManager, dcsHandle, transactionHandle, index, subIndex};
    return CObjectAccessRoad::ReadAnySize(*this, ReadSteps(target), buffer, length, bytesRead, errorInfo);
}

// Uses the same steps as ReadObject but goes straight to the segmented transfer, without trying
// the expedited read first.
int CGatewayKMXtoKora4::ReadObjectSegmented(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                            uintptr_t transactionHandle, uint16_t index, uint8_t subIndex,
                                            void* buffer, uint32_t length, uint32_t* bytesRead,
                                            CErrorInfo* errorInfo)
{
    const SObjectTarget target{dcsManager, dcsHandle, transactionHandle, index, subIndex};
    return CObjectAccessRoad::ReadSegmented(*this, ReadSteps(target), buffer, length, bytesRead, errorInfo);
}

// Binds the object read wrappers to one target for CObjectAccessRoad. The length steps ask the
// command that ran last for the size of its data parameter, so they are only meaningful right
// after the matching read step.
CObjectAccessRoad::SAnySizeRead CGatewayKMXtoKora4::ReadSteps(const SObjectTarget& target)
{
    // The lambdas copy this pointer and not the target itself, so the returned steps must not
    // outlive the caller's target.
    const SObjectTarget* const at = &target;
    // The entries are matched by position, so their order has to follow the members of
    // SAnySizeRead.
    return {
        target.dcsManager != nullptr,
        [this, at](uint8_t* buffer, uint32_t length, CErrorInfo* error) {
            return DcsReadObject(at->dcsManager, at->dcsHandle, at->transactionHandle, at->index, at->subIndex, buffer,
                                 length, error);
        },
        [this] { return m_readObject->GetReturnParameterLength(1); },
        [](uint32_t code) { return code == kErrorExpeditedRefused || code == kErrorSegmentedTransferRequired; },
        nullptr,
        [this, at](uint8_t* buffer, uint32_t room, uint32_t* first, uint32_t* completeSize, CErrorInfo* error) {
            return DcsInitiateSegmentedRead(at->dcsManager, at->dcsHandle, at->transactionHandle, at->index,
                                            at->subIndex, buffer, room, first, completeSize, error);
        },
        [this] { return m_initiateSegmentedRead->GetReturnParameterLength(3); },
        [this, at](uint8_t toggle, bool* last, uint8_t* buffer, uint32_t room, uint32_t* count, CErrorInfo* error) {
            const int ok = DcsSegmentedRead(at->dcsManager, at->dcsHandle, at->transactionHandle, toggle, last,
                                            buffer, room, count, error);
            // Only an unanswered segment is aborted here. The error still holds the timeout
            // afterwards, because DcsAbortTransfer reports none of its own, and the last step
            // below then recognises the same code.
            if (ok == 0 && error != nullptr && IsNoAnswer(error->GetErrorCode()))
            {
                // No answer in time: the device is told so.
                DcsAbortTransfer(at->dcsManager, at->dcsHandle, at->transactionHandle, at->index, at->subIndex,
                                 kSdoTimedOut);
            }
            return ok;
        },
        [this] { return m_segmentedRead->GetReturnParameterLength(3); },
        [this, at] {
            // No abort code is given, so the default of the declaration is sent.
            return DcsAbortTransfer(at->dcsManager, at->dcsHandle, at->transactionHandle, at->index, at->subIndex) != 0;
        },
        // A segment that ended in an SDO abort code (the device's, or the route's own, which it sent
        // the device) ended the transfer on both sides, and one without an answer was aborted
        // above: no abort of 0xFFFFFFFF after either.
        [](uint32_t code) { return IsSdoAbortCode(code) || IsNoAnswer(code); },
    };
}

int CGatewayKMXtoKora4::WriteObjectAnySize(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           uintptr_t transactionHandle, uint16_t index, uint8_t subIndex,
                                           const void* data, uint32_t length, uint32_t* bytesWritten,
                                           CErrorInfo* errorInfo)
{
    // The lambdas capture by reference, which holds only because the steps are used up before this
    // method returns. As in ReadSteps the entries are matched by position.
    const CObjectAccessRoad::SAnySizeWrite steps{
        dcsManager != nullptr,
        kMaxWriteSegment,
        [&](const uint8_t* bytes, uint32_t size, CErrorInfo* error) {
            // Writes the object in one piece; the steps after it open, fill and abort a segmented
            // transfer.
            return WriteObject(dcsManager, dcsHandle, transactionHandle, index, subIndex, bytes, size, error);
        },
        [&](uint32_t size, CErrorInfo* error) {
            return DcsInitiateSegmentedWrite(dcsManager, dcsHandle, transactionHandle, index, subIndex, size, error);
        },
        [&](uint8_t toggle, bool last, const uint8_t* bytes, uint32_t size, uint32_t* accepted, CErrorInfo* error) {
            // accepted comes back from the device, so the caller of this step learns how much of
            // the segment was really taken.
            return DcsSegmentedWrite(dcsManager, dcsHandle, transactionHandle, toggle, last, bytes, size, accepted,
                                     error);
        },
        [&] { return DcsAbortTransfer(dcsManager, dcsHandle, transactionHandle, index, subIndex) != 0; },
        [&] { DcsAbortTransfer(dcsManager, dcsHandle, transactionHandle, index, subIndex); },
    };
    return CObjectAccessRoad::WriteAnySize(*this, steps, data, length, bytesWritten, errorInfo);
}

// Reads a value whose size is known beforehand and accepts it only if the device sent exactly that
// many bytes. size must not exceed the four bytes of the buffer.
int CGatewayKMXtoKora4::ReadObjectFixed(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle, uint16_t index, uint8_t subIndex, void* value,
                                        uint32_t size, CErrorInfo* errorInfo)
{
    if (value == nullptr)
    {
        // There is nowhere to put the value, so the device is not asked at all.
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    std::array<uint8_t, kExpeditedSize> buffer{};
    uint32_t count = 0;
    const int result =
        ReadObject(dcsManager, dcsHandle, transactionHandle, index, subIndex, buffer.data(), size, &count, errorInfo);
    // The check matters only after a good read; a failed one already has its error and keeps it.
    // If two bytes are wanted and the device sends one, count is 1, the read is turned into a
    // failure and value becomes 0.
    if (result != 0 && count != size)
    {
        // The device stated another size: the bytes it sent are not a value of this size.
        SetGatewayError(ErrorCode::kBadDataSizeReceived, errorInfo);
        std::memset(value, 0, size);
        return 0;
    }
    // Also runs after a failed read. The buffer began as zeros, so value is overwritten then too
    // and doesn't keep what the caller had in it. The bytes are copied as they came, without a
    // change of byte order.
    std::memcpy(value, buffer.data(), size);
    return result;
}

int CGatewayKMXtoKora4::ReadObjectUInt8(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle, uint16_t index, uint8_t subIndex, uint8_t* value,
                                        CErrorInfo* errorInfo)
{
    // The size comes from the type of the value, so an object of another width is reported as an
    // error and not cut or extended.
    return ReadObjectFixed(dcsManager, dcsHandle, transactionHandle, index, subIndex, value, sizeof(*value),
                           errorInfo);
}

int CGatewayKMXtoKora4::ReadObjectUInt16(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                         uintptr_t transactionHandle, uint16_t index, uint8_t subIndex,
                                         uint16_t* value, CErrorInfo* errorInfo)
{
    return ReadObjectFixed(dcsManager, dcsHandle, transactionHandle, index, subIndex, value, sizeof(*value),
                           errorInfo);
}

int CGatewayKMXtoKora4::ReadObjectUInt32(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                         uintptr_t transactionHandle, uint16_t index, uint8_t subIndex,
                                         uint32_t* value, CErrorInfo* errorInfo)
{
    return ReadObjectFixed(dcsManager, dcsHandle, transactionHandle, index, subIndex, value, sizeof(*value),
                           errorInfo);
}

// Checks the manager before the command runs, so a missing one gives the internal error of this
// gateway.
int CGatewayKMXtoKora4::WriteObjectFixed(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                         uintptr_t transactionHandle, uint16_t index, uint8_t subIndex,
                                         const void* value, uint32_t size, CErrorInfo* errorInfo)
{
    if (dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    return WriteObject(dcsManager, dcsHandle, transactionHandle, index, subIndex, value, size, errorInfo);
}

int CGatewayKMXtoKora4::WriteObjectUInt8(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                         uintptr_t transactionHandle, uint16_t index, uint8_t subIndex, uint8_t value,
                                         CErrorInfo* errorInfo)
{
    // value is a parameter of this call, so its address is good only until the method returns.
    return WriteObjectFixed(dcsManager, dcsHandle, transactionHandle, index, subIndex, &value, sizeof(value),
                            errorInfo);
}

int CGatewayKMXtoKora4::WriteObjectUInt16(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                          uintptr_t transactionHandle, uint16_t index, uint8_t subIndex,
                                          uint16_t value, CErrorInfo* errorInfo)
{
    return WriteObjectFixed(dcsManager, dcsHandle, transactionHandle, index, subIndex, &value, sizeof(value),
                            errorInfo);
}

int CGatewayKMXtoKora4::WriteObjectUInt32(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                          uintptr_t transactionHandle, uint16_t index, uint8_t subIndex,
                                          uint32_t value, CErrorInfo* errorInfo)
{
    return WriteObjectFixed(dcsManager, dcsHandle, transactionHandle, index, subIndex, &value, sizeof(value),
                            errorInfo);
}

int CGatewayKMXtoKora4::WriteObjectInt32(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                         uintptr_t transactionHandle, uint16_t index, uint8_t subIndex, int32_t value,
                                         CErrorInfo* errorInfo)
{
    // The cast keeps the bit pattern, so -1 is written as 0xFFFFFFFF.
    return WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, index, subIndex, static_cast<uint32_t>(value),
                             errorInfo);
}

// Changes the bits in mask and keeps the others, by a read and then a write. These are two
// transfers, so a change that the device makes to the object in between is overwritten.
int CGatewayKMXtoKora4::ModifyObjectBitsUInt32(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                               uintptr_t transactionHandle, uint16_t index, uint8_t subIndex,
                                               uint32_t value, uint32_t mask, CErrorInfo* errorInfo)
{
    uint32_t old = 0;
    // A failed read ends here, with its error in errorInfo. Writing on with old at 0 would clear
    // every bit outside the mask.
    if (!ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, index, subIndex, &old, errorInfo))
    {
        return 0;
    }
    // Bits of value outside the mask are dropped. With old 0xF0, mask 0x3C and value 0x0F the kept
    // part is 0xC0 and the new part 0x0C, so 0xCC is written. A mask of 0 writes the old value
    // back.
    return WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, index, subIndex,
                             (old & ~mask) | (value & mask), errorInfo);
}

// The 16-bit form, for objects of that width: the 32-bit one would fail on them, because
// ReadObjectFixed insists on the exact size.
int CGatewayKMXtoKora4::ModifyObjectBitsUInt16(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                               uintptr_t transactionHandle, uint16_t index, uint8_t subIndex,
                                               uint16_t value, uint16_t mask, CErrorInfo* errorInfo)
{
    uint16_t old = 0;
    if (!ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, index, subIndex, &old, errorInfo))
    {
        return 0;
    }
    // The operands are widened to int for the bit operations, hence the cast back. With old 0x1F,
    // mask 0x06 and value 0x02 the result is 0x19 | 0x02 = 0x1B.
    return WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, index, subIndex,
                             static_cast<uint16_t>((old & ~mask) | (value & mask)), errorInfo);
}
