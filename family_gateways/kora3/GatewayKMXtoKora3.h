// CGatewayKMXtoKora3: the family base of the KMX-to-DCS gateways of the Kora3 family (and the base
// the Soriv family builds on with its own commands). It owns the eleven pre-built device commands
// the family's translations need, hands each KMX command's layer settings down to them, and offers
// what every handler uses: object reads and writes of any length (expedited up to 4 bytes, the
// segmented protocol beyond), typed writes, the CiA 402 disable with its state wait, ESC
// registers, the SII EEPROM with its categories and strings, the EtherCAT state machine, the USB
// interface time-out and the device reset with the wait for the reboot. It translates no command
// itself.
#pragma once

#include "core/error/ErrorInfo.h"
#include "core/text/StdStr.h"
#include "device/Command_DCS.h"
#include "family_gateways/DcsRoute.h"
#include "core/command/HandedDownStack.h"
#include "kmx/gateways/GatewayKMXtoDCS.h"

#include <cstdint>
#include <memory>

class CCommandRoot;
class CDeviceCommandSetManager;
class CSiiEeprom;

class CGatewayKMXtoKora3 : public CGatewayKMXtoDCS
{
public:
    // CiA 402 state codes as DecodeState gives them.
    static constexpr uint8_t kStateNotReadyToSwitchOn = 0x00;
    static constexpr uint8_t kStateSwitchOnDisabled = 0x40;
    static constexpr uint8_t kStateReadyToSwitchOn = 0x21;
    static constexpr uint8_t kStateSwitchedOn = 0x23;
    static constexpr uint8_t kStateOperationEnabled = 0x27;
    static constexpr uint8_t kStateQuickStopActive = 0x07;
    static constexpr uint8_t kStateFault = 0x08;

    // The longest state wait and the longest reboot wait, in ms.
    static constexpr uint32_t kStateTimeout = 5000;
    static constexpr uint32_t kRebootTimeout = 8000;

    // Makes one device command of the family with the definition of the id.
    using CommandFactory = std::unique_ptr<CCommand_DCS> (*)(uint32_t commandId);

    // The ids of the eleven pre-built commands, in the order SetLayerParameterStack visits them.
    struct SCommandIds
    {
        uint32_t writeObject;
        uint32_t initiateSegmentedWrite;
        uint32_t segmentWrite;
        uint32_t readObject;
        uint32_t initiateSegmentedRead;
        uint32_t segmentRead;
        uint32_t abortTransfer;
        uint32_t writeRegister;
        uint32_t readRegister;
        uint32_t initEsm;
        uint32_t changeEsmState;
    };

    // The Kora3 commands (ids 0x5xxxx).
    CGatewayKMXtoKora3();
    ~CGatewayKMXtoKora3() override;

    // Copies the command's layer parameter stack (its sets, less a leading layer-4 set, and its
    // lock owner) into each pre-built command when it differs from the one they were given last;
    // false for no command or no stack.
    int SetLayerParameterStack(CCommandRoot* command) override;

    // (statusword AND 0x6F), bit 5 cleared first when (statusword AND 0x4F) is 0x00, 0x08, 0x0F
    // or 0x40.
    static uint8_t DecodeState(uint16_t statusword);
    // Whether the handle's protocol stack is exactly "EtherCAT-CoE" (false when its name cannot be
    // read).
    static bool IsEtherCat(const SDcsRoute& route);

    // --- Wrappers of the pre-built commands: 0 without the command or the manager (the error info
    // untouched); otherwise the command runs and its error info is copied out. Buffers receive
    // exactly the length asked, zero-filled beyond the answer; outputs are set also after a failure.
    int DcsWriteObject(const SDcsRoute& route, uint16_t index, uint8_t subIndex, const void* data, uint32_t length,
                       CErrorInfo* errorInfo);
    // completeAccess asks for the object with all its subindexes (the Soriv commands carry the
    // flag; the Kora3 ones have no such input and ignore it); delivered, when given, gets how many
    // bytes the answer carried.
    int DcsReadObject(const SDcsRoute& route, uint16_t index, uint8_t subIndex, void* buffer, uint32_t length,
                      CErrorInfo* errorInfo, bool completeAccess = false, uint32_t* delivered = nullptr);
    int DcsInitiateSegmentedWrite(const SDcsRoute& route, uint16_t index, uint8_t subIndex, const void* data,
                                  uint32_t completeSize, uint32_t dataSize, uint32_t* dataWritten,
                                  uint32_t* dataSizeMax, CErrorInfo* errorInfo);
    int DcsSegmentWrite(const SDcsRoute& route, bool toggle, bool moreSegments, const void* data, uint32_t dataSize,
                        uint32_t* dataWritten, uint32_t* dataSizeMax, CErrorInfo* errorInfo);
    int DcsInitiateSegmentedRead(const SDcsRoute& route, uint16_t index, uint8_t subIndex, void* buffer,
                                 uint32_t length, uint32_t* dataRead, uint32_t* completeSize, CErrorInfo* errorInfo,
                                 bool completeAccess = false);
    int DcsSegmentRead(const SDcsRoute& route, bool toggle, bool* moreSegments, void* buffer, uint32_t length,
                       uint32_t* dataRead, CErrorInfo* errorInfo);
    // Abort code 0xFFFFFFFF; its error is dropped.
    int DcsAbortTransfer(const SDcsRoute& route, uint16_t index, uint8_t subIndex);
    int DcsWriteRegister(const SDcsRoute& route, uint16_t address, uint16_t length, const void* data,
                         uint16_t* lengthWritten, CErrorInfo* errorInfo);
    int DcsReadRegister(const SDcsRoute& route, uint16_t address, uint16_t length, void* buffer, uint16_t* lengthRead,
                        CErrorInfo* errorInfo);
    // fmmu0 and fmmu1 are 16 bytes each.
    int DcsInitEsm(const SDcsRoute& route, uint32_t vendorId, uint32_t productCode, uint32_t revisionNumber,
                   uint64_t syncManagerMBoxOut, uint64_t syncManagerMBoxIn, uint64_t syncManagerOutputs,
                   uint64_t syncManagerInputs, const void* fmmu0, const void* fmmu1, CErrorInfo* errorInfo);
    int DcsChangeEsmState(const SDcsRoute& route, uint16_t state, CErrorInfo* errorInfo);

    // --- Object access. No manager: 0x10000001.
    // Any length: up to 4 bytes one expedited read (bytesRead = the bytes its answer carried, at
    // most length); longer ones segmented, refused with 0x1000000D while the gateway's mode is not
    // 0 and ended by an abort with that code when the mode is set between segments. Each segment
    // asks for the room left, at most 63 bytes; the device decides how much it carries. The read
    // stops at its last segment, at a full buffer or once completeSize bytes arrived. A device that
    // counts more bytes than there is room for, or sends an empty segment that is not its last,
    // fails the read with 0x51000001 after an abort (where unfinished reads are aborted, an
    // over-count fills the room and ends the read with an abort instead). completeAccess as for
    // DcsReadObject.
    int ReadObject(const SDcsRoute& route, uint16_t index, uint8_t subIndex, void* buffer, uint32_t length,
                   uint32_t* bytesRead, CErrorInfo* errorInfo, bool completeAccess = false);
    // Any length: up to 4 bytes one expedited write; longer ones segmented: the initiate step
    // offers all the data, every later step the bytes still to go up to the dataSizeMax the lower
    // layer reported (63 without one), with the same abort rule. A step that takes no byte or
    // more than offered fails with 0x51000001 after an abort.
    int WriteObjectAnySize(const SDcsRoute& route, uint16_t index, uint8_t subIndex, const void* data,
                           uint32_t length, uint32_t* bytesWritten, CErrorInfo* errorInfo);
    // One expedited write of 1, 2 or 4 bytes; no manager: 0x10000001.
    int WriteObjectUInt8(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint8_t value,
                         CErrorInfo* errorInfo);
    int WriteObjectUInt16(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint16_t value,
                          CErrorInfo* errorInfo);
    int WriteObjectUInt32(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint32_t value,
                          CErrorInfo* errorInfo);
    // An expedited read of size bytes (1, 2 or 4) into the low bytes of value (0 when not read);
    // the delivered size is not compared, but goes to delivered when given. No manager: 0x10000001.
    int ReadValue(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint32_t size, uint32_t* value,
                  CErrorInfo* errorInfo, uint32_t* delivered = nullptr);
    // The low size bytes of value in one expedited write. No manager: 0x10000001.
    int WriteValue(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint32_t size, uint32_t value,
                   CErrorInfo* errorInfo);

    // --- Device state.
    // Reads the statusword and decodes it.
    int ReadDeviceState(const SDcsRoute& route, uint8_t* state, CErrorInfo* errorInfo);
    // Reads the state until it is the wanted one, yielding through the clock between reads;
    // 0x1000000B "Timeout" once 5000 ms have passed without it.
    int WaitForDeviceState(const SDcsRoute& route, uint8_t wanted, CErrorInfo* errorInfo);
    // From 0x07, 0x21, 0x23 or 0x27 controlword 0 and the wait for 0x40; in 0x08 or 0x40 success
    // without a write; any other state fails without an error code.
    int DisableDevice(const SDcsRoute& route, CErrorInfo* errorInfo);
    // The same three on the statusword and controlword at the given indexes (one axis of a
    // multi-axis device). A statusword answer without a byte fails the read with 0x51000001.
    int ReadStateAt(const SDcsRoute& route, uint16_t statusword, uint8_t* state, CErrorInfo* errorInfo);
    int WaitForStateAt(const SDcsRoute& route, uint16_t statusword, uint8_t wanted, CErrorInfo* errorInfo);
    int DisableAt(const SDcsRoute& route, uint16_t statusword, uint16_t controlword, CErrorInfo* errorInfo);

    // --- The slave information EEPROM, through the ESC registers.
    // length bytes from the word address on, 4 bytes per step through registers 0x0502 and 0x0508.
    int ReadSiiEeprom(const SDcsRoute& route, uint32_t wordAddress, void* buffer, uint32_t length,
                      CErrorInfo* errorInfo);
    // The first min(length, category size) bytes of the first category of the type.
    int ReadSiiCategory(const SDcsRoute& route, uint16_t categoryType, void* buffer, uint32_t length,
                        CErrorInfo* errorInfo);
    // String number from 1 of the strings category; a number beyond the count fails without an
    // error code.
    int ReadSiiString(const SDcsRoute& route, uint8_t stringNumber, CStdStr* text, CErrorInfo* errorInfo);

    // --- Interface time-out object 0x2006, over "ZELTO SERIAL V2" on "USB" only; elsewhere 0
    // without an access. No error is reported.
    int ReadInterfaceTimeout(const SDcsRoute& route, uint16_t* value);
    int WriteInterfaceTimeout(const SDcsRoute& route, uint16_t value);

    // --- Reset. "rset" to 0x2F00 with a protocol-stack time-out of 100 ms, then 100 ms of sleep
    // and, over "EtherCAT-CoE", ESM state 2; the settings are put back. A write answered, or
    // lost to the restart (0x35000003, 0x34000007), succeeds and, when asked, waits for the
    // reboot, whose failure fails the reset with the wait's error; any other failure fails with
    // its error. Unreadable stack settings fail the reset.
    int ResetDevice(const SDcsRoute& route, bool waitForReboot, CErrorInfo* errorInfo,
                    uint32_t rebootTimeout = kRebootTimeout);
    // Without "StationId" in the register commands' device settings, reads 0x1001 (SII word 8
    // over "EtherCAT-CoE") every 10 ms until the device answers; fails after rebootTimeout ms
    // (8000 for 0). The commands get their settings back.
    int WaitForDeviceReboot(const SDcsRoute& route, CErrorInfo* errorInfo, uint32_t rebootTimeout = kRebootTimeout);

protected:
    // Builds the eleven commands with the factory and the ids. With abortUnfinishedReads a
    // segmented read that stops (buffer full, or completeSize reached) while the device still
    // announces segments ends that transfer with an abort.
    CGatewayKMXtoKora3(CommandFactory makeCommand, const SCommandIds& ids, bool abortUnfinishedReads);
    // Replaces the target's content by the source's; nothing without a target.
    static void AssignErrorInfo(const CErrorInfo& source, CErrorInfo* target);

private:
    // The segmented parts of the object access, after the checks of the callers.
    int ReadObjectSegmented(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint8_t* buffer,
                            uint32_t length, bool completeAccess, uint32_t* bytesRead, CErrorInfo* errorInfo);
    int WriteObjectSegmented(const SDcsRoute& route, uint16_t index, uint8_t subIndex, const uint8_t* data,
                             uint32_t length, uint32_t* bytesWritten, CErrorInfo* errorInfo);
    // Aborts the transfer and sets the code.
    int FailTransfer(const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint32_t code, CErrorInfo* errorInfo);
    // The SII reader on the route's register commands.
    CSiiEeprom SiiEeprom(const SDcsRoute& route);
    void CreateObjectDictionaryCommands();
    void DeleteObjectDictionaryCommands();

    CommandFactory m_makeCommand;
    SCommandIds m_ids;
    bool m_abortUnfinishedReads = false;
    // In the order SetLayerParameterStack visits them.
    std::unique_ptr<CCommand_DCS> m_writeObject;
    std::unique_ptr<CCommand_DCS> m_initiateSegmentedWrite;
    std::unique_ptr<CCommand_DCS> m_segmentWrite;
    std::unique_ptr<CCommand_DCS> m_readObject;
    std::unique_ptr<CCommand_DCS> m_initiateSegmentedRead;
    std::unique_ptr<CCommand_DCS> m_segmentRead;
    std::unique_ptr<CCommand_DCS> m_abortTransfer;
    std::unique_ptr<CCommand_DCS> m_writeRegister;
    std::unique_ptr<CCommand_DCS> m_readRegister;
    std::unique_ptr<CCommand_DCS> m_initEsm;
    std::unique_ptr<CCommand_DCS> m_changeEsmState;
    // The stack the pre-built commands were last given.
    CHandedDownStack m_handedDown{Layer::Application};
};
