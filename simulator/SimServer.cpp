#include "simulator/SimServer.h"

#include "core/platform/DvxClock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <poll.h>

namespace
{
// The CRC of a corrupted answer is sent complemented.
constexpr uint16_t kCorruptCrcXor = 0xFFFF;
} // namespace

CSimServer::CSimServer(CSimDevice& device, CSimSerialV2Commands& commands, const CSimFaultPlan& faults,
                       uint32_t resetMilliseconds, SSimPacing pacing)
    : m_device(device), m_commands(commands), m_faults(faults), m_requestCount(0),
      m_resetMilliseconds(resetMilliseconds), m_pacing(pacing), m_resetCount(device.GetResetCount()), m_silentUntil(0),
      m_inputPosition(0), m_hasPendingAnswer(false), m_pendingDue(0), m_pendingCut(false)
{
}

CSimServer::EEnd CSimServer::Run(CSimTransport& transport, int stopFd)
{
    for (;;)
    {
        // Requests that arrived behind a late answer are answered once it has gone out.
        while (!m_hasPendingAnswer && !BootLoaderRequested() && m_inputPosition < m_input.size())
        {
            CSimZeltoSerialV2Request request;
            const CSimZeltoSerialV2Receiver::EResult result = m_receiver.PutByte(m_input[m_inputPosition++], request);
            if (result == CSimZeltoSerialV2Receiver::EResult::BadCrc)
            {
                std::fprintf(stderr, "PraxSimulator: frame with a bad CRC dropped\n");
            }
            else if (result == CSimZeltoSerialV2Receiver::EResult::BadStuffing)
            {
                std::fprintf(stderr, "PraxSimulator: frame with a bad 0x90 sequence dropped\n");
            }
            else if (result == CSimZeltoSerialV2Receiver::EResult::Frame && !HandleRequest(transport, request))
            {
                return EEnd::LineCut;
            }
        }
        if (!m_hasPendingAnswer && BootLoaderRequested())
        {
            return EEnd::BootLoader;
        }
        if (m_inputPosition == m_input.size())
        {
            m_input.clear();
            m_inputPosition = 0;
        }

        int timeout = -1;
        if (m_hasPendingAnswer)
        {
            const uint64_t now = CDvxClock::NowMilliseconds();
            timeout = now >= m_pendingDue ? 0 : static_cast<int>(m_pendingDue - now);
        }
        pollfd waitFor[2] = {{stopFd, POLLIN, 0}, {m_hasPendingAnswer ? -1 : transport.GetPollFd(), POLLIN, 0}};
        const int ready = poll(waitFor, 2, timeout);
        if (ready < 0 && errno != EINTR)
        {
            return EEnd::Failed;
        }
        if ((waitFor[0].revents & POLLIN) != 0)
        {
            return EEnd::Stopped;
        }
        if (m_hasPendingAnswer && CDvxClock::NowMilliseconds() >= m_pendingDue)
        {
            m_hasPendingAnswer = false;
            if (!Send(transport, m_pendingFrame, m_pendingCut))
            {
                return EEnd::LineCut;
            }
        }
        if (waitFor[1].revents != 0)
        {
            if (transport.Read(m_input) == CSimTransport::ERead::Closed)
            {
                return EEnd::LineClosed;
            }
            if (CDvxClock::NowMilliseconds() < m_silentUntil)
            {
                // A device that is starting up hears nothing.
                m_input.clear();
                m_inputPosition = 0;
            }
        }
    }
}

bool CSimServer::BootLoaderRequested() const
{
    return m_bootLoaderBehind && m_device.IsBootLoaderRequested();
}

void CSimServer::StartSilenceAfterReset()
{
    m_resetCount = m_device.GetResetCount();
    m_silentUntil = CDvxClock::NowMilliseconds() + m_resetMilliseconds;
    m_inputPosition = m_input.size();
    m_receiver = CSimZeltoSerialV2Receiver();
}

bool CSimServer::HandleRequest(CSimTransport& transport, const CSimZeltoSerialV2Request& request)
{
    // The request acts at the time it arrives; what runs by itself in the device catches up first.
    m_device.Advance(CDvxClock::NowMicroseconds());
    const std::vector<CSimFault> faults = m_faults.GetFaults(++m_requestCount);
    bool drop = false;
    uint16_t crcXor = 0;
    uint32_t delay = m_pacing.m_latency;
    const CSimFault* errorAnswer = nullptr;
    const CSimFault* cutLine = nullptr;
    for (const CSimFault& fault : faults)
    {
        switch (fault.m_kind)
        {
        case ESimFaultKind::DropAnswer:
            drop = true;
            break;
        case ESimFaultKind::CorruptCrc:
            crcXor = kCorruptCrcXor;
            break;
        case ESimFaultKind::LateAnswer:
            delay += *fault.m_argument;
            break;
        case ESimFaultKind::ErrorAnswer:
            errorAnswer = &fault;
            break;
        case ESimFaultKind::CutLine:
            cutLine = &fault;
            break;
        case ESimFaultKind::RaiseDeviceError:
            m_device.RaiseDeviceError(*fault.m_argument);
            break;
        case ESimFaultKind::NoWorkingCounter:
        case ESimFaultKind::SilentFromFrame:
        case ESimFaultKind::WrongToggle:
        case ESimFaultKind::OtherSize:
        case ESimFaultKind::FoeBusy:
        case ESimFaultKind::FoeError:
        case ESimFaultKind::SdoAbort:
        case ESimFaultKind::OtherIndex:
        case ESimFaultKind::OtherSubIndex:
        case ESimFaultKind::OtherMailboxType:
        case ESimFaultKind::OtherMailboxLength:
        case ESimFaultKind::HeldAnswer:
        case ESimFaultKind::EchoedRequest:
        case ESimFaultKind::UnsizedExpedited:
        case ESimFaultKind::RefusedSegment:
        case ESimFaultKind::CutAfterSegment:
        case ESimFaultKind::BootNack:
            // Faults of the EtherCAT slave, of the device's program download (counted by its
            // segments) and of the boot loader; a serial line has none of them.
            break;
        }
    }
    const std::vector<uint8_t> answer = errorAnswer != nullptr
                                            ? m_commands.AnswerError(request.m_opCode, *errorAnswer->m_argument)
                                            : m_commands.Answer(request.m_opCode, request.m_data);
    if (m_device.GetResetCount() != m_resetCount)
    {
        // The device answers, then starts afresh.
        StartSilenceAfterReset();
    }
    if (const uint32_t restart = m_device.TakeRestartSilence(); restart > 0)
    {
        // The device answers, then restarts a part of itself for the time it asked.
        StartSilenceAfterReset();
        m_silentUntil = CDvxClock::NowMilliseconds() + restart;
    }
    if (drop)
    {
        return true;
    }
    std::vector<uint8_t> frame;
    if (!CSimZeltoSerialV2Frame::Encode(CSimSerialV2Commands::kAnswerOpCode, answer, crcXor, frame))
    {
        std::fprintf(stderr, "PraxSimulator: answer too long for a frame, not sent\n");
        return true;
    }
    const bool cut = cutLine != nullptr;
    if (cut)
    {
        // Always in the middle: at least one byte of the frame stays unsent.
        const size_t sent = cutLine->m_argument ? *cutLine->m_argument : frame.size() / 2;
        frame.resize(sent < frame.size() ? sent : frame.size() - 1);
    }
    if (delay > 0)
    {
        m_hasPendingAnswer = true;
        m_pendingFrame = std::move(frame);
        m_pendingDue = CDvxClock::NowMilliseconds() + delay;
        m_pendingCut = cut;
        return true;
    }
    return Send(transport, frame, cut);
}

bool CSimServer::Send(CSimTransport& transport, const std::vector<uint8_t>& frame, bool cutAfter)
{
    // Without a byte delay the frame goes out in one write. With one, byte i is due at i byte
    // delays after the first, as a line's clock has it: a sleep that overruns is made up by
    // sending every byte that has come due in one write, so the frame never takes longer than
    // the line would.
    const uint32_t delay = m_pacing.m_byteDelay;
    const uint64_t start = CDvxClock::NowMilliseconds();
    size_t sent = 0;
    while (sent < frame.size())
    {
        size_t due = frame.size();
        if (delay > 0)
        {
            const uint64_t now = CDvxClock::NowMilliseconds();
            const uint64_t nextDue = start + uint64_t{sent} * delay;
            if (now < nextDue)
            {
                CDvxClock::Sleep(static_cast<uint32_t>(nextDue - now));
                continue;
            }
            due = std::min<size_t>(frame.size(), static_cast<size_t>((now - start) / delay + 1));
        }
        if (!transport.Write(frame.data() + sent, due - sent))
        {
            std::fprintf(stderr, "PraxSimulator: the host does not take the answer; dropped\n");
            break;
        }
        sent = due;
    }
    if (cutAfter)
    {
        transport.HangUp();
        return false;
    }
    return true;
}
