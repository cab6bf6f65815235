/*
 * Keeps the state of one transfer at a time; each start ends the one before. An upload is cut into
 * pieces from a buffer, while a download either fills the buffer for one write at the end or
 * passes its pieces to a forward function. CheckSegment tests direction and toggle bit and moves
 * no data, so it belongs before NextPiece or AddPiece.
 */
#include "simulator/SimSegmentedTransfer.h"

#include "simulator/SimAbortCodes.h"

#include <algorithm>

void CSimSegmentedTransfer::End()
{
    m_kind = EKind::None;
    m_buffer.clear();
    m_write = nullptr;
    m_piece = nullptr;
    m_forward = nullptr;
}

void CSimSegmentedTransfer::StartUpload(std::vector<uint8_t> value, uint32_t sent)
{
    End();
    if (sent < value.size())
    {
        m_kind = EKind::Upload;
        m_buffer = std::move(value);
        m_position = sent;
        m_toggle = false;
    }
}

std::vector<uint8_t> CSimSegmentedTransfer::NextPiece(uint32_t maxSize, bool& last)
{
    // Needs an open upload, where m_position lies below the buffer's size. With 10 bytes, 4 sent
    // and a maxSize of 7, the last 6 go out.
    const uint32_t length = std::min<uint32_t>(static_cast<uint32_t>(m_buffer.size()) - m_position, maxSize);
    std::vector<uint8_t> piece(m_buffer.begin() + m_position, m_buffer.begin() + m_position + length);
    m_position += length;
    last = m_position == m_buffer.size();
    if (last)
    {
        End();
    }
    return piece;
}

void CSimSegmentedTransfer::StartDownload(CSimDevice& device, uint16_t index, uint8_t subIndex, uint32_t size)
{
    End();
    m_kind = EKind::Download;
    // The device is held by reference and must outlive the transfer.
    m_write = [&device, index, subIndex](const std::vector<uint8_t>& value) {
        return device.WriteObject(index, subIndex, value);
    };
    m_piece = [&device, index, subIndex](uint32_t number) { return device.TakeDownloadPiece(index, subIndex, number); };
    m_pieces = 0;
    m_position = size;
    m_toggle = false;
}

void CSimSegmentedTransfer::StartDownload(std::function<uint32_t(const uint8_t*, size_t, bool)> forward)
{
    End();
    m_kind = EKind::Download;
    m_forward = std::move(forward);
    m_toggle = false;
}

uint32_t CSimSegmentedTransfer::AddPiece(const uint8_t* bytes, size_t count, bool last)
{
    if (m_forward)
    {
        const uint32_t code = m_forward(bytes, count, last);
        if (code != 0 || last)
        {
            End();
        }
        return code;
    }
    // The device is asked before the size is checked, so its refusal takes precedence over a
    // length error.
    if (const uint32_t refused = m_piece ? m_piece(++m_pieces) : 0; refused != 0)
    {
        End();
        return refused;
    }
    if (m_buffer.size() + count > m_position)
    {
        End();
        return kSimAbortLengthTooHigh;
    }
    m_buffer.insert(m_buffer.end(), bytes, bytes + count);
    if (!last)
    {
        return 0;
    }
    // The length is compared before the swap empties the buffer. Value and write function are
    // taken out before End, which would clear them, and the transfer is closed by the time the
    // device is written.
    const bool complete = m_buffer.size() == m_position;
    std::vector<uint8_t> value;
    value.swap(m_buffer);
    const auto write = std::move(m_write);
    End();
    return complete ? write(value) : kSimAbortLengthTooLow;
}

uint32_t CSimSegmentedTransfer::CheckSegment(bool upload, bool complete, bool toggle)
{
    if (!complete)
    {
        return kSimErrorCallingParameter;
    }
    if (m_kind != (upload ? EKind::Upload : EKind::Download))
    {
        return kSimAbortCommandSpecifier;
    }
    if (toggle != m_toggle)
    {
        return kSimAbortToggleBit;
    }
    // Flipped for an accepted segment alone, so a refused one leaves the expected bit as it was.
    m_toggle = !m_toggle;
    return 0;
}
