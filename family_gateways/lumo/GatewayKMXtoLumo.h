// CGatewayKMXtoLumo: the family base of the gateways to the programmable "KORA P" devices. It owns
// the thirteen pre-built Lumo device commands, each of which names the port of the device's bus
// and the node addressed on it, and offers what the Drive and PLC gateways of the family run:
// object reads and writes of any size (segments of at most 127 bytes, their length in the control
// byte), CAN frames, NMT and LSS services, the CiA 402 state wait (1 s) and disable sequence,
// store and restore under a raised protocol-stack time-out, and the NMT reset with its reboot
// wait. The handlers that both gateways' tables name are members too (GatewayKMXtoLumoHandlers.cpp).
#pragma once

#include "core/error/ErrorInfo.h"
#include "device/Command_DCS.h"
#include "core/command/HandedDownStack.h"
#include "family_gateways/torv/GatewayKMXtoTorvFamily.h"
#include "kmx/gateways/GatewayKMXtoDCS.h"

#include <cstdint>
#include <memory>
#include <span>

class CCommandRoot;

class CGatewayKMXtoLumo : public CGatewayKMXtoDCS
{
public:
    static constexpr uint32_t kMaxSegment = 127;
    static constexpr uint32_t kStateTimeout = 1000;
    static constexpr uint32_t kRebootTimeout = 8000;

    // One object of a table row: `size` bytes (1, 2 or 4). A read answers the value, or its bit
    // `bit` only, in the return's own width; a failed optional read leaves 0 and the row goes on;
    // a failure with the code `tolerated` (when not 0) is cleared and counts as success. A write
    // takes the next input, or `value` when constant.
    struct SObject
    {
        uint16_t index = 0;
        uint8_t subIndex = 0;
        uint8_t size = 0;
        int8_t bit = -1;
        bool constant = false;
        uint32_t value = 0;
        bool optional = false;
        uint32_t tolerated = 0;
    };
    enum class EDirection : uint8_t
    {
        Read,
        Write,
    };
    using Handler = int (CGatewayKMXtoLumo::*)(CCommandRoot& command, const SDcsRoute& route);
    // A row of a command table: the handler of the id or, without one, the objects it moves.
    struct SRow
    {
        uint32_t commandId = 0;
        Handler handler = nullptr;
        EDirection direction = EDirection::Read;
        std::span<const SObject> objects{};
    };

    ~CGatewayKMXtoLumo() override;

    int SetLayerParameterStack(CCommandRoot* command) override;

    // --- Wrappers of the pre-built commands: 0 without the command or the manager (error info
    // untouched); otherwise the command runs and its error info is copied out.
    // count = the smaller of length and the bytes received; the buffer is zero-filled beyond.
    int DcsReadObject(const SDcsRoute& route, uint8_t port, uint8_t node, uint16_t index, uint8_t subIndex,
                      void* buffer, uint32_t length, uint32_t* count, CErrorInfo* errorInfo);
    int DcsWriteObject(const SDcsRoute& route, uint8_t port, uint8_t node, uint16_t index, uint8_t subIndex,
                       const void* data, uint32_t length, CErrorInfo* errorInfo);
    int DcsInitiateSegmentedRead(const SDcsRoute& route, uint8_t port, uint8_t node, uint16_t index,
                                 uint8_t subIndex, uint32_t* objectLength, CErrorInfo* errorInfo);
    int DcsInitiateSegmentedWrite(const SDcsRoute& route, uint8_t port, uint8_t node, uint16_t index,
                                  uint8_t subIndex, uint32_t objectLength, CErrorInfo* errorInfo);
    // segmentLength = control byte bits 0-6, last = bit 7; at most length bytes are copied. A
    // segment that claims more bytes than it carries fails with 0x51000001.
    int DcsSegmentedRead(const SDcsRoute& route, uint8_t port, bool* last, void* buffer, uint32_t length,
                         uint32_t* segmentLength, CErrorInfo* errorInfo);
    // At most 127 bytes; the control byte is the length, with bit 7 set on the last segment.
    int DcsSegmentedWrite(const SDcsRoute& route, uint8_t port, const void* data, uint32_t length, bool last,
                          CErrorInfo* errorInfo);
    // Abort code 0xFFFFFFFF; its error is dropped.
    int DcsAbortTransfer(const SDcsRoute& route, uint16_t node, uint16_t index, uint8_t subIndex);
    int DcsRequestCANFrame(const SDcsRoute& route, uint8_t port, uint16_t cobId, uint16_t length, void* buffer,
                           CErrorInfo* errorInfo);
    int DcsSendCANFrame(const SDcsRoute& route, uint8_t port, uint16_t cobId, uint16_t length, const void* data,
                        CErrorInfo* errorInfo);
    int DcsReadCANFrame(const SDcsRoute& route, uint8_t port, uint16_t cobId, uint16_t length, void* buffer,
                        uint32_t timeout, CErrorInfo* errorInfo);
    int DcsSendNMTService(const SDcsRoute& route, uint8_t port, uint16_t nodeIdentifier, uint16_t commandSpecifier,
                          CErrorInfo* errorInfo);
    int DcsSendLSSFrame(const SDcsRoute& route, uint8_t port, const void* data, uint32_t length,
                        CErrorInfo* errorInfo);
    int DcsReadLSSFrame(const SDcsRoute& route, uint8_t port, uint16_t timeout, uint8_t* frame,
                        CErrorInfo* errorInfo);

    // --- Object access. No manager: 0x10000001.
    // Up to 4 bytes one expedited read (count = what came); longer ones segmented, refused with
    // 0x1000000D while the gateway's mode is not 0. A segmented read stops when the buffer is full;
    // an empty segment that is not the last fails with 0x51000001 after an abort.
    int ReadObject(const SDcsRoute& route, uint8_t port, uint8_t node, uint16_t index, uint8_t subIndex,
                   void* buffer, uint32_t length, uint32_t* count, CErrorInfo* errorInfo);
    // Up to 4 bytes one expedited write, longer ones in segments of at most 127 bytes (7 on
    // "CANopen", where each segment travels as one SDO segment).
    int WriteObject(const SDcsRoute& route, uint8_t port, uint8_t node, uint16_t index, uint8_t subIndex,
                    const void* data, uint32_t length, uint32_t* count, CErrorInfo* errorInfo);
    // Exactly `size` bytes (1, 2 or 4) into value (0 when not read); another count fails with
    // 0x10000001.
    int ReadValue(const SDcsRoute& route, uint8_t port, uint8_t node, uint16_t index, uint8_t subIndex,
                  uint32_t size, uint32_t* value, CErrorInfo* errorInfo);
    // The low `size` bytes of the value in one expedited write; no manager: 0x10000001.
    int WriteValue(const SDcsRoute& route, uint8_t port, uint8_t node, uint16_t index, uint8_t subIndex,
                   uint32_t size, uint32_t value, CErrorInfo* errorInfo);

    // --- Device state (CiA 402 codes of CGatewayKMXtoTorvFamily::DecodeState).
    int ReadDeviceState(const SDcsRoute& route, uint8_t port, uint8_t node, uint8_t* state, CErrorInfo* errorInfo);
    // Reads without pause until the state is the wanted one; 0x1000000B once more than 1000 ms
    // have passed.
    int WaitForDeviceState(const SDcsRoute& route, uint8_t port, uint8_t node, uint8_t wanted,
                           CErrorInfo* errorInfo);
    // From 0x07, 0x21, 0x23 or 0x27 controlword 0 and the wait for 0x40; in 0x08 or 0x40 success
    // at once; otherwise failure without an error code.
    int SetDisableState(const SDcsRoute& route, uint8_t port, uint8_t node, CErrorInfo* errorInfo);
    // From 0x40 controlword 6 and the wait for 0x21; from there (or 0x07, 0x21, 0x23) controlword
    // 0x0F and the wait for 0x27; in 0x27 success at once; otherwise failure without a code.
    int SetEnableState(const SDcsRoute& route, uint8_t port, uint8_t node, CErrorInfo* errorInfo);

    // --- Parameters and reset. "save" to 0x1010 sub 1 or "load" to 0x1011 sub 1 under a 5000 ms
    // protocol-stack time-out, which is put back whatever the write gave. No manager: 0, no code.
    int StoreParameters(const SDcsRoute& route, uint8_t port, uint8_t node, CErrorInfo* errorInfo);
    int RestoreDefaultParameters(const SDcsRoute& route, uint8_t port, uint8_t node, CErrorInfo* errorInfo);
    // NMT reset node; when asked, then up to 8000 ms of polling 0x1001 every 10 ms. Success once
    // the NMT command went out.
    int ResetDevice(const SDcsRoute& route, uint8_t port, uint8_t node, bool wait, CErrorInfo* errorInfo);
    // Polls 0x1001 every 10 ms until it answers 1 byte; after 8000 ms fails with the last poll's
    // error.
    int WaitForReboot(const SDcsRoute& route, uint8_t port, uint8_t node, CErrorInfo* errorInfo);

    // --- Table rows and the handlers the Drive and PLC tables share. Each reads its inputs by
    // index (a missing one counts as 0), calls SetResult once and then writes its returns.
    int RunRow(const SRow& row, CCommandRoot& command, const SDcsRoute& route);
    int GetObject(CCommandRoot& command, const SDcsRoute& route);
    int SetObject(CCommandRoot& command, const SDcsRoute& route);
    int Store(CCommandRoot& command, const SDcsRoute& route);
    int Restore(CCommandRoot& command, const SDcsRoute& route);
    int RequestCanFrame(CCommandRoot& command, const SDcsRoute& route);
    int SendCanFrame(CCommandRoot& command, const SDcsRoute& route);
    int ReadCanFrame(CCommandRoot& command, const SDcsRoute& route);
    int SendNMTService(CCommandRoot& command, const SDcsRoute& route);
    int SendLSSFrame(CCommandRoot& command, const SDcsRoute& route);
    int ReadLssFrame(CCommandRoot& command, const SDcsRoute& route);
    int ResetDeviceHandler(CCommandRoot& command, const SDcsRoute& route);
    int WaitForRebootHandler(CCommandRoot& command, const SDcsRoute& route);
    int SetDisableStateHandler(CCommandRoot& command, const SDcsRoute& route);
    int SetEnableStateHandler(CCommandRoot& command, const SDcsRoute& route);
    // Drive only: the state getters, the quick stop, the move and the configuration members.
    int GetFaultState(CCommandRoot& command, const SDcsRoute& route);
    int GetDisableState(CCommandRoot& command, const SDcsRoute& route);
    int GetEnableState(CCommandRoot& command, const SDcsRoute& route);
    int GetQuickStopState(CCommandRoot& command, const SDcsRoute& route);
    int SetQuickStopState(CCommandRoot& command, const SDcsRoute& route);
    int MoveToPosition(CCommandRoot& command, const SDcsRoute& route);
    int DigitalInputConfiguration(CCommandRoot& command, const SDcsRoute& route);
    int DigitalOutputConfiguration(CCommandRoot& command, const SDcsRoute& route);
    int GetAnalogInput(CCommandRoot& command, const SDcsRoute& route);
    int GetDeviceErrorCode(CCommandRoot& command, const SDcsRoute& route);
    // PLC only.
    int GetDeviceErrorCodeAfterFirst(CCommandRoot& command, const SDcsRoute& route);
    int GotoSafeStateWithoutTransfer(CCommandRoot& command, const SDcsRoute& route);
    int ReadDeviceName(CCommandRoot& command, const SDcsRoute& route);
    int WriteNodeId(CCommandRoot& command, const SDcsRoute& route);

    // The ProcessCommand frame of the family's gateways: layer check (0, untouched, no trace),
    // trace lines under the class name, then the table's row under the gateway lock; an id
    // without a row answers 0 and stays Idle.
    int ProcessWithTable(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                         uintptr_t transactionHandle, const char* className, std::span<const SRow> rows);
    // The row of the id in a table in ascending id order; null for none.
    static const SRow* FindRow(std::span<const SRow> rows, uint32_t commandId);

protected:
    // Without a "PortNumber", the PLC gateway addresses port 0 for node 0 and port 1 otherwise;
    // the Drive gateway needs one.
    explicit CGatewayKMXtoLumo(bool portFromNode);

private:
    // Port and node of an object-access command; false with the lookup's error.
    bool ResolveAddress(CCommandRoot& command, const SDcsRoute& route, uint8_t* port, uint8_t* node,
                        CErrorInfo* errorInfo);
    // Port of a CAN, NMT or LSS command: "PortNumber" must be found.
    bool ResolvePort(CCommandRoot& command, const SDcsRoute& route, uint8_t* port, CErrorInfo* errorInfo);
    int ReadObjectSegmented(const SDcsRoute& route, uint8_t port, uint8_t node, uint16_t index, uint8_t subIndex,
                            void* buffer, uint32_t length, uint32_t* count, CErrorInfo* errorInfo);
    int WriteSignature(const SDcsRoute& route, uint8_t port, uint8_t node, uint16_t index, uint32_t signature,
                       CErrorInfo* errorInfo);
    int ReadErrorEntry(CCommandRoot& command, const SDcsRoute& route, uint32_t offset);
    int ConfigureMaskBits(CCommandRoot& command, const SDcsRoute& route, uint16_t configurationIndex,
                          uint16_t maskIndex, uint8_t firstMaskSub);
    int ReportState(CCommandRoot& command, const SDcsRoute& route, uint8_t mask, uint8_t wanted);
    // What a handler of a node-addressed step does: resolve port and node, run the step on them and
    // set the command's result from it.
    using NodeAction = int (CGatewayKMXtoLumo::*)(const SDcsRoute&, uint8_t, uint8_t, CErrorInfo*);
    int RunOnNode(CCommandRoot& command, const SDcsRoute& route, NodeAction action);

    bool m_portFromNode = false;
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
    // The stack the pre-built commands were last given.
    CHandedDownStack m_handedDown{Layer::Application};
};
