// CGatewayKMXtoBrel: the family base of the Brel and Prax2 gateways. It is the Torv family body
// over CCommand_DCS_Brel commands (twelve of them: the family's RequestCANFrame is not pre-built)
// and adds what differs on a Brel device: the node-addressed NMT service, CAN and LSS frames, a
// read that also falls back to a segmented upload on the device code 0x0F00FFC1, a state wait for
// a list of states timed from the device's stopping parameters, a reset by NMT broadcast or by
// program control with a settle time of the caller's, a reboot wait that sends NMT only on
// CANopen, the device time-out only over USB, and the transfer rates of the CAN and RS232
// interfaces. It translates no command itself.
#pragma once

#include "family_gateways/torv/GatewayKMXtoTorvFamily.h"

#include <cstdint>
#include <initializer_list>

class CGatewayKMXtoBrel : public CGatewayKMXtoTorvFamily
{
public:
    // The longest state wait, whatever the stopping parameters say, in ms.
    static constexpr uint32_t kStateTimeoutCeiling = 60000;
    static constexpr uint32_t kLssFrameLength = 8;

    CGatewayKMXtoBrel();

    // Also carries the room in the buffer.
    int DcsInitiateSegmentedRead(const SDcsRoute& route, uint16_t index, uint8_t subIndex, void* buffer,
                                 uint32_t size, uint32_t* bytesRead, uint32_t* completeSize,
                                 CErrorInfo* errorInfo) override;
    // --- Frame commands: 0 without the command or the manager; otherwise the command runs and its
    // error info is copied out.
    int DcsSendNMTService(const SDcsRoute& route, uint16_t nodeId, uint16_t commandSpecifier,
                          CErrorInfo* errorInfo);
    int DcsSendCANFrame(const SDcsRoute& route, uint16_t cobId, uint16_t length, const void* data,
                        CErrorInfo* errorInfo);
    // `length` bytes of the received frame into the buffer, zero-filled beyond the answer.
    int DcsReadCANFrame(const SDcsRoute& route, uint16_t cobId, uint16_t length, void* buffer, uint32_t timeout,
                        CErrorInfo* errorInfo);
    int DcsSendLSSFrame(const SDcsRoute& route, const uint8_t (&frame)[kLssFrameLength], CErrorInfo* errorInfo);
    int DcsReadLSSFrame(const SDcsRoute& route, uint16_t timeout, uint8_t (&frame)[kLssFrameLength],
                        CErrorInfo* errorInfo);

    // --- Device state.
    // The stop time (ms) of transition 5, 8, 9 or 11: for the option codes 1, 2 and 6 of
    // 0x605C, 0x605B or 0x605A, 0x30D3:1 x 1000 / the deceleration 0x6085 (0 for a deceleration
    // of 0: the drive stops without a ramp); false for another transition or option code.
    int GetStopTime(const SDcsRoute& route, uint16_t transition, uint32_t* milliseconds, CErrorInfo* errorInfo);
    // The time the device may take from its present state to the wanted one: the stop time plus
    // the extra wait of 0x30E0:3 (0xFFFF: none) on the transitions out of operation enabled, at
    // least 5000 ms and at most 60 s.
    int GetStateTransitionTimeout(const SDcsRoute& route, uint8_t wanted, uint32_t* milliseconds,
                                  CErrorInfo* errorInfo);
    // Reads the state every 10 ms until it is one of the wanted ones; 0x1000000B "Timeout" after
    // the longest transition time-out of the list. An empty list succeeds at once.
    int WaitForDeviceStates(const SDcsRoute& route, std::initializer_list<uint8_t> wanted, CErrorInfo* errorInfo);

    // --- Reset and reboot.
    // NMT reset node to all nodes (broadcast) or 2 to 0x1F51:1, with the protocol-stack and the
    // USB device time-out set to settle ms, then settle ms of sleep. A request left without an
    // answer by the restart (no error of the device's own, or its SDO time-out 0x05040000)
    // succeeds and, when asked, waits for the reboot; an error the device reported fails with it.
    int ResetDevice(const SDcsRoute& route, CCommandRoot* command, bool broadcast, bool waitForReboot,
                    uint32_t settleMilliseconds, CErrorInfo* errorInfo);
    // Reads 0x1001 every 10 ms for up to 8000 ms until the device answers; on "CANopen" NMT enter
    // pre-operational goes ten times to the command's node after each failed read. No Brel stack
    // leads to "EtherCAT-CoE": there it fails at once with 0x10000010.
    int WaitForReboot(const SDcsRoute& route, CCommandRoot* command, CErrorInfo* errorInfo);

    // --- Transfer rates: object 0x2001 on "CANopen", 0x2002 over "RS232" (any other stack);
    // false without an error code elsewhere. A rate without a code fails with 0x1000000C.
    int ReadTransferRate(const SDcsRoute& route, uint32_t* bitRate, CErrorInfo* errorInfo);
    int WriteTransferRate(const SDcsRoute& route, uint32_t bitRate, CErrorInfo* errorInfo);
    // Whether the device takes the CAN bit-rate code 7 (the current code table): writes 7 and
    // then the code it held; false, and the error in the error info, when the code it held could
    // not be read or written back.
    int TestBitRateObjectWritable(const SDcsRoute& route, bool* writable, CErrorInfo* errorInfo);

protected:
    // 0x10000023 and the device code 0x0F00FFC1.
    bool IsSegmentedOnlyAnswer(uint32_t code) const override;
    // None: the device's own time-out exists only over USB.
    uint16_t Rs232TimeoutObject() const override;
    // For switch on disabled or fault.
    int WaitForDisabled(const SDcsRoute& route, CErrorInfo* errorInfo) override;
};
