/*
 * Answers HID reports as a USB-to-SPI bridge would and clocks the bytes of 0x42 reports through an
 * SPI slave. Run waits on the stop descriptor and the socket and hands each report to Answer,
 * which serves settings and blocks from memory and leaves 0x42 to Transfer. One SPI transfer can
 * span several reports, so its length and progress are kept in members between calls.
 */
#include "simulator/SimSpiBridge.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace
{
constexpr size_t kPayloadOffset = 4;
constexpr size_t kPayloadBytes = 60;
constexpr uint8_t kUnknownCommand = 0x01;

// The write command of a block's read command (the key the block is kept under).
uint8_t WriteCommandOf(uint8_t command)
{
    switch (command)
    {
    case 0x20:
        return 0x21;
    case 0x31:
        return 0x30;
    case 0x33:
        return 0x32;
    case 0x61:
        return 0x60;
    default:
        return command;
    }
}
} // namespace

CSimSpiBridge::CSimSpiBridge(CSimSpiSlave& slave, uint8_t forcedTransferStatus, uint32_t chunkLimit)
    : m_slave(slave), m_forcedStatus(forcedTransferStatus), m_chunkLimit(chunkLimit)
{
}

bool CSimSpiBridge::Run(CSimHidSocket& socket, int stopFd)
{
    for (;;)
    {
        // Built anew with revents 0 on every round, so after a wait interrupted by a signal
        // (EINTR) neither check below fires and the loop waits again.
        pollfd waitFor[2] = {{stopFd, POLLIN, 0}, {socket.GetPollFd(), POLLIN, 0}};
        if (poll(waitFor, 2, -1) < 0 && errno != EINTR)
        {
            return false;
        }
        if ((waitFor[0].revents & POLLIN) != 0)
        {
            return true;
        }
        std::vector<uint8_t> report;
        if (waitFor[1].revents != 0 && socket.Receive(report) && report.size() > 1)
        {
            socket.Send(Answer(std::vector<uint8_t>(report.begin() + 1, report.end())));
        }
    }
}

std::vector<uint8_t> CSimSpiBridge::Answer(const std::vector<uint8_t>& request)
{
    std::vector<uint8_t> padded(request);
    // A short request is filled with zeros and a long one cut, so the fixed offsets below stay in
    // range.
    padded.resize(kReportBytes, 0);
    std::vector<uint8_t> answer(kReportBytes, 0);
    const uint8_t command = padded[0];
    const uint8_t subCommand = padded[1];
    answer[0] = command;
    const auto payload = padded.begin() + kPayloadOffset;
    switch (command)
    {
    case 0x42:
        Transfer(padded, answer);
        break;
    case 0x41:
        std::copy(m_settings.begin(), m_settings.end(), answer.begin() + kPayloadOffset);
        break;
    case 0x40:
        std::copy(payload, payload + static_cast<long>(m_settings.size()), m_settings.begin());
        break;
    case 0x21:
    case 0x30:
    case 0x32:
    case 0x60:
        std::copy(payload, payload + kPayloadBytes, m_blocks[static_cast<uint16_t>(command << 8 | subCommand)].begin());
        answer[2] = subCommand;
        break;
    case 0x20:
    case 0x31:
    case 0x33:
    case 0x61:
    {
        // 0x61 with sub-command 0x20 looks up key 0x6020, where 0x60 stored the block. A block
        // never written is created here, filled with zeros.
        const auto& block = m_blocks[static_cast<uint16_t>(WriteCommandOf(command) << 8 | subCommand)];
        std::copy(block.begin(), block.end(), answer.begin() + kPayloadOffset);
        answer[2] = subCommand;
        break;
    }
    case 0x11:
        m_transferring = false;
        break;
    case 0x70:
        break;
    default:
        answer[1] = kUnknownCommand;
        break;
    }
    return answer;
}

void CSimSpiBridge::Transfer(const std::vector<uint8_t>& request, std::vector<uint8_t>& answer)
{
    if (m_forcedStatus != 0)
    {
        answer[1] = m_forcedStatus;
        return;
    }
    if (!m_transferring)
    {
        // The size is taken once, at the start, so settings written in mid-transfer count from the
        // next transfer.
        const uint32_t size = static_cast<uint32_t>(m_settings[14]) | static_cast<uint32_t>(m_settings[15]) << 8;
        m_transferEnd = m_chunkLimit != 0 ? std::min(size, m_chunkLimit) : size;
        m_clocked = 0;
        m_transferring = true;
    }
    // With a size of 100 and reports asking for 60 bytes, the first clocks 60 and shows 0x30; the
    // second clocks min(60, 40, 60) = 40 and ends with 0x10.
    const uint32_t count =
        std::min<uint32_t>({request[1], m_transferEnd - m_clocked, static_cast<uint32_t>(kPayloadBytes)});
    for (uint32_t i = 0; i < count; ++i)
    {
        answer[kPayloadOffset + i] = m_slave.Exchange(request[kPayloadOffset + i]);
    }
    m_clocked += count;
    answer[2] = static_cast<uint8_t>(count);
    if (m_clocked >= m_transferEnd)
    {
        answer[3] = 0x10;
        m_transferring = false;
    }
    else
    {
        answer[3] = count == 0 ? 0x20 : 0x30;
    }
}
