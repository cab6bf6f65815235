// CGatewayKMXtoTorvFamily: the one body of the Torv and Vinto family bases. It owns the thirteen
// pre-built device commands of the family's catalogue (of the class the family base makes), hands
// each KMX command's layer settings down to them, and offers what every handler of the two
// families uses: object reads and writes of any size (expedited up to 4 bytes, segmented beyond,
// segments of at most 255 bytes), exact-size reads and writes, the CiA 402 state wait and disable
// sequence, restore, load, the reset by program control and the wait for the reboot.
#pragma once

#include "core/error/ErrorInfo.h"
#include "device/Command_DCS.h"
#include "family_gateways/DcsRoute.h"
#include "core/command/HandedDownStack.h"
#include "family_gateways/ObjectAccessRoad.h"
#include "kmx/gateways/GatewayKMXtoDCS.h"

#include <cstdint>
#include <functional>
#include <memory>

class CCommandRoot;
class CDeviceCommandSetManager;

class CGatewayKMXtoTorvFamily : public CGatewayKMXtoDCS
{
public:
    // CiA 402 state codes as DecodeState gives them.
    static constexpr uint8_t kStateNotReadyToSwitchOn = 0x00;
    static constexpr uint8_t kStateSwitchOnDisabled = 0x40;
    static constexpr uint8_t kStateReadyToSwitchOn = 0x21;
    static constexpr uint8_t kStateSwitchedOn = 0x23;
    static constexpr uint8_t kStateOperationEnabled = 0x27;
    static constexpr uint8_t kStateQuickStopActive = 0x07;
    static constexpr uint8_t kStateFaultReactionActive = 0x0F;
    static constexpr uint8_t kStateFault = 0x08;

    // The longest state wait, in ms.
    static constexpr uint32_t kStateTimeout = 5000;

    // Makes one device command of the family with the definition of the id.
    using CommandFactory = std::unique_ptr<CCommand_DCS> (*)(uint32_t commandId);

    ~CGatewayKMXtoTorvFamily() override;

    // Copies the command's layer parameter stack (its sets, less a leading layer-4 set, and its
    // lock owner) into each pre-built command; false for no command or no stack.
    int SetLayerParameterStack(CCommandRoot* command) override;

    // (statusword AND 0x6F), bit 5 cleared first when (statusword AND 0x4F) is 0x00, 0x08, 0x0F
    // or 0x40.
    static uint8_t DecodeState(uint16_t statusword);

    // --- Wrappers of the pre-built commands: 0 without the command or the manager (the error info
    // untouched); otherwise the command runs and its error info is copied out. Buffers receive
    // exactly the length asked, zero-filled beyond the answer.
    int DcsWriteObject(const SDcsRoute& route, uint16_t index, uint8_t subIndex, const void* data, uint32_t length,
                       CErrorInfo* errorInfo);
    int DcsReadObject(const SDcsRoute& route, uint16_t index, uint8_t subIndex, void* buffer, uint32_t length,
                      CErrorInfo* errorInfo);
    int DcsInitiateSegmentedWrite(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint32_t totalLength,
                                  CErrorInfo* errorInfo);
    int DcsSegmentedWrite(const SDcsRoute& route, uint8_t toggle, bool last, const void* data, uint32_t length,
                          uint32_t* bytesWritten, CErrorInfo* errorInfo);
    // A family whose command also carries the room in the buffer overrides it.
    virtual int DcsInitiateSegmentedRead(const SDcsRoute& route, uint16_t index, uint8_t subIndex, void* buffer,
                                         uint32_t size, uint32_t* bytesRead, uint32_t* completeSize,
                                         CErrorInfo* errorInfo);
    int DcsSegmentedRead(const SDcsRoute& route, uint8_t toggle, bool* last, void* buffer, uint32_t room,
                         uint32_t* bytesRead, CErrorInfo* errorInfo);
    // Abort code 0xFFFFFFFF; its error is dropped.
    int DcsAbortTransfer(const SDcsRoute& route, uint16_t index, uint8_t subIndex);
    int DcsSendNmtService(const SDcsRoute& route, uint16_t commandSpecifier, CErrorInfo* errorInfo);

    // --- Object access. No manager: 0x10000001.
    // Any size: up to 4 bytes one expedited read (bytesRead = size), repeated as a segmented read
    // when it is answered 0x10000023; longer ones segmented, refused with 0x1000000D while the
    // gateway's mode is not 0. The caller's error info gets this read's outcome only, so a
    // fallback that succeeds leaves no error. A segmented read never writes beyond size bytes;
    // one that ends before the device's last segment is aborted. An empty segment that is not
    // the last, or a count beyond the data carried, fails with 0x51000001.
    int ReadObject(const SDcsRoute& route, uint16_t index, uint8_t subIndex, void* buffer, uint32_t size,
                   uint32_t* bytesRead, CErrorInfo* errorInfo);
    // Any size: up to 4 bytes one expedited write, longer ones in segments of at most 255 bytes,
    // none longer than the device accepted of the one before. A device that accepts 0 bytes or
    // more than offered fails the write with 0x51000001 after an abort.
    int WriteObject(const SDcsRoute& route, uint16_t index, uint8_t subIndex, const void* data, uint32_t length,
                    uint32_t* bytesWritten, CErrorInfo* errorInfo);
    // One expedited write of 1, 2 or 4 bytes.
    int WriteObjectUInt8(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint8_t value,
                         CErrorInfo* errorInfo);
    int WriteObjectUInt16(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint16_t value,
                          CErrorInfo* errorInfo);
    int WriteObjectUInt32(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint32_t value,
                          CErrorInfo* errorInfo);
    // The low `size` bytes (1, 2 or 4) of the value in one expedited write.
    int WriteValue(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint32_t size, uint32_t value,
                   CErrorInfo* errorInfo);
    // Reads exactly `size` bytes (up to 8) into value (0 when not read); a read of another size
    // fails with 0x51000001.
    int ReadValue(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint32_t size, uint64_t* value,
                  CErrorInfo* errorInfo);
    int ReadUInt16(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint16_t* value, CErrorInfo* errorInfo);
    // Reads the 2-byte word, sets (set true) or clears the bits of mask, writes it back; a failed
    // read writes nothing.
    int ModifyBitsUInt16(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint16_t mask, bool set,
                         CErrorInfo* errorInfo);

    // --- Device state.
    // Reads the statusword and decodes it.
    int ReadDeviceState(const SDcsRoute& route, uint8_t* state, CErrorInfo* errorInfo);
    // Reads the state without pause until it is the wanted one; 0x1000000B "Timeout" once more
    // than 5000 ms have passed, also when the last read shows the wanted state.
    int WaitForDeviceState(const SDcsRoute& route, uint8_t wanted, CErrorInfo* errorInfo);
    // From 0x07, 0x21, 0x23 or 0x27 controlword 0 and the wait for 0x40; in 0x08 or 0x40 success
    // without a write; any other state fails without an error code.
    int SetDisableState(const SDcsRoute& route, CErrorInfo* errorInfo);

    // --- Parameters and reset. The protocol-stack time-out, and on the serial stacks the device's
    // own time-out when it could be read, are changed for the operation and always put back.
    // "load" to 0x1011 sub 4 (factory) or sub 1, time-outs 5000 ms.
    int RestoreDefaultParameters(const SDcsRoute& route, bool factory, CErrorInfo* errorInfo);
    // The set "ParameterSetId" (layer 3 of the command, 0 when absent) to 0x2110 sub 3, then "load"
    // to 0x2110 sub 2, time-outs 5000 ms.
    int LoadParameterSet(const SDcsRoute& route, CCommandRoot* command, CErrorInfo* errorInfo);
    // "save" to (index, subIndex) with a protocol-stack time-out of 5000 ms; with a parameter set
    // (StoreAs) the set "ParameterSetId" goes to 0x2110 sub 3 first.
    int StoreParameters(const SDcsRoute& route, CCommandRoot* command, bool parameterSet, CErrorInfo* errorInfo);
    // 2 to 0x1F51 sub 1 with time-outs of 100 ms, then 100 ms of sleep. A write answered, or left
    // without an answer by the restart, succeeds (and, when asked, waits for the reboot); any
    // other failure fails with its error.
    int ResetDevice(const SDcsRoute& route, bool waitForReboot, CErrorInfo* errorInfo);
    // Reads 0x1001 every 10 ms for up to 8000 ms until the device answers, sending NMT enter
    // pre-operational ten times after each failed read.
    int WaitForReboot(const SDcsRoute& route, CErrorInfo* errorInfo);
    // The device's serial time-out, 0x2005 ("RS232") or 0x2006 ("USB") over "ZELTO_RS232" and
    // "ZELTO SERIAL V2" only; false without an access elsewhere.
    int ReadDeviceTimeout(const SDcsRoute& route, uint16_t* value);
    int WriteDeviceTimeout(const SDcsRoute& route, uint16_t value);


protected:
    // Builds the thirteen commands with the factory (a command it answers null for is not
    // pre-built).
    explicit CGatewayKMXtoTorvFamily(CommandFactory makeCommand);
    // Whether an expedited read answered with the code is repeated as a segmented read
    // (0x10000023, the device layer's answer for an object that comes only segmented).
    virtual bool IsSegmentedOnlyAnswer(uint32_t code) const;
    // The device's own time-out object over "RS232" (0x2005; 0 for none).
    virtual uint16_t Rs232TimeoutObject() const;
    // The wait that ends the disable sequence: for switch on disabled.
    virtual int WaitForDisabled(const SDcsRoute& route, CErrorInfo* errorInfo);
    // Runs the operation with the protocol-stack time-out (and, when deviceTimeout is set and it
    // can be read, the device's own time-out) set to the given ms, and puts them back after it.
    int WithTimeouts(const SDcsRoute& route, uint32_t milliseconds, bool deviceTimeout,
                     const std::function<int()>& operation);
    // Replaces the target's content by the source's; nothing without a target.
    static void AssignErrorInfo(const CErrorInfo& source, CErrorInfo* target);
    // The returns of an initiating segmented read: the first bytes (at most size) into the
    // buffer, their count and the object's complete size.
    static void TakeInitiateReadReturns(const CCommand_DCS& command, void* buffer, uint32_t size, uint32_t* bytesRead,
                                        uint32_t* completeSize);
    // Whether a reset request that failed with the code was cut off by the restart itself: no
    // answer, or a time-out, on any route.
    static bool IsLostToRestart(uint32_t code);

private:
    // The steps of a read of any length of the object through the pre-built commands.
    CObjectAccessRoad::SAnySizeRead ReadSteps(const SDcsRoute& route, uint16_t index, uint8_t subIndex);
    void CreateObjectDictionaryCommands();
    void DeleteCanFrameCommands();

    CommandFactory m_makeCommand;

protected:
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
