/*
 * Plays both the bus and the server below the CANopen gateway. The stack hands a command to the
 * gateway, which sends frames through the port as commands of its own; a transmit puts the chosen
 * answers into a queue, and a later receive takes them out by COB-ID. Everything runs within the
 * calls, so an answer must be scripted before its request is sent.
 */
#include "tests/support/CanSdoPeer.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"

#include <algorithm>

namespace
{
constexpr uint32_t kTransmitCanFrame = 0x00010001;
constexpr uint8_t kClientAbort = 4;
}

CCanSdoPeerPort::CCanSdoPeerPort() : CInterfaceManager(0x5D0)
{
}

CCANopenFrame CCanSdoPeerPort::AnswerFrame(uint8_t node, const std::vector<uint8_t>& bytes)
{
    CCANopenFrame frame;
    frame.Init(0x580u + node, bytes.data(), static_cast<uint32_t>(bytes.size()));
    return frame;
}

bool CCanSdoPeerPort::IsFromAnswers(const std::vector<uint8_t>& bytes) const
{
    return std::any_of(m_answered.begin(), m_answered.end(), [&](const CCANopenFrame& frame) {
        const auto end = frame.data.begin() + frame.dlc;
        // A failed search yields end, but so does an empty pattern on a frame of length 0, hence
        // the second test. Before any answer is sent, even empty bytes give false.
        return std::search(frame.data.begin(), end, bytes.begin(), bytes.end()) != end || bytes.empty();
    });
}

bool CCanSdoPeerPort::ResetPort(uint32_t, CErrorInfo*)
{
    m_queue.clear();
    return true;
}

CCANopenFrame CCanSdoPeerPort::FrameOf(const CCommandRoot& transmit)
{
    CCANopenFrame frame;
    transmit.GetParameterData(0, &frame.cobId, sizeof(frame.cobId));
    uint8_t dlc = 0;
    transmit.GetParameterData(2, &dlc, sizeof(dlc));
    // Caps the length before it sizes the copy below, so a larger one in the command cannot make
    // it exceed a frame.
    frame.dlc = std::min<uint16_t>(dlc, CCANopenFrame::kMaximumLength);
    transmit.GetParameterData(3, frame.data.data(), frame.dlc);
    return frame;
}

bool CCanSdoPeerPort::Deliver(CCommandRoot& receive, const CCANopenFrame* frame)
{
    if (frame == nullptr)
    {
        CErrorInfo error;
        error.SetError(ErrorCode::kCanReceiveFrame);
        receive.SetResult(0, &error);
        return false;
    }
    receive.SetReturnParameterData(0, &frame->cobId, sizeof(frame->cobId));
    const uint8_t dlc = static_cast<uint8_t>(frame->dlc);
    receive.SetReturnParameterData(2, &dlc, sizeof(dlc));
    receive.SetReturnParameterData(3, frame->data.data(), dlc);
    receive.SetResult(1, nullptr);
    return true;
}

bool CCanSdoPeerPort::ExecuteCommand(CCommandRoot* command, uint32_t, uintptr_t)
{
    if (command->GetCommandId() == kTransmitCanFrame)
    {
        const CCANopenFrame frame = FrameOf(*command);
        m_sent.push_back(frame);
        Answer answers;
        // The top three bits of the first byte hold the command specifier: 0x80 >> 5 is 4, an
        // abort. An abort gets no answer and uses up no script entry, so the next request still
        // meets its own.
        if (frame.data[0] >> 5 != kClientAbort && m_server)
        {
            answers = m_server(frame);
        }
        else if (frame.data[0] >> 5 != kClientAbort && !m_script.empty())
        {
            answers = m_script.front();
            m_script.pop_front();
        }
        for (const CCANopenFrame& answer : answers)
        {
            m_queue.push_back(answer);
            m_answered.push_back(answer);
        }
        command->SetResult(1, nullptr);
        return true;
    }
    uint32_t filter = 0;
    command->GetParameterData(0, &filter, sizeof(filter));
    // Any command but a transmit is taken as a receive. Frames with another COB-ID ahead of the
    // match are dropped for good, not kept for a later receive.
    while (!m_queue.empty())
    {
        const CCANopenFrame frame = m_queue.front();
        m_queue.pop_front();
        if (frame.cobId == filter)
        {
            return Deliver(*command, &frame);
        }
    }
    CDvxClock::Sleep(command->GetTimeout());
    return Deliver(*command, nullptr);
}

CCanSdoPeerStack::CCanSdoPeerStack(uint32_t timeout) : CProtocolStackManager(0x5D1), m_timeout(timeout)
{
}

bool CCanSdoPeerStack::ExecuteCommand(CCommandRoot* command, uint32_t, uintptr_t transactionHandle)
{
    // Only a zero time-out is replaced: with m_timeout 500, a command at 0 gets 500 and one at 200
    // keeps 200.
    if (command->GetTimeout() == 0)
    {
        command->SetTimeout(m_timeout);
    }
    command->SetGateway(&m_gateway);
    command->Execute(&m_port, kHandle, transactionHandle);
    return command->GetStatus() == CommandStatus::Successful;
}

bool CCanSdoPeerStack::GetProtocolStackSettings(uint32_t, uint32_t* baudrate, uint32_t* timeout, CErrorInfo*)
{
    *baudrate = kBaudrate;
    *timeout = m_timeout;
    return true;
}

bool CCanSdoPeerStack::SetProtocolStackSettings(uint32_t, uint32_t, uint32_t timeout, bool, CErrorInfo*)
{
    m_timeout = timeout;
    return true;
}
