/*
 * Serves one request chunk after another over a byte transport and passes the data of each good
 * one to the command server. Run reads a header, then its data, replies with one byte, and gives
 * the command server's answer to SendAnswer, which sends it until the host is content. Both read
 * through the same line reader, so a byte that SendAnswer reads too far goes back into it and
 * opens the next header in Run.
 */
#include "simulator/SimInfoteamSerialServer.h"

#include "simulator/SimBytes.h"
#include "simulator/SimCrc16.h"

#include <cstdio>

namespace
{
CSimInfoteamSerialServer::EEnd EndOf(CSimLineReader::EResult result)
{
    switch (result)
    {
    case CSimLineReader::EResult::Stopped:
        return CSimInfoteamSerialServer::EEnd::Stopped;
    case CSimLineReader::EResult::LineClosed:
        return CSimInfoteamSerialServer::EEnd::LineClosed;
    default:
        return CSimInfoteamSerialServer::EEnd::Failed;
    }
}

// Bytes and TimedOut leave the line usable, so Run goes on serving after them; the other results
// end it.
bool Ends(CSimLineReader::EResult result)
{
    return result != CSimLineReader::EResult::Bytes && result != CSimLineReader::EResult::TimedOut;
}
} // namespace

CSimInfoteamSerialServer::CSimInfoteamSerialServer(CSimLumoCommandServer& commands) : m_commands(commands)
{
}

CSimInfoteamSerialServer::EEnd CSimInfoteamSerialServer::Run(CSimTransport& transport, int stopFd)
{
    CSimLineReader reader(transport, stopFd);
    for (;;)
    {
        std::vector<uint8_t> header;
        CSimLineReader::EResult result = reader.Read(kHeaderSize, -1, header);
        if (result != CSimLineReader::EResult::Bytes)
        {
            return EndOf(result);
        }
        const auto chunkSize = static_cast<uint32_t>(GetSimLittleEndian(header.data() + 4, 2));
        // All four bytes are compared with the CRC later, so a nonzero upper half counts as a
        // wrong checksum.
        const uint64_t checksum = GetSimLittleEndian(header.data() + 7, 4);
        std::vector<uint8_t> data;
        // The size is tested first, so a chunk of 133 bytes is refused without waiting for its
        // data. The result then still holds Bytes from the header, which lets it pass Ends and
        // reach the refusal.
        if (chunkSize > kMaxChunkSize ||
            (result = reader.Read(chunkSize, CSimLineReader::kFieldMilliseconds, data)) != CSimLineReader::EResult::Bytes)
        {
            if (Ends(result))
            {
                return EndOf(result);
            }
            std::fprintf(stderr, "PraxSimulator: chunk refused\n");
            // Without this, leftover data of the refused chunk would be taken for the next header.
            reader.Discard();
            const uint8_t refused = kRefused;
            if (!transport.Write(&refused, 1))
            {
                return EEnd::Failed;
            }
            continue;
        }
        if (ComputeSimByteCrc16(data.data(), data.size()) != checksum)
        {
            const uint8_t again = kSendAgain;
            if (!transport.Write(&again, 1))
            {
                return EEnd::Failed;
            }
            continue;
        }
        const uint8_t accepted = kAccepted;
        if (!transport.Write(&accepted, 1))
        {
            return EEnd::Failed;
        }
        result = SendAnswer(reader, transport, m_commands.Answer(data));
        if (Ends(result))
        {
            return EndOf(result);
        }
    }
}

CSimLineReader::EResult CSimInfoteamSerialServer::SendAnswer(CSimLineReader& reader, CSimTransport& transport,
                                                             const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> answer;
    AppendSimLittleEndian(answer, data.size(), 4);
    AppendSimLittleEndian(answer, ComputeSimByteCrc16(data.data(), data.size()), 4);
    answer.insert(answer.end(), data.begin(), data.end());
    CSimLineReader::EResult result = CSimLineReader::EResult::TimedOut;
    for (int send = 0; send < kMaxAnswerSends; ++send)
    {
        if (!transport.Write(answer.data(), answer.size()))
        {
            return CSimLineReader::EResult::Failed;
        }
        std::vector<uint8_t> reply;
        result = reader.Read(1, CSimLineReader::kFieldMilliseconds, reply);
        if (result != CSimLineReader::EResult::Bytes || reply[0] == kAccepted)
        {
            break;
        }
        // A host that purges its port before the next request may drop its reply unsent: a byte
        // other than the two replies, or 0x0F with more bytes behind it, begins the next chunk.
        std::vector<uint8_t> next;
        // A lone 0x0F, with nothing behind it for 20 ms, leaves the result at TimedOut and leads
        // to the next send.
        if (reply[0] != kSendAgain ||
            (result = reader.Read(1, kFollowMilliseconds, next)) == CSimLineReader::EResult::Bytes)
        {
            // The later byte goes back first, so that the reader gives out the two in the order
            // they came.
            reader.PutBack(next.empty() ? reply[0] : next[0]);
            if (!next.empty())
            {
                reader.PutBack(reply[0]);
            }
            return CSimLineReader::EResult::Bytes;
        }
        if (result != CSimLineReader::EResult::TimedOut)
        {
            break;
        }
    }
    // After a third 0x0F this is TimedOut, which Run treats like a missing reply: it waits for the
    // next chunk.
    return result;
}
