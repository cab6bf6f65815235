// Reads a handshaking wire's fields from the line: so many bytes, within a time or without end,
// while watching the stop descriptor. Bytes that came beyond a field wait for the next one.
#pragma once

#include "simulator/SimTransport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CSimLineReader
{
public:
    enum class EResult
    {
        Bytes,
        TimedOut,
        Stopped,
        LineClosed,
        Failed
    };

    // How long the bytes of one field may be apart on the line.
    static constexpr int kFieldMilliseconds = 1000;

    CSimLineReader(CSimTransport& transport, int stopFd);

    // The next count bytes; a negative time waits without end.
    EResult Read(size_t count, int timeoutMilliseconds, std::vector<uint8_t>& bytes);
    // Drops what has come and not been read, after a frame that went wrong.
    void Discard() { m_input.clear(); }
    // Reads the byte again next, when it was not the field it was read as.
    void PutBack(uint8_t byte) { m_input.insert(m_input.begin(), byte); }

private:
    CSimTransport& m_transport;
    int m_stopFd;
    std::vector<uint8_t> m_input;
};
