// A CAN port in memory on which an SDO server answers from a script, and a "CANopen" protocol
// stack that runs its commands on the CANopen gateway over that port. The tests and the fuzz
// target of the CANopen answer readers drive the gateway, or a device gateway above it, against
// the answers they choose (damaged ones included) and check what comes back against the bytes
// the server put on the bus. A wait for a frame that does not come sleeps through the clock, so
// that a manual clock runs time-outs at once.
#pragma once

#include "interface/InterfaceManager.h"
#include "protocol/CANopenFrame.h"
#include "protocol/GatewayCANopenToI.h"
#include "protocol/ProtocolStackManager.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class CCanSdoPeerPort : public CInterfaceManager
{
public:
    using Answer = std::vector<CCANopenFrame>;

    CCanSdoPeerPort();

    // "Transmit CAN-Frame" records the frame and, unless it is the client's abort, queues the next
    // answer of the script; "Receive CAN-Frame" takes the next queued frame of its COB-ID.
    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override;
    // Drops the frames that wait to be read.
    bool ResetPort(uint32_t handle, CErrorInfo* errorInfo) override;

    // The frame a "Transmit CAN-Frame" command carries.
    static CCANopenFrame FrameOf(const CCommandRoot& transmit);
    // Ends a "Receive CAN-Frame" command with the frame, or without one with 0x22000001.
    static bool Deliver(CCommandRoot& receive, const CCANopenFrame* frame);
    // An SDO answer of the server of the node: the bytes given, as many as the length says.
    static CCANopenFrame AnswerFrame(uint8_t node, const std::vector<uint8_t>& bytes);
    // Whether the bytes stand in this order in the data of one answer the server sent, within its
    // length.
    bool IsFromAnswers(const std::vector<uint8_t>& bytes) const;

    // The answers to the next request frames, one entry each; an empty entry, or none left, is a
    // server that stays silent. With a server, it answers instead.
    std::deque<Answer> m_script;
    std::function<Answer(const CCANopenFrame& request)> m_server;
    std::vector<CCANopenFrame> m_sent;
    std::vector<CCANopenFrame> m_answered;

private:
    std::deque<CCANopenFrame> m_queue;
};

class CCanSdoPeerStack : public CProtocolStackManager
{
public:
    static constexpr uint32_t kHandle = 0x20001;
    static constexpr uint32_t kBaudrate = 1000000;

    explicit CCanSdoPeerStack(uint32_t timeout);

    // Runs the command on the gateway over the port, with the stack's time-out when it has none.
    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override;
    bool GetProtocolStackSettings(uint32_t handle, uint32_t* baudrate, uint32_t* timeout,
                                  CErrorInfo* errorInfo) override;
    bool SetProtocolStackSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout, bool changeOnly,
                                  CErrorInfo* errorInfo) override;

    CCanSdoPeerPort m_port;
    CGatewayCANopenToI m_gateway;
    uint32_t m_timeout;
};
