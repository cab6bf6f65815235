// An honest EtherCAT slave with a CoE server, for the tests of the mailbox answers: it plays its
// part of every frame that the scripted socket carries, with the mailboxes of
// CEtherCatMailboxSlave. The CoE server answers uploads (expedited up to 4 bytes, else normal with
// what the read mailbox holds and upload segments), expedited downloads and the master's abort,
// as the rules of the SDO services say, and refuses what it does not know with an abort. Hooks
// damage what it sends: each answer as it enters the read mailbox, and each frame as it goes back.
#pragma once

#include "tests/device_gateways/ethercat/EtherCatMailboxSlave.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class CEtherCatCoeSlave : public CEtherCatMailboxSlave
{
public:
    using CEtherCatMailboxSlave::CEtherCatMailboxSlave;

    // Puts an answer of the server into the read mailbox, as if an earlier request had left it.
    void LeaveAnswer(const Bytes& record) { Answer(record, kSdoResponse); }

    std::map<std::pair<uint16_t, uint8_t>, Bytes> m_objects;
    // The SDO parts of the aborts the master sent (command byte first).
    std::vector<Bytes> m_aborts;

private:
    static constexpr uint16_t kSdoRequest = 0x2000;
    static constexpr uint16_t kSdoResponse = 0x3000;

    static Bytes Record(uint8_t command, uint16_t index, uint8_t subIndex, uint32_t value)
    {
        return {command,
                static_cast<uint8_t>(index),
                static_cast<uint8_t>(index >> 8),
                subIndex,
                static_cast<uint8_t>(value),
                static_cast<uint8_t>(value >> 8),
                static_cast<uint8_t>(value >> 16),
                static_cast<uint8_t>(value >> 24)};
    }

    // Answers the request in the write mailbox once the read mailbox is free.
    void Serve() override
    {
        if (!TakeRequest())
        {
            return;
        }
        if ((m_write[5] & 0x0F) != 3 || Word(m_write, 6) >> 12 != 2)
        {
            return;
        }
        const uint8_t command = m_write[8];
        const uint16_t index = Word(m_write, 9);
        const uint8_t subIndex = m_write[11];
        const auto found = m_objects.find({index, subIndex});
        switch (command & 0xE0)
        {
        case 0x40:
            if (found == m_objects.end())
            {
                return Abort(index, subIndex, 0x06020000);
            }
            return Upload(index, subIndex, found->second);
        case 0x60:
            return Segment(command);
        case 0x20:
            if (found == m_objects.end())
            {
                return Abort(index, subIndex, 0x06020000);
            }
            found->second.assign(m_write.begin() + 12, m_write.begin() + 12 + (4 - ((command >> 2) & 3)));
            return Answer(Record(0x60, index, subIndex, 0), kSdoResponse);
        case 0x80:
            m_aborts.emplace_back(m_write.begin() + 8, m_write.begin() + 16);
            m_uploading = false;
            return;
        default:
            return Abort(index, subIndex, 0x05040001);
        }
    }

    void Upload(uint16_t index, uint8_t subIndex, const Bytes& value)
    {
        if (value.size() <= 4)
        {
            Bytes record = Record(static_cast<uint8_t>(0x43 | (4 - value.size()) << 2), index, subIndex, 0);
            std::copy(value.begin(), value.end(), record.begin() + 4);
            return Answer(record, kSdoResponse);
        }
        Bytes record = Record(0x41, index, subIndex, static_cast<uint32_t>(value.size()));
        const size_t chunk = std::min<size_t>(value.size(), m_readMailbox.size - 16u);
        record.insert(record.end(), value.begin(), value.begin() + static_cast<std::ptrdiff_t>(chunk));
        m_uploading = chunk < value.size();
        m_upload = value;
        m_offset = chunk;
        m_toggle = 0;
        m_index = index;
        m_subIndex = subIndex;
        Answer(record, kSdoResponse);
    }

    void Segment(uint8_t command)
    {
        const uint8_t toggle = command & 0x10;
        if (!m_uploading)
        {
            return Abort(0, 0, 0x05040001);
        }
        if (toggle != m_toggle)
        {
            m_uploading = false;
            return Abort(m_index, m_subIndex, 0x05030000);
        }
        const size_t chunk = std::min<size_t>(m_upload.size() - m_offset, m_readMailbox.size - 9u);
        const bool last = m_offset + chunk == m_upload.size();
        const uint8_t unused = chunk < 7 ? static_cast<uint8_t>(7 - chunk) : 0;
        Bytes record = {static_cast<uint8_t>(toggle | unused << 1 | (last ? 1 : 0))};
        record.insert(record.end(), m_upload.begin() + static_cast<std::ptrdiff_t>(m_offset),
                      m_upload.begin() + static_cast<std::ptrdiff_t>(m_offset + chunk));
        record.resize(std::max<size_t>(record.size(), 8), 0);
        m_offset += chunk;
        m_toggle ^= 0x10;
        m_uploading = !last;
        Answer(record, kSdoResponse);
    }

    void Abort(uint16_t index, uint8_t subIndex, uint32_t code) { Answer(Record(0x80, index, subIndex, code), kSdoRequest); }

    void Answer(const Bytes& record, uint16_t coeHeader)
    {
        Bytes payload = {static_cast<uint8_t>(coeHeader), static_cast<uint8_t>(coeHeader >> 8)};
        payload.insert(payload.end(), record.begin(), record.end());
        Post(3, payload);
    }

    bool m_uploading = false;
    Bytes m_upload;
    size_t m_offset = 0;
    uint8_t m_toggle = 0;
    uint16_t m_index = 0;
    uint8_t m_subIndex = 0;
};
