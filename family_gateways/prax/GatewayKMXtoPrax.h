// CGatewayKMXtoPrax: the family base of the Prax Servo gateway. It owns the seven pre-built
// object-dictionary commands of the Prax family (CCommand_DCS_Prax, node id first), hands each
// KMX command's layer settings down to them, and offers what the Servo gateway uses: object reads
// and writes of any size (expedited up to 4 bytes, segmented beyond in segments of at most 59
// bytes), the servo disable and state wait on the Prax's own control word 0x2000 and status word
// 0x2001, the parameter words of 0x2005 refused while the servo is enabled, and the wait for the
// reboot on 0x2003:1. It translates no command itself.
#pragma once

#include "core/error/ErrorInfo.h"
#include "device/Command_DCS.h"
#include "core/command/HandedDownStack.h"
#include "family_gateways/torv/GatewayKMXtoTorvFamily.h"
#include "kmx/gateways/GatewayKMXtoDCS.h"

#include <cstdint>
#include <memory>

class CCommandRoot;

class CGatewayKMXtoPrax : public CGatewayKMXtoDCS
{
public:
    // Servo states: the status word AND 0x1300.
    static constexpr uint16_t kServoStateMask = 0x1300;
    static constexpr uint16_t kServoDisabled = 0x0100;
    static constexpr uint16_t kServoEnabled = 0x0200;
    static constexpr uint16_t kServoFault = 0x1000;
    static constexpr uint16_t kControlWord = 0x2000;
    static constexpr uint16_t kStatusWord = 0x2001;
    static constexpr uint16_t kParameterWords = 0x2005;
    static constexpr uint8_t kStoreSub = 1;
    static constexpr uint32_t kSignatureSave = 0x65766173;
    static constexpr uint32_t kSignatureLoad = 0x64616F6C;
    // The longest servo state wait and reboot wait, in ms.
    static constexpr uint32_t kServoStateTimeout = 2000;
    static constexpr uint32_t kRebootTimeout = 8000;

    CGatewayKMXtoPrax();
    ~CGatewayKMXtoPrax() override;

    // Copies the command's layer parameter stack (less a leading layer-4 set, with its lock
    // owner) into each pre-built command when it differs from the one they were given last;
    // false for no command or no stack.
    int SetLayerParameterStack(CCommandRoot* command) override;

    // --- Wrappers: 0 without the command or the manager (the error info untouched); otherwise the
    // command runs and its error info is copied out.
    int DcsReadObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex, void* buffer,
                      uint32_t length, CErrorInfo* errorInfo);
    int DcsWriteObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex, const void* data,
                       uint32_t length, CErrorInfo* errorInfo);
    int DcsInitiateSegmentedRead(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                 uint32_t* objectLength, CErrorInfo* errorInfo);
    int DcsInitiateSegmentedWrite(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                  uint32_t totalLength, CErrorInfo* errorInfo);
    // The segment's bytes into the buffer (at most room), its length as the device counts it.
    int DcsSegmentedRead(const SDcsRoute& route, uint8_t toggle, bool* last, void* buffer, uint32_t room,
                         uint32_t* segmentLength, CErrorInfo* errorInfo);
    int DcsSegmentedWrite(const SDcsRoute& route, uint8_t toggle, bool last, const void* data, uint32_t length,
                          uint32_t* bytesWritten, CErrorInfo* errorInfo);
    // Its error is dropped.
    int DcsAbortTransfer(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                         uint32_t abortCode);

    // --- Object access. No manager: 0x10000001. Longer than 4 bytes: refused with 0x1000000D while
    // the gateway's mode is not 0, and stopped before the next segment when it turns non-zero.
    // A segmented read into a buffer smaller than the object, an empty segment that is not the
    // last, or a count beyond the data carried is aborted (0x08000000) and fails with 0x51000001.
    int ReadObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex, void* buffer,
                   uint32_t size, uint32_t* bytesRead, CErrorInfo* errorInfo);
    // Segments of at most 59 bytes, none longer than the device accepted of the one before; a
    // device that accepts 0 bytes or more than offered fails the write with 0x51000001.
    int WriteObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex, const void* data,
                    uint32_t length, uint32_t* bytesWritten, CErrorInfo* errorInfo);
    // Exactly 2 bytes of a word (0x51000001 for another count is not possible: the expedited read
    // delivers the size asked).
    int ReadWord(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex, uint16_t* value,
                 CErrorInfo* errorInfo);
    int WriteWord(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex, uint16_t value,
                  CErrorInfo* errorInfo);

    // --- Servo.
    // Enabled: clears bit 0 of the control word and waits for the disabled state; disabled or in
    // fault: success without a write; any other state fails without an error code.
    int DisableServo(const SDcsRoute& route, uint8_t nodeId, CErrorInfo* errorInfo);
    // Reads the status word without pause until the servo state is the wanted one; 0x1000000B
    // "Timeout" once more than 2000 ms have passed.
    int WaitForServoState(const SDcsRoute& route, uint8_t nodeId, uint16_t wanted, CErrorInfo* errorInfo);
    // The four-letter word to 0x2005 (sub) with a protocol-stack time-out of 5000 ms, put back
    // after it; refused with 0x10000020 "Bad device state" (no producer) while the servo is
    // enabled, nothing written.
    int WriteParameterWord(const SDcsRoute& route, uint8_t nodeId, uint8_t subIndex, uint32_t signature,
                           CErrorInfo* errorInfo);
    // "save" to 0x2005:1.
    int StoreParameters(const SDcsRoute& route, uint8_t nodeId, CErrorInfo* errorInfo);
    // Reads 0x2003:1 every 10 ms until it answers; false after 8000 ms with the last read's error.
    int WaitForReboot(const SDcsRoute& route, uint8_t nodeId, CErrorInfo* errorInfo);

private:
    // The segmented read of ReadObject: the object's length first, refused when above the size.
    int ReadObjectSegmented(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                            uint8_t* buffer, uint32_t size, uint32_t* bytesRead, CErrorInfo* errorInfo);
    void CreateObjectDictionaryCommands();

    // In the order SetLayerParameterStack visits them.
    std::unique_ptr<CCommand_DCS> m_writeObject;
    std::unique_ptr<CCommand_DCS> m_initiateSegmentedWrite;
    std::unique_ptr<CCommand_DCS> m_segmentWrite;
    std::unique_ptr<CCommand_DCS> m_readObject;
    std::unique_ptr<CCommand_DCS> m_initiateSegmentedRead;
    std::unique_ptr<CCommand_DCS> m_segmentRead;
    std::unique_ptr<CCommand_DCS> m_abortTransfer;
    // The stack the pre-built commands were last given.
    CHandedDownStack m_handedDown{Layer::Application};
};
