// CGatewayKMXtoKora4: the family base of every KMX-to-DCS gateway of the Kora4 family (and of
// the Quel drives, which are Kora4 drives). It owns one pre-built Kora4 DCS command per device
// command the family's translations need, and offers the operations through which every handler
// reaches the device: object access of any length, typed reads and writes, bit changes, one
// wrapper per pre-built command, and the device services built on them (CiA 402 state machine,
// store, restore and reset, interface time-outs, transfer rates, SII EEPROM, sensor decoding).
// It also holds what the drive gateways of the Kora4 and Dekt families do alike: the way of a
// command to their dispatcher, the handlers their tables give a family's value (RunWith), and
// the services of a node reached through a CAN gateway device.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/command/LayerParameterStack.h"
#include "core/error/ErrorInfo.h"
#include "core/gateway/FunctionRef.h"
#include "core/text/StdStr.h"
#include "device/Command_DCS_Kora4.h"
#include "core/command/HandedDownStack.h"
#include "family_gateways/ObjectAccessRoad.h"
#include "kmx/gateways/GatewayKMXtoDCS.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CDeviceCommandSetManager;
class CSiiEeprom;

// A row of a code table of object 0x2001 (the CAN bit rate): the code and its rate.
struct SCanBitRateCode
{
    uint16_t code;
    uint32_t bitRate;
};
// The rate of the code in the table; 1000000 for a code the table does not hold.
uint32_t CanBitRateFromCode(std::span<const SCanBitRateCode> table, uint16_t code);
// The CAN bit-rate codes of object 0x2001: 0 1000000, 1 800000, 2 500000, 3 250000, 4 125000,
// 5 0, 6 50000, 7 20000, 9 0xFFFFFFFF (automatic); every other code gives 1000000.
uint32_t CanBitRateFromCode(uint16_t code);
// The reverse: 800000 1, 500000 2, 250000 3, 125000 4, 50000 6, 20000 7, 0xFFFFFFFF 9; every
// other rate (1000000 included) gives 0.
uint16_t CanBitRateToCode(uint32_t bitRate);

class CGatewayKMXtoKora4 : public CGatewayKMXtoDCS
{
public:
    // CiA 402 states as DecodeCiA402State gives them.
    static constexpr uint8_t kStateNotReadyToSwitchOn = 0x00;
    static constexpr uint8_t kStateSwitchOnDisabled = 0x40;
    static constexpr uint8_t kStateReadyToSwitchOn = 0x21;
    static constexpr uint8_t kStateSwitchedOn = 0x23;
    static constexpr uint8_t kStateOperationEnabled = 0x27;
    static constexpr uint8_t kStateQuickStopActive = 0x07;
    static constexpr uint8_t kStateFaultReactionActive = 0x0F;
    static constexpr uint8_t kStateFault = 0x08;
    // The abort code of a transfer the caller ends, and of one whose segment got no answer in
    // time ("SDO protocol timed out").
    static constexpr uint32_t kAbortCode = 0xFFFFFFFF;
    static constexpr uint32_t kSdoTimedOut = 0x05040000;

    CGatewayKMXtoKora4();
    ~CGatewayKMXtoKora4() override;

    // Makes the pre-built command of an id; a family that shares the Kora4 command layout (Dekt)
    // gives its own, so that the commands carry its class.
    using CommandMaker = std::unique_ptr<CCommand_DCS> (*)(uint32_t commandId);

    // Copies the command's layer parameter stack, less a leading layer-4 set, into every
    // pre-built command; false for no command or a command without a stack. A stack equal to the
    // one handed down before (sets and lock owner) is not copied again: the commands hold it.
    int SetLayerParameterStack(CCommandRoot* command) override;

    // A node is reached through a CAN gateway device when the handle's layer-3 "GatewayNodeId"
    // and "NodeId" can both be read, are not 0 and differ; gatewayNodeId then holds the gateway
    // device's node.
    bool IsReachedThroughGateway(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                 uint8_t* gatewayNodeId) const;
    // Gives the pre-built commands the command's layer parameters with the layer-3 "NodeId"
    // replaced by nodeId, so that they address that node; the handle's own "NodeId", which other
    // users of the handle go by, stays as it is. The next lock hands the commands a command's own
    // stack again.
    bool AddressNode(CCommandRoot* command, uint8_t nodeId);
    // Gives the pre-built commands the command's own layer parameters again (none for a null
    // command or one without them), so that they address the handle's node or the command's.
    bool RestoreNode(CCommandRoot* command);
    // The WriteIfDifferent of the drive gateways: a node reached through a CAN gateway device
    // gives that device the new interface time-out (in ms, at most 0xFFFF), written only when it
    // holds another value, under the gateway lock; a node reached directly needs nothing (1).
    // comparedValue (may be null) receives the value read from the device.
    int WriteGatewayInterfaceTimeout(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                     uintptr_t transactionHandle, uint32_t value, int32_t* comparedValue);
    // The communication cleanup of the drive gateways (input 0: also clear a CAN error passive
    // state). A node reached directly has the protocol stack clean up; through a CAN gateway
    // device, that device's communication is reset (node 255 is not) and an error passive entry
    // (0x8120) in its error field clears its fault, whatever the device answers. readErrorField
    // reads sub subIndex of the error field 0x1003 in size bytes the family's way. No manager:
    // 0x10000001.
    int RunCommunicationCleanup(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                uintptr_t transactionHandle,
                                CFunctionRef<int(uint8_t subIndex, uint8_t size, uint32_t* value, CErrorInfo*)>
                                    readErrorField);

    // The state byte of a statusword: its low byte, bit 5 cleared when (statusword AND 0x4F) is
    // 0x00, 0x08, 0x0F or 0x40, then AND 0x6F.
    static uint8_t DecodeCiA402State(uint16_t statusword);
    // The state queries of the drive gateways: a fault (state AND 0x4F is 0x08), operation
    // enabled (0x27) and quick stop active (0x07).
    enum class EStateQuery : uint8_t
    {
        Fault,
        Enabled,
        QuickStop,
    };
    static bool StateAnswers(EStateQuery query, uint8_t state);
    // The drive's value of a KMX operation mode (the negative modes -1 to -3 are the drive's
    // manufacturer-specific modes 8 to 10) and of a KMX homing method (35 is the drive's 37).
    static uint8_t DriveOperationMode(int8_t kmxMode);
    static uint8_t DriveHomingMethod(int8_t kmxMethod);

    // Input parameter `index` of a handler's command in the width of TValue, or in its first
    // `width` bytes (the low-order bytes of a wider parameter); an absent parameter reads as zero.
    template <class TValue = uint32_t>
    static TValue InputValue(const CCommandRoot& command, int index, uint32_t width = sizeof(TValue))
    {
        TValue value{};
        command.GetParameterData(index, &value, width < sizeof(TValue) ? width : sizeof(TValue));
        return value;
    }
    // Return parameter `index` set to the value, in the width of TValue.
    template <class TValue>
    static void SetReturnValue(CCommandRoot& command, int index, TValue value)
    {
        command.SetReturnParameterData(index, &value, sizeof(value));
    }
    // Handlers of the drive gateways with the value in which the families differ: the scanning
    // reset (input 0: NMT to all nodes, input 1: wait for the reboot) with the pause before the
    // reboot is awaited, and the clearing of every recorder channel in the channel variables
    // object and in the gateway's channel list.
    int ScanningReset(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                      uintptr_t transactionHandle, uint32_t pauseMilliseconds);
    int ClearRecorderChannels(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                              uintptr_t transactionHandle, uint16_t channelVariables);
    // The table handler of ids that one handler of a drive gateway (TGateway) serves, told apart
    // by its last argument: TRun with TArgument.
    template <class TGateway, auto TRun, auto TArgument>
    int RunWith(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                uintptr_t transactionHandle)
    {
        return (static_cast<TGateway*>(this)->*TRun)(command, dcsManager, dcsHandle, transactionHandle, TArgument);
    }

    // Every operation below takes the DCS manager, DCS handle and transaction handle of the
    // running KMX command first and passes them unchanged to
    // CDeviceCommandSetManager::ExecuteCommand; the error info (last, may be null) receives the
    // outcome. They answer non-zero for success.

    // --- Wrappers of the pre-built DCS commands. Without the command or the manager they answer
    // 0 and leave the error info untouched; otherwise the command's error info is copied out
    // (a success clears it). Buffers receive exactly the length asked, zero-filled.
    int DcsReadObject(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                      uint16_t index, uint8_t subIndex, void* buffer, uint32_t length, CErrorInfo* errorInfo);
    int DcsInitiateSegmentedRead(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                 uintptr_t transactionHandle, uint16_t index, uint8_t subIndex, void* buffer,
                                 uint32_t length, uint32_t* dataRead, uint32_t* completeSize, CErrorInfo* errorInfo);
    int DcsSegmentedRead(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                         uint8_t toggle, bool* lastSegment, void* buffer, uint32_t length, uint32_t* dataRead,
                         CErrorInfo* errorInfo);
    // The expedited write: one DCS WriteObject with dataSize = length (no size check here).
    int WriteObject(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                    uint16_t index, uint8_t subIndex, const void* data, uint32_t length, CErrorInfo* errorInfo);
    int DcsInitiateSegmentedWrite(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                  uintptr_t transactionHandle, uint16_t index, uint8_t subIndex,
                                  uint32_t completeLength, CErrorInfo* errorInfo);
    int DcsSegmentedWrite(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                          uint8_t toggle, bool lastSegment, const void* data, uint32_t length,
                          uint32_t* dataWritten, CErrorInfo* errorInfo);
    // Abort code 0xFFFFFFFF unless another is given; its error is dropped.
    int DcsAbortTransfer(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                         uint16_t index, uint8_t subIndex, uint32_t abortCode = kAbortCode);
    // Node id 0 addresses all nodes.
    int DcsSendNmtService(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                          uint16_t nodeId, uint16_t commandSpecifier, CErrorInfo* errorInfo);
    int DcsSendCanFrame(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                        uint16_t cobId, uint16_t length, const void* data, CErrorInfo* errorInfo);
    int DcsRequestCanFrame(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                           uint16_t cobId, uint16_t length, void* buffer, CErrorInfo* errorInfo);
    int DcsReadCanFrame(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                        uint16_t cobId, uint16_t length, void* buffer, uint32_t timeout, CErrorInfo* errorInfo);
    int DcsSendLssFrame(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                        const void* data, uint32_t length, CErrorInfo* errorInfo);
    // Fills 8 bytes.
    int DcsReadLssFrame(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                        uint16_t timeout, void* buffer, CErrorInfo* errorInfo);
    // ESC register access, each under one process-wide lock shared by all Kora4 gateways.
    int DcsReadRegister(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                        uint16_t address, uint16_t length, void* buffer, uint16_t* lengthRead, CErrorInfo* errorInfo);
    int DcsWriteRegister(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                         uint16_t address, uint16_t length, const void* data, uint16_t* lengthWritten,
                         CErrorInfo* errorInfo);
    // fmmu0 and fmmu1 are 16 bytes each.
    int DcsInitEsm(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                   uint32_t vendorId, uint32_t productCode, uint32_t revisionNumber, uint64_t syncManagerMBoxOut,
                   uint64_t syncManagerMBoxIn, uint64_t syncManagerOutputs, uint64_t syncManagerInputs,
                   const void* fmmu0, const void* fmmu1, uint64_t eepromBootStrap, CErrorInfo* errorInfo);
    int DcsChangeEsmState(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                          uint16_t state, CErrorInfo* errorInfo);

    // --- Object access.
    // Any length: up to 4 bytes expedited (bytesRead = the bytes the answer carried, at most
    // length), retried as a segmented read when the path below answers 0x10000023 or the drive
    // 0x0F00FFC2 "Segmented Transfer Required"; longer ones segmented (bytesRead = what arrived),
    // refused with 0x1000000D while the gateway's mode is not 0. No manager: 0x10000001.
    int ReadObject(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                   uint16_t index, uint8_t subIndex, void* buffer, uint32_t length, uint32_t* bytesRead,
                   CErrorInfo* errorInfo);
    // The segmented read alone. Never writes beyond length bytes; a transfer that ends before the
    // device's last segment (a full buffer, a failure) is aborted, so that neither the device nor
    // the handle stays busy. A device that sends an empty segment that is not the last, or counts
    // more bytes than it sends, fails the read (0x51000001).
    int ReadObjectSegmented(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                            uint16_t index, uint8_t subIndex, void* buffer, uint32_t length, uint32_t* bytesRead,
                            CErrorInfo* errorInfo);
    // Any length: up to 4 bytes expedited, longer ones in segments of at most 255 bytes (no
    // segment longer than what the device accepted of the one before). A device that accepts 0
    // bytes, or more than offered, fails the write (0x51000001) and the transfer is aborted.
    int WriteObjectAnySize(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                           uint16_t index, uint8_t subIndex, const void* data, uint32_t length,
                           uint32_t* bytesWritten, CErrorInfo* errorInfo);
    // Exactly 1, 2 or 4 bytes; a null value gives 0x10000001; a read of another size records
    // 0x51000001 and still succeeds.
    int ReadObjectUInt8(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                        uint16_t index, uint8_t subIndex, uint8_t* value, CErrorInfo* errorInfo);
    int ReadObjectUInt16(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                         uint16_t index, uint8_t subIndex, uint16_t* value, CErrorInfo* errorInfo);
    int ReadObjectUInt32(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                         uint16_t index, uint8_t subIndex, uint32_t* value, CErrorInfo* errorInfo);
    // 1, 2, 4 and 4 bytes; no manager: 0x10000001.
    int WriteObjectUInt8(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                         uint16_t index, uint8_t subIndex, uint8_t value, CErrorInfo* errorInfo);
    int WriteObjectUInt16(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                          uint16_t index, uint8_t subIndex, uint16_t value, CErrorInfo* errorInfo);
    int WriteObjectUInt32(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                          uint16_t index, uint8_t subIndex, uint32_t value, CErrorInfo* errorInfo);
    int WriteObjectInt32(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                         uint16_t index, uint8_t subIndex, int32_t value, CErrorInfo* errorInfo);
    // Read, then write (old AND NOT mask) OR (value AND mask) with the same size; a failed read
    // writes nothing.
    int ModifyObjectBitsUInt32(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                               uint16_t index, uint8_t subIndex, uint32_t value, uint32_t mask, CErrorInfo* errorInfo);
    int ModifyObjectBitsUInt16(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                               uint16_t index, uint8_t subIndex, uint16_t value, uint16_t mask, CErrorInfo* errorInfo);

    // --- CiA 402 state machine.
    // Reads the statusword 0x6041 and decodes it (DecodeCiA402State).
    int ReadDeviceState(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                        uint8_t* state, CErrorInfo* errorInfo);
    // Clears a fault (controlword 0, then 0x80) when the statusword shows one; errors are dropped
    // and only the answer tells the outcome.
    int ResetFault(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle);
    // Brings the drive to Switch On Disabled: from 0x07, 0x21, 0x23 or 0x27 writes controlword 0
    // and waits for 0x40 or 0x08; already in 0x40 or 0x08: success; other states fail without
    // an error code.
    int DisableDevice(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                      CErrorInfo* errorInfo);
    // The state steps of the drive as a whole (the statusword and controlword without an axis
    // offset, WaitForDeviceState), for DisableDrive and EnableDrive.
    struct SDeviceStateSteps
    {
        CGatewayKMXtoKora4& gateway;
        CDeviceCommandSetManager* dcsManager;
        uint32_t dcsHandle;
        uintptr_t transactionHandle;

        int ReadState(uint8_t* state, CErrorInfo* errorInfo) const;
        int WriteControlword(uint16_t controlword, CErrorInfo* errorInfo) const;
        int WaitForState(const std::vector<uint8_t>& states, CErrorInfo* errorInfo) const;
    };
    // Polls the state every 10 ms until it is one of the wanted states; 0x1000000B "Timeout"
    // once the time-out (GetStateChangeTimeout) has passed without it.
    int WaitForDeviceState(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                           const std::vector<uint8_t>& wantedStates, CErrorInfo* errorInfo);
    // The longest transition time from the present state to any wanted state, at least 5000 ms.
    int GetStateChangeTimeout(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                              const std::vector<uint8_t>& wantedStates, uint32_t* milliseconds);
    // Stop time plus the brake times the drive's settings give for the transition; always 1.
    int GetTransitionTime(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                          uint16_t transition, uint32_t* milliseconds);
    // The ramp-down time of transitions 5, 8, 9 and 11 from the option codes and the quick stop
    // deceleration; 0 (no time) when the deceleration reads 0.
    int GetStopTime(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                    uint16_t transition, uint32_t* milliseconds);
    // Whether a digital output has the holding brake function (0x3151 lists 0x18).
    bool FindOutputFunction(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle);

    // --- Parameters and reset. The protocol-stack time-out and the interface time-out object are
    // always put back before these answer.
    // "save" to 0x1010 sub 1 with a protocol-stack time-out of 5000 ms.
    int StoreAllParameters(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                           CErrorInfo* errorInfo);
    // "load" to 0x1011 sub 4 (factory) or sub 1 with both time-outs at 5000 ms.
    int RestoreDefaultParameters(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                 uintptr_t transactionHandle, bool factory, CErrorInfo* errorInfo);
    // Resets the device (NMT reset node to all nodes, or 0x1F51 sub 1 := 2) with both time-outs
    // at the given milliseconds, sleeps that long and, when asked, waits for the reboot. Success
    // when the reset was answered or its answer was lost to the reset (a time-out); any other
    // failure fails with its error.
    int ResetDevice(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                    uintptr_t transactionHandle, bool useNmt, bool waitForReboot, uint32_t milliseconds,
                    CErrorInfo* errorInfo);
    // Polls the device every 10 ms for up to 8 s ("EtherCAT-CoE": ESC register 0x0134, then ESM
    // state 2; otherwise 0x1001; on "CANopen" NMT enter pre-operational after failed polls).
    int WaitForDeviceReboot(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                            uintptr_t transactionHandle, CErrorInfo* errorInfo);

    // --- Interface settings. The time-out objects: 0x2005 (RS232) and 0x2006 (USB), only over
    // "ZELTO_RS232" and "ZELTO SERIAL V2"; elsewhere 0 without an access.
    int ReadInterfaceTimeout(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                             uint16_t* value);
    int WriteInterfaceTimeout(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                              uint16_t value);
    // Writes 95 % of the protocol-stack time-out (at least 50, at most 0xFFFF) to the time-out
    // object; other stacks and interfaces: 1 without a write.
    int AdaptInterfaceTimeout(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                              CErrorInfo* errorInfo);
    // The device's bit rate: CAN code 0x2001 on "CANopen", RS232 code 0x2002 with interface
    // "RS232"; other interfaces 0 without an error.
    int GetTransferRate(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                        uint32_t* bitRate, CErrorInfo* errorInfo);
    // The reverse; a rate that has no code is refused with 0x1000000C before any write.
    int SetTransferRate(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                        uint32_t bitRate, CErrorInfo* errorInfo);
    // Whether 0x2001 takes code 7 (devices that do not use an older code table, 5 = 50000 and
    // 6 = 20000). A device that holds 7 already is not written; otherwise 7 is written and the
    // old code written back. Answers 0 when the old code cannot be read or cannot be written back
    // (the error info then holds why); *writable tells the outcome of the probe.
    int TestBitRateObjectWritable(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                  uintptr_t transactionHandle, bool* writable, CErrorInfo* errorInfo);

    // --- EtherCAT slave information EEPROM.
    int ReadSiiEeprom(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                      uint32_t wordAddress, void* buffer, uint32_t length, CErrorInfo* errorInfo);
    // The first min(length, category size) bytes of the first category of that type.
    int ReadSiiCategory(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                        uint16_t categoryType, void* buffer, uint32_t length, CErrorInfo* errorInfo);
    // String number from 1 of the strings category.
    int ReadSiiString(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                      uint8_t stringNumber, CStdStr* text, CErrorInfo* errorInfo);

    // --- Sensor configuration (errors are dropped; only the answer tells the outcome).
    // Sensor type codes 0 to 9 of the KMX sensor commands.
    int ReadMainSensorType(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                           uint16_t* sensorType);
    int DecodeSensorType(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                         uint8_t slot, uint16_t* sensorType);
    int DecodeSensorTypeSlot2(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                              uint16_t* sensorType);
    int ReadSensorResolution(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                             uint16_t sensorType, uint32_t* incrementsPerTurn);

protected:
    explicit CGatewayKMXtoKora4(CommandMaker makeCommand);

    // The way of a drive gateway's ProcessCommand: a command of this gateway's layers whose lower
    // layer is a DCS manager (or none) runs dispatch with that manager between the trace lines
    // of className; any other command gives 0 and stays Idle.
    int ProcessOnDcs(CCommandRoot* command, CLayerManagerBase* lowerLayer, const char* className,
                     CFunctionRef<int(CDeviceCommandSetManager*)> dispatch);

    // (Re)create or delete groups of pre-built commands; each delete leaves its slots empty.
    void CreateObjectDictionaryCommands();
    void DeleteObjectDictionaryCommands();
    void DeleteCanFrameCommands();
    void DeleteEsmCommands();

    // Replaces the target's content by the source's; nothing without a target.
    static void AssignErrorInfo(const CErrorInfo& source, CErrorInfo* target);

private:
    void CreateCommand(std::unique_ptr<CCommand_DCS>& slot, uint32_t commandId);
    // Hands the command's layer parameters down, with the layer-3 "NodeId" replaced when one is
    // given.
    bool HandDownStack(CCommandRoot* command, const uint8_t* nodeId);
    // Copies the ReadRegister command's stack into savedStack and, when its first set is of
    // layer 3, moves that set to the end without "StationId"; 1 when it changed the stack. The
    // next SetLayerParameterStack then copies into every command again.
    int StripStationId(CLayerParameterStack* savedStack);
    // The DCS route and the object of one read of any length. The read's steps refer to it, so it
    // outlives them; their lambdas then hold two pointers and fit in a std::function without a
    // heap allocation.
    struct SObjectTarget
    {
        CDeviceCommandSetManager* dcsManager = nullptr;
        uint32_t dcsHandle = 0;
        uintptr_t transactionHandle = 0;
        uint16_t index = 0;
        uint8_t subIndex = 0;
    };
    // The steps of a read of any length of the object through the pre-built commands.
    CObjectAccessRoad::SAnySizeRead ReadSteps(const SObjectTarget& target);
    // Reads exactly size bytes (1, 2 or 4): a read of another count fails with 0x51000001 and
    // gives the value 0.
    int ReadObjectFixed(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                        uint16_t index, uint8_t subIndex, void* value, uint32_t size, CErrorInfo* errorInfo);
    // Writes exactly size bytes (1, 2 or 4); no manager: 0x10000001.
    int WriteObjectFixed(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                         uint16_t index, uint8_t subIndex, const void* value, uint32_t size, CErrorInfo* errorInfo);
    // The SII reader on the register commands of the handle.
    CSiiEeprom SiiEeprom(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle);

    std::unique_ptr<CCommand_DCS> m_writeObject;
    std::unique_ptr<CCommand_DCS> m_readObject;
    std::unique_ptr<CCommand_DCS> m_initiateSegmentedWrite;
    std::unique_ptr<CCommand_DCS> m_initiateSegmentedRead;
    std::unique_ptr<CCommand_DCS> m_segmentedWrite;
    std::unique_ptr<CCommand_DCS> m_segmentedRead;
    std::unique_ptr<CCommand_DCS> m_abortTransfer;
    std::unique_ptr<CCommand_DCS> m_requestCanFrame;
    std::unique_ptr<CCommand_DCS> m_sendCanFrame;
    std::unique_ptr<CCommand_DCS> m_readCanFrame;
    std::unique_ptr<CCommand_DCS> m_sendNmtService;
    std::unique_ptr<CCommand_DCS> m_sendLssFrame;
    std::unique_ptr<CCommand_DCS> m_readLssFrame;
    std::unique_ptr<CCommand_DCS> m_readRegister;
    std::unique_ptr<CCommand_DCS> m_writeRegister;
    std::unique_ptr<CCommand_DCS> m_initEsm;
    std::unique_ptr<CCommand_DCS> m_changeEsmState;
    std::unique_ptr<CCommand_DCS> m_getEsmState;
    CommandMaker m_makeCommand;
    // The stack the pre-built commands were last given.
    CHandedDownStack m_handedDown{Layer::Application};
};
