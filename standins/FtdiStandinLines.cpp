/*
 * Carries out the transfers of an open device in one of two ways. The socket line passes bytes to
 * and from a Unix socket and keeps received bytes in a buffer between reads. The scripted line
 * loads queues of steps from a file, uses them up as calls arrive, and appends each recorded call
 * to a file beside the script. Connect or Load must succeed before a line is used.
 */
#include "standins/FtdiStandinLines.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

// Gives 0 once the deadline has passed, because poll takes a negative time-out as a wait without
// end.
int RemainingMilliseconds(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A word may hold several bytes: "01 02FF" gives 01, 02 and FF. An odd number of digits leaves a
// pair of one character and fails.
bool ParseHexBytes(std::istringstream& words, std::deque<uint8_t>& bytes)
{
    std::string word;
    while (words >> word)
    {
        for (size_t i = 0; i < word.size(); i += 2)
        {
            char* end = nullptr;
            const std::string pair = word.substr(i, 2);
            const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
            if (pair.size() != 2 || *end != '\0')
            {
                return false;
            }
            bytes.push_back(static_cast<uint8_t>(value));
        }
    }
    return true;
}
} // namespace

void CFtdiStandinLine::Record(const std::string&)
{
}

// ---- CFtdiStandinSocketLine ----

CFtdiStandinSocketLine::~CFtdiStandinSocketLine()
{
    // Also closes the socket of a failed Connect, which leaves the descriptor in m_fd.
    if (m_fd >= 0)
    {
        close(m_fd);
    }
}

bool CFtdiStandinSocketLine::Connect(const std::string& path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The path must be shorter than the field, so that a zero from the initialisation remains as
    // its terminator.
    if (path.empty() || path.size() >= sizeof(address.sun_path))
    {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size());
    m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0 || connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        return false;
    }
    return true;
}

Ftd2xx::Status CFtdiStandinSocketLine::Write(const uint8_t* bytes, uint32_t count, uint32_t* written)
{
    *written = 0;
    while (*written < count)
    {
        // May send only a part, so the loop goes on from *written. MSG_NOSIGNAL turns a closed
        // peer into an error instead of a SIGPIPE that would end the process.
        const ssize_t sent = send(m_fd, bytes + *written, count - *written, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
        {
            continue;
        }
        if (sent <= 0)
        {
            return Ftd2xx::kIoError;
        }
        *written += static_cast<uint32_t>(sent);
    }
    return Ftd2xx::kOk;
}

Ftd2xx::Status CFtdiStandinSocketLine::Read(uint8_t* buffer, uint32_t count, uint32_t* read)
{
    *read = 0;
    // One deadline for the whole read, so bytes that trickle in do not extend the wait.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_readTimeout);
    while (*read < count)
    {
        // Queued bytes go first, without waiting. With 10 queued, a read of 4 leaves start at 4
        // and end at 10 for the next one.
        if (m_queueStart < m_queueEnd)
        {
            const size_t taken = std::min<size_t>(m_queueEnd - m_queueStart, count - *read);
            std::memcpy(buffer + *read, m_queue + m_queueStart, taken);
            m_queueStart += taken;
            *read += static_cast<uint32_t>(taken);
            continue;
        }
        pollfd waitFor = {m_fd, POLLIN, 0};
        const int ready = poll(&waitFor, 1, RemainingMilliseconds(deadline));
        if (ready < 0 && errno == EINTR)
        {
            continue;
        }
        if (ready <= 0)
        {
            return ready == 0 ? Ftd2xx::kOk : Ftd2xx::kIoError;
        }
        // Reached only with an empty queue, so overwriting the buffer from its start loses
        // nothing. MSG_DONTWAIT keeps the read from blocking past its deadline.
        const ssize_t got = recv(m_fd, m_queue, sizeof(m_queue), MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
        {
            continue;
        }
        if (got <= 0)
        {
            // The simulator has gone: the device is unplugged.
            return Ftd2xx::kIoError;
        }
        m_queueStart = 0;
        m_queueEnd = static_cast<size_t>(got);
    }
    return Ftd2xx::kOk;
}

uint32_t CFtdiStandinSocketLine::GetReceiveQueue()
{
    int waiting = 0;
    const size_t queued = m_queueEnd - m_queueStart;
    // If the socket cannot be asked, only the queued bytes count.
    return static_cast<uint32_t>(queued) +
           (ioctl(m_fd, FIONREAD, &waiting) == 0 && waiting > 0 ? static_cast<uint32_t>(waiting) : 0);
}

// ---- CFtdiStandinScriptedLine ----

bool CFtdiStandinScriptedLine::Load(const std::string& path)
{
    std::ifstream script(path);
    if (!script)
    {
        return false;
    }
    std::string line;
    while (std::getline(script, line))
    {
        std::istringstream words(line);
        std::string kind;
        std::string what;
        if (!(words >> kind))
        {
            continue;
        }
        if (kind == "read")
        {
            // Starts again behind the word "read", because the test below takes the first hex word
            // out of words. For "read 01 02", what is "01" and rest still holds both bytes. For
            // "silence" the step stays empty.
            std::istringstream rest(line.substr(line.find("read") + 4));
            std::deque<uint8_t> bytes;
            if (!(words >> what) || (what != "silence" && !ParseHexBytes(rest, bytes)))
            {
                return false;
            }
            m_reads.push_back(bytes);
        }
        else if (kind == "write" && (words >> what) && what == "fail")
        {
            m_writes.push_back(true);
        }
        else if (kind == "status" && (words >> what))
        {
            m_statuses.push_back(static_cast<uint32_t>(std::strtoul(what.c_str(), nullptr, 0)));
        }
        else
        {
            return false;
        }
    }
    // Opened after the whole script has parsed, so a bad script starts no record. Appending lets
    // repeated opens of one script add to the same record.
    m_calls.open(path + ".calls", std::ios::app);
    return static_cast<bool>(m_calls);
}

Ftd2xx::Status CFtdiStandinScriptedLine::Write(const uint8_t*, uint32_t count, uint32_t* written)
{
    // Any step left fails this write, wherever it stood among the reads: two "write fail" steps
    // fail the first two writes, and later ones succeed.
    const bool fail = !m_writes.empty();
    if (fail)
    {
        m_writes.pop_front();
    }
    *written = fail ? 0 : count;
    return fail ? Ftd2xx::kIoError : Ftd2xx::kOk;
}

Ftd2xx::Status CFtdiStandinScriptedLine::Read(uint8_t* buffer, uint32_t count, uint32_t* read)
{
    *read = 0;
    if (m_reads.empty())
    {
        return Ftd2xx::kOk;
    }
    // Silence uses up one read, which returns no bytes at once instead of waiting for the
    // time-out.
    if (m_reads.front().empty())
    {
        m_reads.pop_front();
        return Ftd2xx::kOk;
    }
    // A read takes from the steps of bytes in order, up to its count or the next silence.
    while (*read < count && !m_reads.empty() && !m_reads.front().empty())
    {
        std::deque<uint8_t>& bytes = m_reads.front();
        while (*read < count && !bytes.empty())
        {
            buffer[(*read)++] = bytes.front();
            bytes.pop_front();
        }
        // A drained step must go, or the next read would take it for silence. With steps "01 02",
        // "03" and silence, a read of 5 gets three bytes and leaves the silence for the next read.
        if (bytes.empty())
        {
            m_reads.pop_front();
        }
    }
    return Ftd2xx::kOk;
}

uint32_t CFtdiStandinScriptedLine::GetReceiveQueue()
{
    if (!m_statuses.empty())
    {
        const uint32_t reported = m_statuses.front();
        m_statuses.pop_front();
        return reported;
    }
    uint32_t waiting = 0;
    for (const std::deque<uint8_t>& step : m_reads)
    {
        // Stops at silence, as a read does, so the count matches what the next read could deliver.
        if (step.empty())
        {
            break;
        }
        waiting += static_cast<uint32_t>(step.size());
    }
    return waiting;
}

void CFtdiStandinScriptedLine::Record(const std::string& call)
{
    m_calls << call << '\n';
    // Hands each note to the system at once, so the record can be followed while the device is
    // still open.
    m_calls.flush();
}
