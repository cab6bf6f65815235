// CGatewayKMXtoKoraFamily: the body of the Kora and Kora2 family bases. It owns the thirteen
// pre-built device commands of the older object-dictionary layout (every command names its node;
// a segment's length travels in its control byte), hands each KMX command's layer settings down
// to them, and offers what the handlers of both families use: object transfers of any size
// (expedited up to 4 bytes, beyond that in segments of at most 59 bytes, with guards against a
// device whose counts make no progress or exceed what was sent or asked), CAN, NMT and LSS
// services, the CiA 402 state wait and disable sequence, store, reset with the reboot wait, the
// device's serial time-out and the transfer rates of its CAN and RS232 interfaces.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/error/ErrorInfo.h"
#include "device/Command_DCS.h"
#include "device/DeviceCommandSetManager.h"
#include "core/command/HandedDownStack.h"
#include "family_gateways/kora2/Kora2CommandTable.h"
#include "family_gateways/torv/GatewayKMXtoTorvFamily.h"
#include "kmx/gateways/GatewayKMXtoDCS.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

class CCommandRoot;

class CGatewayKMXtoKoraFamily : public CGatewayKMXtoDCS
{
public:
    // Makes one device command of the family with the definition of the id.
    using CommandFactory = std::unique_ptr<CCommand_DCS> (*)(uint32_t commandId);

    static constexpr uint32_t kMaxSegment = 59;

    ~CGatewayKMXtoKoraFamily() override;

    // Copies the command's layer parameter stack, less a leading layer-4 set, into each pre-built
    // command when it differs from the one they were given last; false for no command or no stack.
    int SetLayerParameterStack(CCommandRoot* command) override;

    // --- Wrappers of the pre-built commands: 0 without the command or the manager (the error
    // info untouched); otherwise the command runs and its error info is copied out. Buffers
    // receive exactly the length asked, zero-filled beyond the answer.
    int DcsReadObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex, void* buffer,
                      uint32_t length, CErrorInfo* errorInfo);
    int DcsWriteObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex, const void* data,
                       uint32_t length, CErrorInfo* errorInfo);
    int DcsInitiateSegmentedRead(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                 CErrorInfo* errorInfo);
    int DcsInitiateSegmentedWrite(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                  uint32_t totalLength, CErrorInfo* errorInfo);
    // The toggle goes to bit 6 of the control byte; the answer's bits 0-5 give the segment
    // length, bit 7 whether more follow, and carried the data bytes that came (at most room are
    // copied).
    int DcsSegmentedRead(const SDcsRoute& route, uint8_t nodeId, uint8_t toggle, bool* more, void* buffer,
                         uint32_t room, uint32_t* segmentLength, uint32_t* carried, CErrorInfo* errorInfo);
    // Control byte: length AND 0x3F, toggle in bit 6, more in bit 7; taken = answer bits 0-5.
    int DcsSegmentedWrite(const SDcsRoute& route, uint8_t nodeId, uint8_t toggle, bool more, const void* data,
                          uint32_t length, uint32_t* taken, CErrorInfo* errorInfo);
    // Abort code 0xFFFFFFFF; its error is dropped.
    int DcsAbortTransfer(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex);
    int DcsSendCANFrame(const SDcsRoute& route, uint16_t cobId, uint16_t length, const void* data,
                        CErrorInfo* errorInfo);
    int DcsRequestCANFrame(const SDcsRoute& route, uint16_t cobId, uint16_t length, void* buffer,
                           CErrorInfo* errorInfo);
    int DcsReadCANFrame(const SDcsRoute& route, uint16_t cobId, uint16_t length, void* buffer, uint32_t timeout,
                        CErrorInfo* errorInfo);
    int DcsSendNMTService(const SDcsRoute& route, uint16_t nodeIdentifier, uint16_t commandSpecifier,
                          CErrorInfo* errorInfo);
    int DcsSendLSSFrame(const SDcsRoute& route, const void* frame, uint32_t length, CErrorInfo* errorInfo);
    // The 8 frame bytes.
    int DcsReadLSSFrame(const SDcsRoute& route, uint16_t timeout, void* buffer, CErrorInfo* errorInfo);

    // --- Object access. No manager: 0x10000001.
    // Up to 4 bytes one expedited read (bytesRead = size on success); longer ones segmented,
    // refused with 0x1000000D while the gateway's mode is not 0 and stopped (after a successful
    // abort) between segments. A full buffer ends the read without an abort. An empty segment
    // with more set, or a segment longer than the room left or than the data carried, fails with
    // 0x51000001 after an abort. Every other transfer of the body goes through these two, which a
    // family with a second way to the objects overrides.
    virtual int ReadObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex, void* buffer,
                   uint32_t size, uint32_t* bytesRead, CErrorInfo* errorInfo);
    // Up to 4 bytes one expedited write; longer ones in segments of at most 59 bytes, none longer
    // than the device took of the one before. A device that takes 0 bytes or more than offered
    // fails the write with 0x51000001 after an abort.
    virtual int WriteObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                            const void* data, uint32_t length, uint32_t* bytesWritten, CErrorInfo* errorInfo);
    // The write of a signed value: a way that fills odd lengths up to whole words fills with the
    // sign; the segment way has no use for the mark.
    virtual int WriteSignedObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                  const void* data, uint32_t length, uint32_t* bytesWritten, CErrorInfo* errorInfo);
    int WriteObjectUInt16(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex, uint16_t value,
                          CErrorInfo* errorInfo);
    // The low size bytes (up to 8) of value in one transfer; a transfer that moves another count
    // fails with 0x10000001.
    int WriteValue(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex, uint32_t size,
                   uint64_t value, CErrorInfo* errorInfo, bool signedValue = false);
    // size bytes (up to 8) into value, zero-extended (0 when not read); a transfer that moves
    // another count fails with 0x10000001.
    int ReadValue(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex, uint32_t size,
                  uint64_t* value, CErrorInfo* errorInfo);
    // Reads the 2-byte word, sets (set true) or clears the bits of mask, writes it back; a failed
    // read writes nothing.
    int ModifyBitsUInt16(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex, uint16_t mask,
                         bool set, CErrorInfo* errorInfo);

    // --- Device state (codes of CGatewayKMXtoTorvFamily::DecodeState).
    int ReadDeviceState(const SDcsRoute& route, uint8_t nodeId, uint8_t* state, CErrorInfo* errorInfo);
    // Reads the state without pause until it is the wanted one (a wanted 0x00 succeeds at once);
    // 0x1000000B "Timeout" once the family's state time-out has passed.
    int WaitForDeviceState(const SDcsRoute& route, uint8_t nodeId, uint8_t wanted, CErrorInfo* errorInfo);
    // From 0x07, 0x21, 0x23 or 0x27 controlword 0 and the wait for 0x40; in 0x08 or 0x40 success
    // without a write; any other state fails without an error code.
    int SetDisableState(const SDcsRoute& route, uint8_t nodeId, CErrorInfo* errorInfo);

    // --- Parameters and reset. The protocol-stack time-out is changed for the operation and put
    // back; when the settings cannot be read the operation fails without a device access.
    // "save" to 0x1010 sub 1 with a time-out of 5000 ms.
    int StoreParameters(const SDcsRoute& route, uint8_t nodeId, CErrorInfo* errorInfo);
    // NMT reset node with a time-out of 100 ms, 100 ms of sleep and, when asked, the reboot wait
    // (whose outcome does not count).
    int ResetDevice(const SDcsRoute& route, uint8_t nodeId, bool waitForReboot, CErrorInfo* errorInfo);
    // Reads 0x1001 until the node answers, sending NMT enter pre-operational ten times after each
    // failed read and sleeping 10 ms, for up to 8000 ms.
    int WaitForReboot(const SDcsRoute& route, uint8_t nodeId, CErrorInfo* errorInfo);

    // --- Interface settings.
    // The device's serial time-out: 0x2005 ("RS232") or 0x2006 ("USB") over "ZELTO_RS232" and
    // "ZELTO SERIAL V2" only; false without an access elsewhere.
    int ReadDeviceTimeout(const SDcsRoute& route, uint8_t nodeId, uint16_t* value);
    int WriteDeviceTimeout(const SDcsRoute& route, uint8_t nodeId, uint16_t value);
    // 95 % of the protocol-stack time-out (at least 50) to the serial time-out object of node 0;
    // true without a write on other stacks and interfaces.
    int AdaptDeviceTimeout(const SDcsRoute& route, CErrorInfo* errorInfo);
    // The CAN bit rate (0x2001) on "CANopen", the RS232 rate (0x2002) with interface "RS232";
    // otherwise false without an error code.
    int ReadTransferRate(const SDcsRoute& route, uint8_t nodeId, uint32_t* bitRate, CErrorInfo* errorInfo);
    // The reverse; a rate without a code is refused with 0x1000000C before any write.
    int WriteTransferRate(const SDcsRoute& route, uint8_t nodeId, uint32_t bitRate, CErrorInfo* errorInfo);
    // Whether 0x2001 takes code 7 (else the device uses the older codes 5 = 50000, 6 = 20000). A
    // device that holds 7 is not written; otherwise 7 is written and the old code written back.
    // 0 when the old code cannot be read or written back (the error info says why).
    int TestBitRateObjectWritable(const SDcsRoute& route, uint8_t nodeId, bool* writable, CErrorInfo* errorInfo);

protected:
    // Builds the thirteen commands: their ids are idBase plus the layout's own numbers.
    CGatewayKMXtoKoraFamily(CommandFactory makeCommand, uint32_t idBase, uint32_t stateTimeout);
    static void AssignErrorInfo(const CErrorInfo& source, CErrorInfo* target);
    // SetLayerParameterStack on the thirteen commands and the family's own further ones.
    int HandDownStack(CCommandRoot* command, std::initializer_list<CCommandRoot*> further);

    // --- The table machinery of the family's drive gateways (rows of Kora2CommandTable.h).
    // Takes the gateway lock for the command's owner, runs the row of its id from the table and
    // releases the lock; an id without a row answers 0 and leaves the command Idle.
    template <class TGateway>
    int DispatchFrom(TGateway& gateway, std::span<const SKora2Row<TGateway>> rows, CCommandRoot* command,
                     CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle);
    // Runs the row: its prelude, then its handler or its objects.
    template <class TGateway>
    int RunRow(TGateway& gateway, const SKora2Row<TGateway>& row, CCommandRoot& command, const SDcsRoute& route);
    // The objects in order: reads to returns 0, 1, ..., writes from inputs firstInput, ...
    int Transfer(std::span<const SKora2Object> objects, int firstInput, CCommandRoot& command,
                 const SKora2Call& call);
    // Every return of a fixed width set to 0.
    static void ClearReturns(CCommandRoot& command);
    // Writes 15, then 14 down to 0, to (index, subIndex) until the device takes one; the error of
    // the last write when it takes none.
    int ReleaseFunction(const SKora2Call& call, uint16_t index, uint8_t subIndex, CErrorInfo* errorInfo);
    // Frees the channel of input 0 (ReleaseFunction on its sub of functionObject), then clears the
    // bit in the mask word; the result is set.
    int DeactivateFunction(CCommandRoot& command, const SKora2Call& call, uint16_t functionObject,
                           uint16_t maskObject, uint8_t maskSubIndex, uint16_t bit);
    // The result, then the returns in order from index 0.
    static int Finish(CCommandRoot& command, int ok, const CErrorInfo& errorInfo,
                      std::initializer_list<uint64_t> returns = {});
    // The statusword tests of the state handlers (bit 5 cleared in the states where it carries
    // no meaning).
    static bool IsFaultState(uint16_t statusword);
    static bool IsDisabledState(uint16_t statusword);
    static bool IsEnabledState(uint16_t statusword);
    static bool IsQuickStoppedState(uint16_t statusword);
    // The configuration object's channel (input 0) takes the function (input 1), then each
    // function-bit register the bit of that function by the next Boolean input (from input 2).
    int ConfigureFunction(CCommandRoot& command, const SKora2Call& call, uint16_t configurationObject,
                          std::span<const SKora2Object> registers);
    // The motor data of the Ex commands after the check that both currents fit 16 bits
    // (0x06090030 before any write).
    int SetMotorParameterEx(CCommandRoot& command, const SKora2Call& call, bool polePairs);
    // The other writes of a position-sensor command, then its polarity bit in 0x2210 sub 4.
    int SetPolarity(CCommandRoot& command, const SKora2Call& call, std::span<const SKora2Object> writes,
                    uint16_t bit, int polarityInput);
    // The state-code predicate of a Get...State handler on the statusword.
    int AnswerState(CCommandRoot& command, const SKora2Call& call, bool (*predicate)(uint16_t statusword));

public:
    // --- Handlers both families' drive tables run alike.
    int GetObject(CCommandRoot& command, const SKora2Call& call);
    int Store(CCommandRoot& command, const SKora2Call& call);
    int RequestCANFrame(CCommandRoot& command, const SKora2Call& call);
    int SendCANFrame(CCommandRoot& command, const SKora2Call& call);
    int ReadCANFrame(CCommandRoot& command, const SKora2Call& call);
    int SendNMTService(CCommandRoot& command, const SKora2Call& call);
    int GetSerialNumber(CCommandRoot& command, const SKora2Call& call);
    int GetFaultState(CCommandRoot& command, const SKora2Call& call);
    int GetDisableState(CCommandRoot& command, const SKora2Call& call);
    int GetEnableState(CCommandRoot& command, const SKora2Call& call);
    int GetQuickStopState(CCommandRoot& command, const SKora2Call& call);
    int SetEnableState(CCommandRoot& command, const SKora2Call& call);
    int SetQuickStopState(CCommandRoot& command, const SKora2Call& call);
    int GetDeviceErrorCode(CCommandRoot& command, const SKora2Call& call);
    int ReadDeviceName(CCommandRoot& command, const SKora2Call& call);
    int SetDcMotorParameterEx(CCommandRoot& command, const SKora2Call& call);
    int SetEcMotorParameterEx(CCommandRoot& command, const SKora2Call& call);
    int SetIncEncoderParameter(CCommandRoot& command, const SKora2Call& call);
    int SetHallSensorParameter(CCommandRoot& command, const SKora2Call& call);
    int DigitalInputConfiguration(CCommandRoot& command, const SKora2Call& call);
    int DigitalOutputConfiguration(CCommandRoot& command, const SKora2Call& call);
    int GetAnalogInput(CCommandRoot& command, const SKora2Call& call);
    int GetAnalogInputVoltage(CCommandRoot& command, const SKora2Call& call);
    int ActivatePositionMarker(CCommandRoot& command, const SKora2Call& call);
    // Function 15, then 14 down to 0, to the input's channel until the device takes one; then bit
    // 3 cleared in the input mask.
    int DeactivatePositionMarker(CCommandRoot& command, const SKora2Call& call);
    int ReadPositionMarkerCapturedPosition(CCommandRoot& command, const SKora2Call& call);
    // A value outside -32768..32767 is refused with 0x06090030 before any write.
    int SetCurrentMustEx(CCommandRoot& command, const SKora2Call& call);
    // Homing method, enable operation, the wait (at most the protocol-stack time-out) until the
    // controlword's bit 4 reads clear, then the homing start.
    int FindHome(CCommandRoot& command, const SKora2Call& call);
    // The trigger type's bit (1, 2, 4 or 8; none for another type) added to 0x2011.
    int EnableTrigger(CCommandRoot& command, const SKora2Call& call);
    // The data buffer 0x201B (as many bytes as asked, zeros beyond what came), then the vector
    // start offset, the maximum and the recorded samples. A size beyond what the recorder can
    // hold fails with 0x1000000C before the device is read, with nothing returned.
    int ReadDataBuffer(CCommandRoot& command, const SKora2Call& call);
    // A node id above 0xFF is refused with 0x06090030 (the 1-byte object would cut it).
    int WriteNodeId(CCommandRoot& command, const SKora2Call& call);
    // The reset (input 0 waits for the reboot; the scanning reset ignores its broadcast input 0
    // and waits on input 1), the reboot wait and the transfer rate, of the addressed node. They
    // carry "Handler" beside the device services of the same name.
    int ResetDeviceHandler(CCommandRoot& command, const SKora2Call& call);
    int ScanningResetDevice(CCommandRoot& command, const SKora2Call& call);
    int WaitForRebootHandler(CCommandRoot& command, const SKora2Call& call);
    int ReadTransferRateHandler(CCommandRoot& command, const SKora2Call& call);
    int WriteTransferRateHandler(CCommandRoot& command, const SKora2Call& call);

private:
    int ReadObjectSegmented(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex, void* buffer,
                            uint32_t size, uint32_t* bytesRead, CErrorInfo* errorInfo);
    // Runs the operation with the protocol-stack time-out set to milliseconds and puts the
    // settings back; fails with the query's error when they cannot be read.
    template <class TOperation>
    int WithStackTimeout(const SDcsRoute& route, uint32_t milliseconds, CErrorInfo* errorInfo,
                         TOperation operation);
    // Which serial time-out object the handle's stack and interface use (0 for none); false when
    // the names cannot be had.
    bool FindDeviceTimeoutObject(const SDcsRoute& route, uint16_t* index, CErrorInfo* errorInfo);
    void CreateObjectDictionaryCommands();
    void DeleteCanFrameCommands();

    CommandFactory m_makeCommand;
    uint32_t m_idBase;
    uint32_t m_stateTimeout;
    // In the order SetLayerParameterStack visits them.
    std::unique_ptr<CCommand_DCS> m_writeObject;
    std::unique_ptr<CCommand_DCS> m_initiateSegmentedWrite;
    std::unique_ptr<CCommand_DCS> m_segmentedWrite;
    std::unique_ptr<CCommand_DCS> m_readObject;
    std::unique_ptr<CCommand_DCS> m_initiateSegmentedRead;
    std::unique_ptr<CCommand_DCS> m_segmentedRead;
    std::unique_ptr<CCommand_DCS> m_abortTransfer;
    std::unique_ptr<CCommand_DCS> m_sendCanFrame;
    std::unique_ptr<CCommand_DCS> m_requestCanFrame;
    std::unique_ptr<CCommand_DCS> m_readCanFrame;
    std::unique_ptr<CCommand_DCS> m_sendNmtService;
    std::unique_ptr<CCommand_DCS> m_sendLssFrame;
    std::unique_ptr<CCommand_DCS> m_readLssFrame;
    // The stack the pre-built commands were last given.
    CHandedDownStack m_handedDown{Layer::Application};
};

template <class TGateway>
int CGatewayKMXtoKoraFamily::RunRow(TGateway& gateway, const SKora2Row<TGateway>& row, CCommandRoot& command,
                                 const SDcsRoute& route)
{
    SKora2Call call{route, 0};
    if (row.prelude != EKora2Prelude::None)
    {
        CErrorInfo errorInfo;
        bool ok = true;
        if (row.prelude == EKora2Prelude::NodeAndManager && route.dcsManager == nullptr)
        {
            SetGatewayError(ErrorCode::kInternal, &errorInfo);
            ok = false;
        }
        if (ok)
        {
            ok = ::GetNodeId(this, &command, route.dcsManager, route.dcsHandle, call.nodeId, &errorInfo);
        }
        if (!ok)
        {
            command.SetResult(0, &errorInfo);
            ClearReturns(command);
            return 0;
        }
    }
    if (row.handler != nullptr)
    {
        return row.handler(gateway, command, call);
    }
    return Transfer(row.objects, row.firstInput, command, call);
}

template <class TGateway>
int CGatewayKMXtoKoraFamily::DispatchFrom(TGateway& gateway, std::span<const SKora2Row<TGateway>> rows,
                                       CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                       uintptr_t transactionHandle)
{
    if (command == nullptr || !Lock(command))
    {
        return 0;
    }
    int result = 0;
    if (const SKora2Row<TGateway>* row = FindKora2Row(rows, command->GetCommandId()))
    {
        result = RunRow(gateway, *row, *command, SDcsRoute{dcsManager, dcsHandle, transactionHandle});
    }
    Unlock(command);
    return result;
}
