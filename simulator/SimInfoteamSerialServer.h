// The device side of the InfoteamSerial wire. A request is one chunk: PackageSize (4),
// ChunkSize (2, the data bytes of the chunk, at most 132), LastChunkFlag (1), Checksum (4, the
// CRC-16/XMODEM of the data in the low half), then the data. The device replies 0xF0 to a good
// chunk, 0x0F to one whose checksum is wrong (the host sends it again) and 0x00 to one it refuses.
// Every chunk is a whole package. The answer is the length (4), the checksum (4) and the data;
// the host replies 0xF0, or 0x0F to have it sent again (at most three sends in all); a missing
// reply is forgiven, as the next chunk may follow at once. Single-threaded.
#pragma once

#include "simulator/SimLineReader.h"
#include "simulator/SimLumoCommandServer.h"
#include "simulator/SimTransport.h"

#include <cstdint>
#include <vector>

class CSimInfoteamSerialServer
{
public:
    enum class EEnd
    {
        Stopped,
        LineClosed,
        Failed
    };

    static constexpr uint8_t kAccepted = 0xF0;
    static constexpr uint8_t kSendAgain = 0x0F;
    static constexpr uint8_t kRefused = 0x00;
    static constexpr uint32_t kHeaderSize = 11;
    static constexpr uint32_t kMaxChunkSize = 132;
    static constexpr int kMaxAnswerSends = 3;
    // How soon after a reply 0x0F the next byte tells that it began a chunk instead.
    static constexpr int kFollowMilliseconds = 20;

    explicit CSimInfoteamSerialServer(CSimLumoCommandServer& commands);

    // Serves until the stop descriptor is readable or the line ends.
    EEnd Run(CSimTransport& transport, int stopFd);

private:
    // Sends the answer until the host accepts it, at most kMaxAnswerSends times.
    CSimLineReader::EResult SendAnswer(CSimLineReader& reader, CSimTransport& transport,
                                       const std::vector<uint8_t>& data);

    CSimLumoCommandServer& m_commands;
};
