// The part of a scripted EtherCAT slave that every one shares: it walks the datagrams of each
// frame the scripted socket carries and lets the slave play its part of each, loses the frames
// named on their way there or back, and hands each frame that goes back to a hook that damages it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class CEtherCatScriptedPeer
{
public:
    using Bytes = std::vector<uint8_t>;

    virtual ~CEtherCatScriptedPeer() = default;

    // The frame (its datagrams) as it comes back from the slave; nothing when it is lost.
    std::optional<Bytes> Process(Bytes frame)
    {
        ++m_frames;
        if (m_droppedFrames.count(m_frames) != 0)
        {
            return std::nullopt;
        }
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

    std::function<void(Bytes& frame)> m_damageFrame;
    // The frames (counted from 1) whose way back is lost after the slave took them.
    std::map<int, bool> m_lostFrames;
    // The frames (counted from 1) lost on their way to the slave, which never sees them.
    std::map<int, bool> m_droppedFrames;
    // How many datagrams come back counted but unserved (-1: all of them).
    int m_unserved = 0;
    int m_frames = 0;

protected:
    static uint16_t Word(const Bytes& bytes, size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }
    static uint32_t Long(const Bytes& bytes, size_t at) { return Word(bytes, at) | static_cast<uint32_t>(Word(bytes, at + 2)) << 16; }

    // The slave's part of the datagram of n data bytes at position: its data and working counter.
    virtual void Datagram(Bytes& frame, size_t position, size_t n) = 0;
};
