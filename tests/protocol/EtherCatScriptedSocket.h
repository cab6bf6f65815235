// An interface manager that plays the socket interface for the EtherCAT gateway's tests: it keeps
// every frame payload written, answers each read from a script (a function of the last payload
// written, or nothing) or from a peer that answers each frame once, and can fail a number of
// writes and advance a manual clock per read.
#pragma once

#include "interface/Command_I_Socket.h"
#include "tests/protocol/ProtocolTestSupport.h"

#include <functional>
#include <optional>
#include <vector>

class CEtherCatScriptedSocket : public CFakeInterfaceManager
{
public:
    using Responder = std::function<std::optional<std::vector<uint8_t>>(const std::vector<uint8_t>& lastWritten)>;

    CEtherCatScriptedSocket() : CFakeInterfaceManager(0, {"Socket"}) {}

    bool ExecuteCommand(CCommandRoot* command, uint32_t, uintptr_t) override
    {
        uint32_t length = 0;
        command->GetParameterData(0, &length, sizeof(length));
        if (command->GetCommandId() == CCommand_I_Socket::kWriteFrame)
        {
            if (m_failedWrites > 0)
            {
                --m_failedWrites;
                ++m_refusedWrites;
                command->SetResult(0, nullptr);
                return false;
            }
            std::vector<uint8_t> data(command->GetParameterLength(1));
            command->GetParameterData(1, data.data(), static_cast<uint32_t>(data.size()));
            m_written.push_back(data);
            if (m_peer)
            {
                m_waiting = m_peer(data);
            }
            command->SetReturnParameterData(0, &length, sizeof(length));
            command->SetResult(1, nullptr);
            return true;
        }
        ++m_reads;
        if (m_clock != nullptr)
        {
            m_clock->AdvanceMicroseconds(m_microsecondsPerRead);
        }
        std::optional<std::vector<uint8_t>> answer;
        if (m_peer)
        {
            answer = std::move(m_waiting);
            m_waiting.reset();
        }
        else if (m_responder && !m_written.empty())
        {
            answer = m_responder(m_written.back());
        }
        if (!answer)
        {
            command->SetResult(0, nullptr);
            return false;
        }
        const auto read = static_cast<uint32_t>(std::min<size_t>(answer->size(), length));
        command->SetReturnParameterData(0, &read, sizeof(read));
        command->SetReturnParameterData(1, answer->data(), read);
        command->SetResult(1, nullptr);
        return true;
    }

    // A slave that takes every datagram of the frame: each working counter plus one; a read
    // datagram's data become the given bytes (repeated).
    static std::vector<uint8_t> Processed(std::vector<uint8_t> frame, uint8_t dataByte = 0)
    {
        size_t position = 0;
        for (bool more = true; more && position + 12 <= frame.size();)
        {
            const uint16_t lengthWord = static_cast<uint16_t>(frame[position + 6] | frame[position + 7] << 8);
            const size_t n = lengthWord & 0x7FF;
            if (position + 12 + n > frame.size())
            {
                break;
            }
            const uint8_t command = frame[position];
            if (dataByte != 0 && (command == 1 || command == 4 || command == 7 || command == 10))
            {
                std::fill_n(frame.begin() + static_cast<std::ptrdiff_t>(position + 10), n, dataByte);
            }
            ++frame[position + 10 + n];
            more = (lengthWord & 0x8000) != 0;
            position += 12 + n;
        }
        return frame;
    }

    Responder m_responder = [](const std::vector<uint8_t>& sent) { return Processed(sent); };
    // A peer on the wire instead: it answers each frame once as it is written (or never), and
    // the next read takes that answer.
    Responder m_peer;
    std::optional<std::vector<uint8_t>> m_waiting;
    std::vector<std::vector<uint8_t>> m_written;
    int m_reads = 0;
    int m_failedWrites = 0;
    int m_refusedWrites = 0;
    CDvxManualClock* m_clock = nullptr;
    uint64_t m_microsecondsPerRead = 1000;
};
