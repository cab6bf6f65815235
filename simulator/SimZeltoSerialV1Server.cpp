/*
 * Serves requests one after another on a line where each step waits for a confirming byte. Run
 * takes an OpCode, has ReceiveRequest fetch and check the rest, passes the request to the commands
 * and has SendAnswer return the result. A reader result travels back through these calls and
 * decides whether the loop goes on: a timeout or a bad frame costs one request, while a stop, a
 * closed line or a failure ends the serving.
 */
#include "simulator/SimZeltoSerialV1Server.h"

#include "core/platform/DvxClock.h"
#include "simulator/SimCrc16.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Bytes and TimedOut leave the line usable, so that Run carries on after them; with the other
// results it returns.
bool Ends(CSimLineReader::EResult result)
{
    return result != CSimLineReader::EResult::Bytes && result != CSimLineReader::EResult::TimedOut;
}

CSimZeltoSerialV1Server::EEnd EndOf(CSimLineReader::EResult result)
{
    switch (result)
    {
    case CSimLineReader::EResult::Stopped:
        return CSimZeltoSerialV1Server::EEnd::Stopped;
    case CSimLineReader::EResult::LineClosed:
        return CSimZeltoSerialV1Server::EEnd::LineClosed;
    default:
        return CSimZeltoSerialV1Server::EEnd::Failed;
    }
}

void AppendCrc(std::vector<uint8_t>& bytes, uint16_t crc)
{
    bytes.push_back(static_cast<uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<uint8_t>(crc >> 8));
}
} // namespace

// The reset count is taken over at the start, so that resets from before this server existed do
// not begin a silence.
CSimZeltoSerialV1Server::CSimZeltoSerialV1Server(CSimSerialV2Commands& commands, std::vector<uint8_t> sendOnlyOpCodes,
                                                 CSimDevice* device, uint32_t resetMilliseconds)
    : m_commands(commands), m_sendOnlyOpCodes(std::move(sendOnlyOpCodes)), m_device(device),
      m_resetMilliseconds(resetMilliseconds), m_resetCount(device != nullptr ? device->GetResetCount() : 0)
{
}

uint16_t CSimZeltoSerialV1Server::ComputeCrc(uint8_t opCode, uint8_t lengthLessOne, const std::vector<uint8_t>& data)
{
    // Words go high byte first; the first word is OpCode then Len-1.
    std::vector<uint8_t> words{lengthLessOne, opCode};
    // The buffer holds each word low byte first, which is why Len-1 stands before the OpCode. Data
    // must be of even length, as the division would drop a last odd byte.
    words.insert(words.end(), data.begin(), data.end());
    return ComputeSimWordCrc16(words.data(), words.size() / 2);
}

CSimZeltoSerialV1Server::EEnd CSimZeltoSerialV1Server::Run(CSimTransport& transport, int stopFd)
{
    CSimLineReader reader(transport, stopFd);
    const uint8_t accept = kAccept;
    for (;;)
    {
        std::vector<uint8_t> field;
        CSimLineReader::EResult result = reader.Read(1, -1, field);
        if (result != CSimLineReader::EResult::Bytes)
        {
            return EndOf(result);
        }
        // The byte is already taken from the reader and is dropped here, before the accept, so
        // what is sent during the silence is not served later.
        if (CDvxClock::NowMilliseconds() < m_silentUntil)
        {
            // A device that is starting up hears nothing.
            continue;
        }
        const uint8_t opCode = field[0];
        // The host sends Len-1 only after this 'O', so it has to go out before the rest is read.
        if (!transport.Write(&accept, 1))
        {
            return EEnd::Failed;
        }
        std::vector<uint8_t> data;
        if (!ReceiveRequest(reader, transport, opCode, data, result))
        {
            // A frame with a bad CRC comes back as false with the result Bytes, one cut off by a
            // timeout as false with TimedOut. Neither ends the serving.
            if (Ends(result))
            {
                return EndOf(result);
            }
            continue;
        }
        if (m_device != nullptr)
        {
            // The request acts at the time it arrives; what runs by itself in the device catches up first.
            m_device->Advance(CDvxClock::NowMicroseconds());
        }
        // The reset count is compared only after this call, since the request itself may be what
        // resets the device.
        const std::vector<uint8_t> answer = m_commands.Answer(opCode, data);
        if (m_device != nullptr && m_device->GetResetCount() != m_resetCount)
        {
            // The device answers, then starts afresh.
            m_resetCount = m_device->GetResetCount();
            // The silence is looked at only at the top of the loop, so the answer to the resetting
            // request still goes out. A reset at 1000 ms with a reset time of 500 drops the
            // OpCodes read before 1500.
            m_silentUntil = CDvxClock::NowMilliseconds() + m_resetMilliseconds;
        }
        // Checked after the command has run: a send-only request takes effect, and may start a
        // silence, like the others.
        if (std::find(m_sendOnlyOpCodes.begin(), m_sendOnlyOpCodes.end(), opCode) != m_sendOnlyOpCodes.end())
        {
            continue;
        }
        result = SendAnswer(reader, transport, answer);
        if (Ends(result))
        {
            return EndOf(result);
        }
    }
}

bool CSimZeltoSerialV1Server::ReceiveRequest(CSimLineReader& reader, CSimTransport& transport, uint8_t opCode,
                                             std::vector<uint8_t>& data, CSimLineReader::EResult& result)
{
    std::vector<uint8_t> field;
    result = reader.Read(1, CSimLineReader::kFieldMilliseconds, field);
    if (result != CSimLineReader::EResult::Bytes)
    {
        return false;
    }
    const uint8_t lengthLessOne = field[0];
    std::vector<uint8_t> rest;
    result = reader.Read(2, CSimLineReader::kFieldMilliseconds, rest);
    if (result != CSimLineReader::EResult::Bytes)
    {
        return false;
    }
    // Len-1 of 0 stands both for one data word and for no data. The two bytes after it tell them
    // apart: only when they equal the CRC of an empty frame can the frame be without data.
    const uint16_t noDataCrc = ComputeCrc(opCode, 0, {});
    bool withData = true;
    if (lengthLessOne == 0 && rest[0] == (noDataCrc & 0xFF) && rest[1] == noDataCrc >> 8)
    {
        // A frame without data, unless the two bytes were data and the CRC follows at once.
        result = reader.Read(2, kNoDataWaitMilliseconds, field);
        if (Ends(result))
        {
            return false;
        }
        // A timeout means that the two bytes were the CRC. If two more arrive, the first two were
        // a data word that happened to look like it.
        withData = result == CSimLineReader::EResult::Bytes;
        rest.insert(rest.end(), field.begin(), field.end());
    }
    else
    {
        // Data and CRC take 2 * (Len-1 + 1) + 2 bytes, and two of them are already in rest. With
        // Len-1 of 3 that is 10 in all and 8 still to come.
        result = reader.Read(2u * (lengthLessOne + 1u), CSimLineReader::kFieldMilliseconds, field);
        if (result != CSimLineReader::EResult::Bytes)
        {
            reader.Discard();
            return false;
        }
        rest.insert(rest.end(), field.begin(), field.end());
    }
    if (withData)
    {
        // The last two bytes are the CRC. Without data the vector stays as the caller passed it,
        // which is empty in Run.
        data.assign(rest.begin(), rest.end() - 2);
    }
    const uint16_t received = static_cast<uint16_t>(rest[rest.size() - 2] | (rest[rest.size() - 1] << 8));
    const bool good = ComputeCrc(opCode, lengthLessOne, data) == received;
    const uint8_t reply = good ? kAccept : kReject;
    if (!transport.Write(&reply, 1))
    {
        // The last read may have left Bytes here, with which Run would go on serving; a failed
        // write has to end it.
        result = CSimLineReader::EResult::Failed;
        return false;
    }
    if (!good)
    {
        std::fprintf(stderr, "PraxSimulator: frame with a bad CRC rejected\n");
        reader.Discard();
    }
    return good;
}

CSimLineReader::EResult CSimZeltoSerialV1Server::SendAnswer(CSimLineReader& reader, CSimTransport& transport,
                                                            std::vector<uint8_t> data)
{
    // 512 bytes are 256 words, the most that a Len-1 of 255 can state. Empty data has no Len-1 at
    // all: 0 / 2 - 1 would wrap to 255. TimedOut is returned because it lets Run go on.
    if (data.empty() || data.size() > 512)
    {
        std::fprintf(stderr, "PraxSimulator: answer not fit for a frame, not sent\n");
        return CSimLineReader::EResult::TimedOut;
    }
    // Five bytes become six, three words, so Len-1 is 2. The limit above is even, so filling up
    // cannot pass it: 511 becomes 512.
    if (data.size() % 2 != 0)
    {
        data.push_back(0);
    }
    const auto lengthLessOne = static_cast<uint8_t>(data.size() / 2 - 1);
    const uint8_t opCode = kAnswerOpCode;
    if (!transport.Write(&opCode, 1))
    {
        return CSimLineReader::EResult::Failed;
    }
    std::vector<uint8_t> reply;
    CSimLineReader::EResult result = reader.Read(1, CSimLineReader::kFieldMilliseconds, reply);
    // Without the host's 'O' the rest is not sent. A wrong byte returns Bytes and a missing one
    // TimedOut, so the answer is given up and the next request is awaited.
    if (result != CSimLineReader::EResult::Bytes || reply[0] != kAccept)
    {
        reader.Discard();
        return result;
    }
    std::vector<uint8_t> rest{lengthLessOne};
    rest.insert(rest.end(), data.begin(), data.end());
    AppendCrc(rest, ComputeCrc(kAnswerOpCode, lengthLessOne, data));
    if (!transport.Write(rest.data(), rest.size()))
    {
        return CSimLineReader::EResult::Failed;
    }
    // The host's verdict ends the answer either way: a rejected answer is not sent again. A host
    // that purges its port before the next request may drop its verdict unsent: a byte that is
    // neither 'O' nor 'F' is that request's OpCode.
    result = reader.Read(1, CSimLineReader::kFieldMilliseconds, reply);
    if (result == CSimLineReader::EResult::Bytes && reply[0] != kAccept && reply[0] != kReject)
    {
        // Run's next read gets this byte back as an OpCode; swallowing it would lose the start of
        // that request.
        reader.PutBack(reply[0]);
    }
    return result;
}
