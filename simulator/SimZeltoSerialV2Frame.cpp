/*
 * Builds stuffed frames and takes them apart again byte by byte. Both directions use ComputeCrc on
 * the plain bytes, before stuffing and after its removal. In the receiver, PutByte finds the frame
 * start and undoes the doubling, and TakeByte fills OpCode, Len and body from what is left; the
 * state between calls lives in the receiver, so a frame may arrive in pieces of any size.
 */
#include "simulator/SimZeltoSerialV2Frame.h"

#include "simulator/SimCrc16.h"

#include <cstddef>

uint16_t CSimZeltoSerialV2Frame::ComputeCrc(uint8_t opCode, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> words;
    words.reserve(data.size() + 2);
    words.push_back(opCode);
    words.push_back(static_cast<uint8_t>(data.size() / 2));
    words.insert(words.end(), data.begin(), data.end());
    return ComputeSimWordCrc16(words.data(), words.size() / 2);
}

bool CSimZeltoSerialV2Frame::Encode(uint8_t opCode, std::vector<uint8_t> data, uint16_t crcXor,
                                    std::vector<uint8_t>& frame)
{
    // Filled up before the size check: 509 bytes become 510 and fit, 511 become 512 and are
    // refused. The limit keeps the word count within the one byte of Len.
    if (data.size() % 2 != 0)
    {
        data.push_back(0);
    }
    if (data.size() > kMaxDataSize)
    {
        return false;
    }
    const uint16_t crc = ComputeCrc(opCode, data) ^ crcXor;
    std::vector<uint8_t> payload;
    payload.reserve(data.size() + 4);
    payload.push_back(opCode);
    payload.push_back(static_cast<uint8_t>(data.size() / 2));
    payload.insert(payload.end(), data.begin(), data.end());
    payload.push_back(static_cast<uint8_t>(crc));
    payload.push_back(static_cast<uint8_t>(crc >> 8));
    // The start pair is put in before the loop because its 0x90 must stay single. All that follows
    // is stuffed, Len and CRC included: a 0x90 there goes out as 0x90 0x90.
    frame.assign({kDle, kStx});
    for (uint8_t byte : payload)
    {
        frame.push_back(byte);
        if (byte == kDle)
        {
            frame.push_back(kDle);
        }
    }
    return true;
}

// ---- CSimZeltoSerialV2Receiver ----

CSimZeltoSerialV2Receiver::CSimZeltoSerialV2Receiver()
    : m_state(EState::Hunt), m_escape(false), m_opCode(0), m_len(0)
{
}

CSimZeltoSerialV2Receiver::EResult CSimZeltoSerialV2Receiver::PutByte(uint8_t byte, CSimZeltoSerialV2Request& request)
{
    switch (m_state)
    {
    case EState::Hunt:
        if (byte == CSimZeltoSerialV2Frame::kDle)
        {
            m_state = EState::Start;
        }
        return EResult::Incomplete;
    case EState::Start:
        if (byte == CSimZeltoSerialV2Frame::kStx)
        {
            m_state = EState::OpCode;
            m_escape = false;
        }
        else if (byte != CSimZeltoSerialV2Frame::kDle)
        {
            // Another 0x90 does not lead here but keeps the state at Start, so 0x90 0x90 0x02 is
            // still seen as a start.
            m_state = EState::Hunt;
        }
        return EResult::Incomplete;
    default:
        break;
    }
    if (!m_escape && byte == CSimZeltoSerialV2Frame::kDle)
    {
        // What this 0x90 means depends on the next byte, so it is only remembered: 0x02 starts a
        // new frame, a second 0x90 is one data byte, and anything else is bad stuffing.
        m_escape = true;
        return EResult::Incomplete;
    }
    if (m_escape)
    {
        m_escape = false;
        if (byte == CSimZeltoSerialV2Frame::kStx)
        {
            // A new frame begins; what came of this one is abandoned.
            m_state = EState::OpCode;
            return EResult::Incomplete;
        }
        if (byte != CSimZeltoSerialV2Frame::kDle)
        {
            m_state = EState::Hunt;
            return EResult::BadStuffing;
        }
    }
    return TakeByte(byte, request);
}

CSimZeltoSerialV2Receiver::EResult CSimZeltoSerialV2Receiver::TakeByte(uint8_t byte, CSimZeltoSerialV2Request& request)
{
    switch (m_state)
    {
    case EState::OpCode:
        m_opCode = byte;
        m_state = EState::Len;
        return EResult::Incomplete;
    case EState::Len:
        m_len = byte;
        m_body.clear();
        m_state = EState::Body;
        return EResult::Incomplete;
    default:
        break;
    }
    m_body.push_back(byte);
    const size_t dataSize = 2 * static_cast<size_t>(m_len);
    // Len counts words and the CRC adds two bytes: Len 3 is complete at 8 bytes, Len 0 at 2.
    if (m_body.size() < dataSize + 2)
    {
        return EResult::Incomplete;
    }
    // Set before the CRC check, so that the next byte starts a new search after a good frame and a
    // bad one alike.
    m_state = EState::Hunt;
    const uint16_t received = static_cast<uint16_t>(m_body[dataSize] | (m_body[dataSize + 1] << 8));
    m_body.resize(dataSize);
    if (CSimZeltoSerialV2Frame::ComputeCrc(m_opCode, m_body) != received)
    {
        return EResult::BadCrc;
    }
    request.m_opCode = m_opCode;
    // The swap leaves the request's old bytes in m_body; they are cleared when the next Len
    // arrives.
    request.m_data.swap(m_body);
    return EResult::Frame;
}
