/*
 * Carries a byte stream over HID reports, dropping the id byte on reading and cutting writes into
 * fixed-size reports.
 */
#include "simulator/SimHidTransport.h"

#include <algorithm>

CSimHidTransport::CSimHidTransport(CSimHidSocket& socket, int inputBytes)
    : m_socket(socket), m_inputBytes(static_cast<size_t>(std::max(inputBytes, 1)))
{
}

CSimTransport::ERead CSimHidTransport::Read(std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> report;
    if (!m_socket.Receive(report))
    {
        return ERead::Nothing;
    }
    if (report.size() > 1)
    {
        bytes.insert(bytes.end(), report.begin() + 1, report.end());
    }
    return ERead::Data;
}

bool CSimHidTransport::Write(const uint8_t* bytes, size_t count)
{
    for (size_t sent = 0; sent < count; sent += m_inputBytes)
    {
        // With 64 input bytes, 100 bytes become two reports, the second padded with 28 zeros.
        std::vector<uint8_t> report(m_inputBytes, 0);
        std::copy(bytes + sent, bytes + std::min(count, sent + m_inputBytes), report.begin());
        if (!m_socket.Send(report))
        {
            return false;
        }
    }
    return true;
}
