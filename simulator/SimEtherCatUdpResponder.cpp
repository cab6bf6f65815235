/*
 * Receives EtherCAT frames over UDP, captures them and sends each back to its sender as the
 * answer. Run waits on the socket and a stop descriptor and has AnswerOne take one datagram at a
 * time. With a slave set, the frame passes the fault plan and the slave, which may also keep it
 * from being answered; without one, only its working counters are raised. Open has to succeed
 * before Run, and SetSlave belongs before the frames it is to affect.
 */
#include "simulator/SimEtherCatUdpResponder.h"

#include "core/platform/DvxClock.h"
#include "simulator/SimText.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
constexpr size_t kFrameHeaderSize = 2;
constexpr size_t kDatagramHeaderSize = 10;
constexpr size_t kWorkingCounterSize = 2;
constexpr uint16_t kDatagramLengthMask = 0x7FF;
constexpr uint16_t kMoreDatagrams = 0x8000;
}

CSimEtherCatUdpResponder::~CSimEtherCatUdpResponder()
{
    if (m_socket >= 0)
    {
        close(m_socket);
    }
}

// On failure after the socket was created, it stays in m_socket and the destructor closes it. An
// empty capture path means no capture file is opened.
bool CSimEtherCatUdpResponder::Open(const CStdStr& address, const CStdStr& capturePath, CStdStr& error)
{
    in_addr parsed = {};
    if (inet_pton(AF_INET, address.c_str(), &parsed) != 1)
    {
        error = CStdStr("not an IPv4 address: " + MakeSimPrintable(address));
        return false;
    }
    // Non-blocking, because poll can report a datagram that recvfrom then does not deliver; a
    // blocking call would hang there and miss the stop.
    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(kPort);
    local.sin_addr = parsed;
    if (m_socket < 0 || bind(m_socket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0)
    {
        error = CStdStr("cannot bind " + MakeSimPrintable(address) + ":34980: " + std::strerror(errno));
        return false;
    }
    m_address = parsed.s_addr;
    return capturePath.empty() || m_capture.Open(capturePath, error);
}

// Returns true only for a stop, and false when poll or the socket fails. An interrupted poll is
// simply repeated.
bool CSimEtherCatUdpResponder::Run(int stopFd)
{
    while (true)
    {
        pollfd waitFor[2] = {{m_socket, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(waitFor, 2, -1) < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return false;
        }
        // Any event on the stop descriptor counts, a hang-up included, and it is looked at before
        // the socket.
        if (waitFor[1].revents != 0)
        {
            // What arrived before the stop is still taken (and captured).
            pollfd pending = {m_socket, POLLIN, 0};
            while (poll(&pending, 1, 0) > 0 && (pending.revents & POLLIN) != 0 && AnswerOne())
            {
            }
            return true;
        }
        if ((waitFor[0].revents & (POLLERR | POLLNVAL)) != 0 || !AnswerOne())
        {
            return false;
        }
    }
}

// True means that Run may go on, not that an answer was sent: an empty queue, an interruption or a
// refused earlier answer is no reason to end.
bool CSimEtherCatUdpResponder::AnswerOne()
{
    std::vector<uint8_t> frame(kMaxDatagram);
    sockaddr_in sender = {};
    socklen_t senderLength = sizeof(sender);
    const ssize_t length = recvfrom(m_socket, frame.data(), frame.size(), MSG_TRUNC,
                                    reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (length < 0)
    {
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED;
    }
    // With MSG_TRUNC, recvfrom returns the datagram's real length even if the buffer was too
    // small, so an oversized one is recognised here and dropped before the capture.
    if (static_cast<size_t>(length) > frame.size() || sender.sin_family != AF_INET)
    {
        return true;
    }
    frame.resize(static_cast<size_t>(length));
    m_capture.WriteDatagram(sender.sin_addr.s_addr, sender.sin_port, m_address, htons(kPort), frame,
                            CDvxClock::NowMicroseconds());
    if (m_slave == nullptr)
    {
        IncrementWorkingCounters(frame);
    }
    else if (!AnswerWithSlave(frame))
    {
        return true;
    }
    sockaddr_in answerTo = sender;
    // The answer goes to the EtherCAT port of the sending host, whatever port the frame came from.
    answerTo.sin_port = htons(kPort);
    // A host whose receive socket is not there yet loses the answer, as on a real line.
    sendto(m_socket, frame.data(), frame.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&answerTo),
           sizeof(answerTo));
    return true;
}

// The pointers are kept, so both objects must outlive their use here. With a slave set, faults
// must not be null, as each frame looks it up; a null slave selects the plain counting.
void CSimEtherCatUdpResponder::SetSlave(CSimEtherCatSlave* slave, const CSimFaultPlan* faults)
{
    m_slave = slave;
    m_faults = faults;
}

bool CSimEtherCatUdpResponder::AnswerWithSlave(std::vector<uint8_t>& frame)
{
    // Counted up before the lookup, so the first frame handled with a slave is number 1.
    ++m_frameNumber;
    bool process = true;
    bool answer = true;
    for (const CSimFault& fault : m_faults->GetFaults(m_frameNumber))
    {
        if (fault.m_kind == ESimFaultKind::LateAnswer)
        {
            // The wait holds up the whole responder; frames that arrive meanwhile queue in the
            // socket. This fault needs an argument.
            CDvxClock::Sleep(*fault.m_argument);
        }
        process = process && fault.m_kind != ESimFaultKind::NoWorkingCounter;
        // Once set, m_silent stays set: this frame and those after it reach neither the slave nor
        // the sender.
        m_silent = m_silent || fault.m_kind == ESimFaultKind::SilentFromFrame;
        // A dropped frame is lost on its way back: the slave has acted on it.
        answer = answer && fault.m_kind != ESimFaultKind::DropAnswer;
    }
    if (m_silent)
    {
        return false;
    }
    // The frame header: the length of the datagrams (11 bits) and type 1, EtherCAT commands.
    constexpr uint16_t kTypeCommands = 0x1000;
    const uint16_t header = frame.size() >= kFrameHeaderSize ? static_cast<uint16_t>(frame[0] | frame[1] << 8) : 0;
    // The stated length must match exactly: one datagram with 4 data bytes takes 10 + 4 + 2 = 16
    // bytes, so the header is 0x1010 and the frame 18 bytes long. A frame under 2 bytes has header
    // 0 and fails the type test before the subtraction could wrap. A frame that does not match
    // goes back unchanged.
    if (process && (header & 0xF000) == kTypeCommands && (header & kDatagramLengthMask) == frame.size() - kFrameHeaderSize)
    {
        std::vector<uint8_t> datagrams(frame.begin() + kFrameHeaderSize, frame.end());
        m_slave->ProcessDatagrams(datagrams);
        std::copy(datagrams.begin(), datagrams.end(), frame.begin() + kFrameHeaderSize);
    }
    return answer;
}

// Adds 1 to each complete datagram whatever its command or address. With 4 data bytes in the first
// datagram at position 2, the counter is at 16 and the next datagram at 18. A datagram cut off by
// the frame's end stops the walk.
void CSimEtherCatUdpResponder::IncrementWorkingCounters(std::vector<uint8_t>& frame)
{
    size_t position = kFrameHeaderSize;
    bool more = true;
    while (more && position + kDatagramHeaderSize + kWorkingCounterSize <= frame.size())
    {
        const auto lengthField = static_cast<uint16_t>(frame[position + 6] | frame[position + 7] << 8);
        const size_t dataLength = lengthField & kDatagramLengthMask;
        const size_t counter = position + kDatagramHeaderSize + dataLength;
        if (counter + kWorkingCounterSize > frame.size())
        {
            return;
        }
        // The cast keeps 16 bits, so a counter of 0xFFFF becomes 0.
        const auto value = static_cast<uint16_t>((frame[counter] | frame[counter + 1] << 8) + 1);
        frame[counter] = static_cast<uint8_t>(value & 0xFF);
        frame[counter + 1] = static_cast<uint8_t>(value >> 8);
        more = (lengthField & kMoreDatagrams) != 0;
        position = counter + kWorkingCounterSize;
    }
}
