/*
 * Builds and parses the 0x90 0x02 frames of the serial protocol and moves them over one file
 * descriptor, either a pseudo-terminal or a Unix socket. The object calls pack a request, pass it
 * through Exchange, which encodes, writes and waits for one frame, and then unpack the
 * little-endian answer. Incoming bytes gather in m_received until a whole frame decodes, and what
 * follows that frame stays there for the next read. A line must be opened or connected first; both
 * ways leave the descriptor non-blocking, so that waiting happens in poll against a deadline.
 */
#include "tests/simulator/TestSerialV2Line.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

namespace
{
// Works bit by bit from the high end, starting at 0 with polynomial 0x1021 and no final inversion.
// For the single byte 0x01 the register starts as 0x0100, reaches 0x8000 after seven shifts, and
// the eighth gives 0x1021.
uint16_t Xmodem(const std::vector<uint8_t>& bytes)
{
    uint16_t crc = 0;
    for (uint8_t byte : bytes)
    {
        crc ^= static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
        {
            crc = (crc & 0x8000) != 0 ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
        }
    }
    return crc;
}

// The steady clock keeps deadlines right when the system time is changed during a test.
int64_t NowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

// Len comes before OpCode here, although the frame sends OpCode first, and each data pair is
// swapped. OpCode 0x60 with data 01 00 10 00 is summed as 02 60 00 01 00 10. Len is one byte that
// counts 16-bit words, so the data may hold at most 510 bytes.
uint16_t ComputeTestCrc(uint8_t opCode, const std::vector<uint8_t>& evenData)
{
    std::vector<uint8_t> sequence = {static_cast<uint8_t>(evenData.size() / 2), opCode};
    for (size_t i = 0; i + 1 < evenData.size(); i += 2)
    {
        sequence.push_back(evenData[i + 1]);
        sequence.push_back(evenData[i]);
    }
    return Xmodem(sequence);
}

std::vector<uint8_t> EncodeTestFrame(uint8_t opCode, std::vector<uint8_t> data)
{
    // The padding must come before the CRC and the length are taken, since both cover the added
    // zero.
    if (data.size() % 2 != 0)
    {
        data.push_back(0);
    }
    const uint16_t crc = ComputeTestCrc(opCode, data);
    std::vector<uint8_t> payload = {opCode, static_cast<uint8_t>(data.size() / 2)};
    payload.insert(payload.end(), data.begin(), data.end());
    payload.push_back(static_cast<uint8_t>(crc));
    payload.push_back(static_cast<uint8_t>(crc >> 8));
    std::vector<uint8_t> frame = {0x90, 0x02};
    // Everything after the two start bytes is stuffed, the length and the CRC included: a 0x90
    // goes out as 90 90. The length and the CRC are those of the unstuffed bytes.
    for (uint8_t byte : payload)
    {
        frame.push_back(byte);
        if (byte == 0x90)
        {
            frame.push_back(0x90);
        }
    }
    return frame;
}

// A wrong CRC still returns true, with crcGood false, so callers must check that flag. On false,
// frame and consumed are untouched and the caller may try again with more bytes. There is no
// search for a start: the bytes must begin with 90 02.
bool DecodeTestFrame(const std::vector<uint8_t>& bytes, CTestFrame& frame, size_t& consumed)
{
    if (bytes.size() < 2 || bytes[0] != 0x90 || bytes[1] != 0x02)
    {
        return false;
    }
    std::vector<uint8_t> payload;
    size_t position = 2;
    while (position < bytes.size())
    {
        // The full size is known once Len is in: OpCode and Len, two bytes per word, two of CRC,
        // so Len 2 makes 8. Testing before taking a byte leaves the next frame's bytes alone.
        if (payload.size() >= 2 && payload.size() == 2 + 2 * static_cast<size_t>(payload[1]) + 2)
        {
            break;
        }
        if (bytes[position] == 0x90)
        {
            // A 0x90 at the very end may still be waiting for its twin, so the frame counts as
            // incomplete.
            if (position + 1 >= bytes.size() || bytes[position + 1] != 0x90)
            {
                return false;
            }
            ++position;
        }
        payload.push_back(bytes[position++]);
    }
    // The loop also ends when the input runs out, perhaps right on the last CRC byte, so the size
    // is tested again. The test for 4 goes first because payload[1] may not exist yet.
    if (payload.size() < 4 || payload.size() != 2 + 2 * static_cast<size_t>(payload[1]) + 2)
    {
        return false;
    }
    frame.opCode = payload[0];
    frame.len = payload[1];
    frame.data.assign(payload.begin() + 2, payload.end() - 2);
    frame.crc = static_cast<uint16_t>(payload[payload.size() - 2] | (payload.back() << 8));
    frame.crcGood = frame.crc == ComputeTestCrc(frame.opCode, frame.data);
    // Counts raw bytes: a payload of 8 with one stuffed 0x90 consumes 2 + 8 + 1 = 11.
    consumed = position;
    return true;
}

// Spaces are dropped before the digits are paired, so they may stand anywhere. An odd last digit
// is ignored, and a pair that std::stoul cannot parse throws.
std::vector<uint8_t> Hex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::string digits;
    for (char character : text)
    {
        if (character != ' ')
        {
            digits += character;
        }
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
    {
        bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::string ToHexText(const std::vector<uint8_t>& bytes)
{
    std::string text;
    // Room for a space, two digits and the terminating zero.
    char digits[4];
    for (uint8_t byte : bytes)
    {
        std::snprintf(digits, sizeof(digits), text.empty() ? "%02X" : " %02X", byte);
        text += digits;
    }
    return text;
}

// Count may be at most 8, since a shift by 64 bits or more is undefined. LittleEndian(0x1234, 2)
// gives 34 12.
std::vector<uint8_t> LittleEndian(uint64_t value, size_t count)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i)
    {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    return bytes;
}

// ---- CTestSerialV2Line ----

CTestSerialV2Line::~CTestSerialV2Line()
{
    Close();
}

// Can be called repeatedly, as the descriptor is reset to -1. Dropping the buffer keeps an old
// line's bytes from being decoded as answers on the next one.
void CTestSerialV2Line::Close()
{
    if (m_fd >= 0)
    {
        close(m_fd);
        m_fd = -1;
    }
    m_received.clear();
}

bool CTestSerialV2Line::OpenPty(const std::string& path)
{
    Close();
    m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios settings = {};
    if (m_fd < 0 || tcgetattr(m_fd, &settings) != 0)
    {
        return false;
    }
    // Without raw mode the terminal layer would echo bytes and translate some of them, such as
    // carriage returns, which breaks binary frames.
    cfmakeraw(&settings);
    return tcsetattr(m_fd, TCSANOW, &settings) == 0;
}

bool CTestSerialV2Line::ConnectSocket(const std::string& path, int timeoutMilliseconds)
{
    Close();
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // A path that fills the whole array is refused, as the zeroed address must keep a terminating
    // zero.
    if (path.size() >= sizeof(address.sun_path))
    {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int64_t deadline = NowMilliseconds() + timeoutMilliseconds;
    // Each try uses a fresh socket, and the deadline is checked after it, so even a time-out of 0
    // makes one attempt.
    for (;;)
    {
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd >= 0 && connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        {
            // Switched only now, so that connect itself could run as a blocking call with a plain
            // result.
            return fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK) == 0;
        }
        Close();
        if (NowMilliseconds() >= deadline)
        {
            return false;
        }
        poll(nullptr, 0, 10);
    }
}

bool CTestSerialV2Line::Write(const std::vector<uint8_t>& bytes)
{
    size_t written = 0;
    while (written < bytes.size())
    {
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
        // test process. A pseudo-terminal is no socket and answers ENOTSOCK, hence the plain write
        // below.
        const ssize_t result = send(m_fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
        if (result < 0 && errno == ENOTSOCK)
        {
            const ssize_t plain = write(m_fd, bytes.data() + written, bytes.size() - written);
            if (plain <= 0)
            {
                return false;
            }
            written += static_cast<size_t>(plain);
            continue;
        }
        if (result <= 0)
        {
            return false;
        }
        written += static_cast<size_t>(result);
    }
    return true;
}

// Bytes left over in m_received come first in the result and are taken out of the buffer, so this
// also clears old answers before a new request.
std::vector<uint8_t> CTestSerialV2Line::ReadUntilQuiet(int quietMilliseconds, int maxMilliseconds, bool* hungUp)
{
    const int64_t deadline = NowMilliseconds() + maxMilliseconds;
    std::vector<uint8_t> bytes;
    bytes.swap(m_received);
    if (hungUp != nullptr)
    {
        *hungUp = false;
    }
    for (;;)
    {
        const int64_t left = deadline - NowMilliseconds();
        if (left <= 0)
        {
            return bytes;
        }
        pollfd waitFor = {m_fd, POLLIN, 0};
        // Each arrival restarts the quiet time, but the wait is cut to what is left: with 20 ms
        // left and a quiet time of 50, it waits 20.
        if (poll(&waitFor, 1, static_cast<int>(left < quietMilliseconds ? left : quietMilliseconds)) <= 0)
        {
            return bytes;
        }
        uint8_t buffer[4096];
        const ssize_t count = read(m_fd, buffer, sizeof(buffer));
        // A closed socket reads 0, while on Linux a pseudo-terminal whose other side closed fails
        // with EIO; both count as hung up.
        if (count <= 0)
        {
            if (count < 0 && errno == EAGAIN)
            {
                continue;
            }
            if (hungUp != nullptr)
            {
                *hungUp = true;
            }
            return bytes;
        }
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
}

// minimumSize is the total in m_received, not the number of new bytes. Bytes that came before a
// failure stay buffered for a later call.
bool CTestSerialV2Line::FillUntil(size_t minimumSize, int timeoutMilliseconds)
{
    const int64_t deadline = NowMilliseconds() + timeoutMilliseconds;
    while (m_received.size() < minimumSize)
    {
        const int64_t left = deadline - NowMilliseconds();
        pollfd waitFor = {m_fd, POLLIN, 0};
        // The test of left must come first, because a negative time-out makes poll wait forever.
        if (left <= 0 || poll(&waitFor, 1, static_cast<int>(left)) <= 0)
        {
            return false;
        }
        uint8_t buffer[4096];
        const ssize_t count = read(m_fd, buffer, sizeof(buffer));
        if (count == 0 || (count < 0 && errno != EAGAIN))
        {
            return false;
        }
        if (count > 0)
        {
            m_received.insert(m_received.end(), buffer, buffer + count);
        }
    }
    return true;
}

// Decodes before it waits, so a frame already buffered is returned even with a time-out of 0.
bool CTestSerialV2Line::ReadFrame(CTestFrame& frame, int timeoutMilliseconds)
{
    const int64_t deadline = NowMilliseconds() + timeoutMilliseconds;
    for (;;)
    {
        size_t consumed = 0;
        if (DecodeTestFrame(m_received, frame, consumed))
        {
            m_received.erase(m_received.begin(), m_received.begin() + static_cast<long>(consumed));
            return true;
        }
        const int64_t left = deadline - NowMilliseconds();
        // Asks for just one byte more than is held; a read may bring more, and decoding then
        // starts over from the front.
        if (left <= 0 || !FillUntil(m_received.size() + 1, static_cast<int>(left)))
        {
            return false;
        }
    }
}

// The first frame found counts as the answer, with nothing to match it to the request, so
// leftovers must be read out beforehand. The answer is set only on success.
bool CTestSerialV2Line::Exchange(uint8_t opCode, const std::vector<uint8_t>& data, std::vector<uint8_t>& answer,
                                 int timeoutMilliseconds)
{
    CTestFrame frame;
    if (!Write(EncodeTestFrame(opCode, data)) || !ReadFrame(frame, timeoutMilliseconds) || !frame.crcGood ||
        frame.opCode != 0)
    {
        return false;
    }
    answer = frame.data;
    return true;
}

// The answer is a 4-byte error code followed by 4 data bytes. 0xFFFFFFFF reports a failed exchange
// or a wrong size and leaves data as it was; a code from the device still fills data.
uint32_t CTestSerialV2Line::ReadObject(uint16_t index, uint8_t subIndex, std::vector<uint8_t>& data)
{
    std::vector<uint8_t> answer;
    if (!Exchange(0x60, {1, static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8), subIndex}, answer) ||
        answer.size() != 8)
    {
        return 0xFFFFFFFF;
    }
    data.assign(answer.begin() + 4, answer.end());
    // The top byte is widened to unsigned before its shift, as 0x80 and above would reach the sign
    // bit of an int. Bytes 00 00 02 06 give 0x06020000.
    return answer[0] | (answer[1] << 8) | (answer[2] << 16) | (static_cast<uint32_t>(answer[3]) << 24);
}

// A failed exchange leaves data empty and value 0, so a zero means something only with code 0.
uint32_t CTestSerialV2Line::ReadUInt(uint16_t index, uint8_t subIndex, uint32_t& value)
{
    std::vector<uint8_t> data;
    const uint32_t code = ReadObject(index, subIndex, data);
    value = data.size() == 4 ? (data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24)) : 0;
    return code;
}

uint32_t CTestSerialV2Line::WriteObject(uint16_t index, uint8_t subIndex, uint32_t value)
{
    std::vector<uint8_t> request = {1, static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8), subIndex};
    const std::vector<uint8_t> data = LittleEndian(value, 4);
    request.insert(request.end(), data.begin(), data.end());
    std::vector<uint8_t> answer;
    if (!Exchange(0x68, request, answer) || answer.size() != 4)
    {
        return 0xFFFFFFFF;
    }
    return answer[0] | (answer[1] << 8) | (answer[2] << 16) | (static_cast<uint32_t>(answer[3]) << 24);
}

uint32_t CTestSerialV2Line::ReadSegmented(uint16_t index, uint8_t subIndex, std::vector<uint8_t>& data)
{
    data.clear();
    std::vector<uint8_t> answer;
    // The answer holds the code, the total size, a count at byte 8 and the first data from byte 9.
    // It may be longer than the count says, since frames carry whole words: a count of 4 needs 13
    // bytes and arrives as 14.
    if (!Exchange(0x81, {1, static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8), subIndex}, answer) ||
        answer.size() < 9 || answer.size() < 9u + answer[8])
    {
        return 0xFFFFFFFF;
    }
    const uint32_t code = answer[0] | (answer[1] << 8) | (answer[2] << 16) | (static_cast<uint32_t>(answer[3]) << 24);
    const uint32_t size = answer[4] | (answer[5] << 8) | (answer[6] << 16) | (static_cast<uint32_t>(answer[7]) << 24);
    if (code != 0)
    {
        return code;
    }
    data.assign(answer.begin() + 9, answer.begin() + 9 + answer[8]);
    // At most one segment of 255 bytes per request: the number of requests is bounded by the size.
    uint8_t toggle = 0;
    // The size is the device's claim, so the loop also stops once more than 0x100000 bytes have
    // come.
    while (data.size() < size && data.size() <= 0x100000)
    {
        // Bit 0 of byte 5 must repeat the request's toggle, which runs 0, 1, 0, so a repeated or
        // skipped segment is noticed.
        if (!Exchange(0x62, {toggle, 0}, answer) || answer.size() < 6 || answer.size() < 6u + answer[4] ||
            (answer[5] & 0x01) != toggle)
        {
            return 0xFFFFFFFF;
        }
        const uint32_t segmentCode =
            answer[0] | (answer[1] << 8) | (answer[2] << 16) | (static_cast<uint32_t>(answer[3]) << 24);
        // An empty segment without an error would bring the loop no further, so it counts as a
        // failure.
        if (segmentCode != 0 || answer[4] == 0)
        {
            return segmentCode != 0 ? segmentCode : 0xFFFFFFFF;
        }
        data.insert(data.end(), answer.begin() + 6, answer.begin() + 6 + answer[4]);
        toggle ^= 1;
    }
    // Too many bytes fail as well as too few; data then keeps what was received.
    return data.size() == size ? 0 : 0xFFFFFFFF;
}
