// A byte channel for the serial boot loader client that plays the simulator's boot loader
// in-process, without a line between them.
#pragma once

#include "simulator/SimSerialBootLoader.h"
#include "tests/firmware/bootloader/BootLoaderChannels.h"

// Every write goes to the simulated boot loader at once; a read takes its answer, and fails when
// it has sent nothing more (the client would wait out its time-out).
class CSimBootChannel : public CBootChannelBase
{
public:
    explicit CSimBootChannel(CSimSerialBootLoader& chip) : m_chip(chip) {}

    int ReadData(void* buffer, uint32_t count, uint32_t*) override
    {
        if (m_answers.size() < count)
        {
            m_answers.clear();
            return 0;
        }
        std::copy_n(m_answers.begin(), count, static_cast<uint8_t*>(buffer));
        m_answers.erase(m_answers.begin(), m_answers.begin() + count);
        return 1;
    }
    int WriteData(const void* buffer, uint32_t count, uint32_t*) override
    {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        m_written.insert(m_written.end(), bytes, bytes + count);
        if (m_cut)
        {
            return 0;
        }
        std::vector<uint8_t> answer;
        m_cut = !m_chip.Receive(bytes, count, answer);
        m_answers.insert(m_answers.end(), answer.begin(), answer.end());
        return 1;
    }

    // Everything the client sent.
    std::vector<uint8_t> m_written;

private:
    CSimSerialBootLoader& m_chip;
    std::deque<uint8_t> m_answers;
    bool m_cut = false;
};
