// An honest EtherCAT slave with a CoE server, for the tests of the mailbox answers: it plays its
// part of every frame that the scripted socket carries. The write mailbox (SyncManager 0) takes an
// FPWR of all of it while empty; the read mailbox (SyncManager 1) gives an FPRD of all of it while
// full and is empty after it; SyncManager 1's status byte (0x080D) says whether it is full. The
// CoE server answers uploads (expedited up to 4 bytes, else normal with what the read mailbox
// holds and upload segments), expedited downloads and the master's abort, as the rules of the
// SDO services say, and refuses what it does not know with an abort. Hooks damage what it sends:
// each answer as it enters the read mailbox, and each frame as it goes back.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class CEtherCatScriptedSlave
{
public:
    using Bytes = std::vector<uint8_t>;

    struct SMailbox
    {
        uint16_t start;
        uint16_t size;
    };

    static constexpr uint16_t kReadMailboxStatus = 0x080D;
    static constexpr uint8_t kFull = 0x08;

    CEtherCatScriptedSlave(SMailbox write, SMailbox read) : m_writeMailbox(write), m_readMailbox(read) {}

    // The frame (its datagrams) as it comes back from the slave; nothing when it is lost.
    std::optional<Bytes> Process(Bytes frame)
    {
        ++m_frames;
        size_t position = 0;
        for (bool more = true; more && position + 12 <= frame.size();)
        {
            const uint16_t lengthWord = Word(frame, position + 6);
            const size_t n = lengthWord & 0x7FF;
            if (position + 12 + n > frame.size())
            {
                break;
            }
            const bool unserved = m_unserved != 0;
            m_unserved -= m_unserved > 0 ? 1 : 0;
            if (unserved)
            {
                // Counted, but not served: the data go back as they came.
                ++frame[position + 10 + n];
            }
            else
            {
                Datagram(frame, position, n);
            }
            more = (lengthWord & 0x8000) != 0;
            position += 12 + n;
        }
        if (m_lostFrames.count(m_frames) != 0)
        {
            return std::nullopt;
        }
        if (m_damageFrame)
        {
            m_damageFrame(frame);
        }
        return frame;
    }

    // Puts an answer of the server into the read mailbox, as if an earlier request had left it.
    void LeaveAnswer(const Bytes& record) { Answer(record, kSdoResponse); }

    bool IsReadMailboxFull() const { return m_readFull; }
    bool IsWriteMailboxFull() const { return m_writeFull; }

    std::map<std::pair<uint16_t, uint8_t>, Bytes> m_objects;
    // Changes an answer (the whole read mailbox, header first) as it enters the read mailbox;
    // its number counts the answers from 1.
    std::function<void(Bytes& mailbox, int answer)> m_damageAnswer;
    std::function<void(Bytes& frame)> m_damageFrame;
    // The frames (counted from 1) whose way back is lost after the slave took them.
    std::map<int, bool> m_lostFrames;
    // How many reads of the full read mailbox are refused before one is served.
    int m_refusedReads = 0;
    // How many datagrams come back counted but unserved (-1: all of them).
    int m_unserved = 0;
    // The SDO parts of the aborts the master sent (command byte first).
    std::vector<Bytes> m_aborts;
    int m_frames = 0;
    int m_answers = 0;

private:
    static constexpr uint16_t kSdoRequest = 0x2000;
    static constexpr uint16_t kSdoResponse = 0x3000;

    static uint16_t Word(const Bytes& bytes, size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }
    static uint32_t Long(const Bytes& bytes, size_t at) { return Word(bytes, at) | static_cast<uint32_t>(Word(bytes, at + 2)) << 16; }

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

    void Datagram(Bytes& frame, size_t position, size_t n)
    {
        const uint8_t command = frame[position];
        const uint16_t ado = Word(frame, position + 4);
        uint8_t* data = frame.data() + position + 10;
        uint8_t& counter = frame[position + 10 + n];
        if (command == 4 && ado == kReadMailboxStatus && n == 1)
        {
            data[0] = m_readFull ? kFull : 0;
            ++counter;
        }
        else if (command == 4 && ado == m_readMailbox.start && n == m_readMailbox.size && m_readFull)
        {
            if (m_refusedReads > 0)
            {
                --m_refusedReads;
                return;
            }
            std::copy(m_read.begin(), m_read.end(), data);
            m_readFull = false;
            ++counter;
            Serve();
        }
        else if (command == 5 && ado == m_writeMailbox.start && n == m_writeMailbox.size && !m_writeFull)
        {
            m_write.assign(data, data + n);
            m_writeFull = true;
            ++counter;
            Serve();
        }
    }

    // Takes the request in the write mailbox once the read mailbox is free.
    void Serve()
    {
        if (!m_writeFull || m_readFull)
        {
            return;
        }
        m_writeFull = false;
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
        m_counter = static_cast<uint8_t>(m_counter % 7 + 1);
        m_read.assign(m_readMailbox.size, 0);
        const auto length = static_cast<uint16_t>(record.size() + 2);
        m_read[0] = static_cast<uint8_t>(length);
        m_read[1] = static_cast<uint8_t>(length >> 8);
        m_read[5] = static_cast<uint8_t>(3 | m_counter << 4);
        m_read[6] = static_cast<uint8_t>(coeHeader);
        m_read[7] = static_cast<uint8_t>(coeHeader >> 8);
        std::copy(record.begin(), record.end(), m_read.begin() + 8);
        ++m_answers;
        if (m_damageAnswer)
        {
            m_damageAnswer(m_read, m_answers);
        }
        m_readFull = true;
    }

    SMailbox m_writeMailbox;
    SMailbox m_readMailbox;
    Bytes m_write;
    Bytes m_read;
    bool m_writeFull = false;
    bool m_readFull = false;
    uint8_t m_counter = 0;
    bool m_uploading = false;
    Bytes m_upload;
    size_t m_offset = 0;
    uint8_t m_toggle = 0;
    uint16_t m_index = 0;
    uint8_t m_subIndex = 0;
};
