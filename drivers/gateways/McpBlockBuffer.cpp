/*
 * Sits between the gateway's byte stream and its SPI transfers, using one block for each
 * direction. WriteData fills the output block and Flush sends it; a partly filled one also brings
 * in the input that ReadData serves first. A read position of 60 means that no input is left,
 * which makes ReadData fetch a new block through the owner.
 */
#include "drivers/gateways/McpBlockBuffer.h"

#include "core/log/Log.h"
#include "drivers/gateways/GatewayUSBToMcpDrv.h"

#include <algorithm>
#include <cstring>

CMcpBlockBuffer::CMcpBlockBuffer(CGatewayUSBToMcpDrv& owner) : m_owner(owner)
{
}

// Bytes still waiting in the output block are dropped, not sent. The unread count has to be logged
// before the read position is set to the end.
void CMcpBlockBuffer::Reset()
{
    static const CLogMessageLevel level("DCS");
    if (IsLogEnabled(LogTypeInfo, level))
    {
        CStdStr text;
        Log(LogTypeInfo, level, text.Format("Reset Input BlockBuffer: UnusedNbOfBytes %i", GetUnreadCount()));
    }
    m_input.fill(0);
    m_readPosition = kBlockSize;
    m_output.fill(0);
    m_fillLevel = 0;
}

// 130 bytes go out as pieces of 60, 60 and 10, and the last one clocks in 50 bytes of input. If
// the second piece fails, the result is false with 60 written.
bool CMcpBlockBuffer::WriteData(const uint8_t* data, uint32_t count, uint32_t* written)
{
    CGatewayUSBToMcpDrv::LogDebug("WriteData BlockBuffer Before: NbOfBytesToWrite %i", count);
    *written = 0;
    bool result = count > 0 && data != nullptr;
    uint32_t taken = 0;
    while (result && taken < count)
    {
        const uint32_t piece = std::min(count - taken, kBlockSize - m_fillLevel);
        std::memcpy(m_output.data() + m_fillLevel, data + taken, piece);
        m_fillLevel += piece;
        taken += piece;
        // The block is full while more bytes follow; the last one goes out as it is.
        result = Flush();
        if (result)
        {
            *written = taken;
        }
    }
    CGatewayUSBToMcpDrv::LogDebug("WriteData BlockBuffer End: NbOfBytesToWrite %i NbOfBytesWritten %i", count,
                                  *written);
    return result;
}

bool CMcpBlockBuffer::Flush()
{
    if (!m_owner.IsDeviceOpen())
    {
        return false;
    }
    const uint32_t pending = m_fillLevel;
    // The level is cleared before the transfer, so a block whose transfer fails is dropped, not
    // sent again with the next write.
    m_fillLevel = 0;
    // A full block leaves no room for input, so the input block and its read position stay as they
    // were.
    if (pending == kBlockSize)
    {
        uint32_t written = 0;
        return m_owner.WriteDataDirect(m_output.data(), kBlockSize, &written) && written == kBlockSize;
    }
    // With 10 bytes pending, the answer fills places 10 to 59 and reading starts at 10, leaving 50
    // unread bytes. Unread input from an earlier transfer is overwritten.
    if (!m_owner.SendReceiveSpiData(m_output.data(), pending, m_input.data() + pending, kBlockSize - pending))
    {
        return false;
    }
    m_readPosition = pending;
    return true;
}

// After a 10-byte write, a read of 70 takes the 50 bytes clocked in, refills the block and takes
// 20 more, leaving 40 for the next read.
bool CMcpBlockBuffer::ReadData(uint8_t* buffer, uint32_t count, uint32_t* read)
{
    CGatewayUSBToMcpDrv::LogDebug("ReadData BlockBuffer Before: NbOfBytesToRead %i", count);
    *read = 0;
    bool result = count > 0 && buffer != nullptr;
    while (result && *read < count)
    {
        if (m_readPosition == kBlockSize)
        {
            uint32_t refilled = 0;
            result = m_owner.ReadDataDirect(m_input.data(), kBlockSize, &refilled) && refilled == kBlockSize;
            // A failed or short refill marks the block as empty, so its bytes are not served and
            // the next read asks for a new one.
            m_readPosition = result ? 0 : kBlockSize;
            continue;
        }
        const uint32_t piece = std::min(count - *read, kBlockSize - m_readPosition);
        std::memcpy(buffer + *read, m_input.data() + m_readPosition, piece);
        m_readPosition += piece;
        *read += piece;
    }
    CGatewayUSBToMcpDrv::LogDebug("ReadData BlockBuffer End: NbOfBytesToRead %i NbOfBytesRead %i", count, *read);
    return result;
}
