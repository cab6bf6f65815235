// An honest EtherCAT slave controller, for the tests of the register and state-machine commands:
// it plays its part of every frame that the scripted socket carries. 64 KiB of registers; APRD and
// APWR address it at position 0 (counting ADP up), FPRD and FPWR at the station address in
// 0x0010. A write to AL control (0x0120) requests a state, taken by the state machine's rules
// (INIT to PREOP or BOOT, PREOP to INIT or SAFEOP, SAFEOP to PREOP, INIT or OP, OP to SAFEOP,
// PREOP or INIT, BOOT to INIT) and otherwise refused with the error bit in AL status (0x0130),
// which only a request with the acknowledge bit clears. The EEPROM read command (0x0100 at 0x0502)
// puts the SII's 4 bytes at the word address in 0x0504 into 0x0508; the SII holds the identity
// from word 8 (vendor id, product code, revision number). A hook damages each frame as it goes
// back, and frames can be lost on their way back.
#pragma once

#include "tests/device_gateways/ethercat/EtherCatScriptedPeer.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class CEtherCatEscSlave : public CEtherCatScriptedPeer
{
public:
    static constexpr uint16_t kAlControl = 0x0120;
    static constexpr uint16_t kAlStatus = 0x0130;

    CEtherCatEscSlave(uint32_t vendorId, uint32_t productCode, uint32_t revision) : m_memory(0x10000, 0), m_sii(0x80, 0)
    {
        const uint32_t identity[] = {vendorId, productCode, revision};
        for (size_t i = 0; i < 3; ++i)
        {
            for (size_t b = 0; b < 4; ++b)
            {
                m_sii[16 + 4 * i + b] = static_cast<uint8_t>(identity[i] >> (8 * b));
            }
        }
        m_memory[kAlStatus] = 1;
    }

    uint16_t AlStatus() const { return Word(m_memory, kAlStatus); }
    // The states AL status has shown.
    std::vector<uint16_t> m_states{1};
    std::vector<uint8_t> m_memory;

private:

    void Datagram(Bytes& frame, size_t position, size_t n) override
    {
        const uint8_t command = frame[position];
        const uint16_t adp = Word(frame, position + 2);
        const uint16_t ado = Word(frame, position + 4);
        uint8_t* data = frame.data() + position + 10;
        uint8_t& counter = frame[position + 10 + n];
        const bool positional = command == 1 || command == 2;
        if (positional)
        {
            // Auto-increment addressing: each slave counts ADP up.
            const auto next = static_cast<uint16_t>(adp + 1);
            frame[position + 2] = static_cast<uint8_t>(next);
            frame[position + 3] = static_cast<uint8_t>(next >> 8);
        }
        const bool addressed = positional ? adp == 0 : adp == Word(m_memory, 0x0010);
        if (!addressed || ado + n > m_memory.size() || (command != 1 && command != 2 && command != 4 && command != 5))
        {
            return;
        }
        if (command == 1 || command == 4)
        {
            std::copy_n(m_memory.begin() + ado, n, data);
        }
        else
        {
            std::copy_n(data, n, m_memory.begin() + ado);
            Written(ado, n);
        }
        ++counter;
    }

    void Written(uint16_t ado, size_t n)
    {
        if (ado <= kAlControl && ado + n > kAlControl)
        {
            Request(Word(m_memory, kAlControl));
        }
        if (ado <= 0x0502 && ado + n > 0x0502 && Word(m_memory, 0x0502) == 0x0100)
        {
            const size_t word = Word(m_memory, 0x0504);
            for (size_t b = 0; b < 4; ++b)
            {
                m_memory[0x0508 + b] = 2 * word + b < m_sii.size() ? m_sii[2 * word + b] : 0;
            }
        }
    }

    void Request(uint16_t control)
    {
        uint16_t status = AlStatus();
        if ((status & 0x10) != 0 && (control & 0x10) == 0)
        {
            return;
        }
        status &= 0x0F;
        const uint16_t requested = control & 0x0F;
        static const std::pair<uint16_t, uint16_t> kAllowed[] = {{1, 2}, {1, 3}, {2, 1}, {2, 4}, {4, 2}, {4, 1},
                                                                 {4, 8}, {8, 4}, {8, 2}, {8, 1}, {3, 1}};
        const bool allowed = requested == status || std::find(std::begin(kAllowed), std::end(kAllowed),
                                                              std::make_pair(status, requested)) != std::end(kAllowed);
        const uint16_t shown = allowed ? requested : static_cast<uint16_t>(status | 0x10);
        m_memory[kAlStatus] = static_cast<uint8_t>(shown);
        m_memory[kAlStatus + 1] = 0;
        m_states.push_back(shown);
    }

    std::vector<uint8_t> m_sii;
};
