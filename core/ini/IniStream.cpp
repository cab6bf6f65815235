/*
 * Two stores stand behind one stream interface: a byte vector with its own position, and a POSIX
 * descriptor whose position the kernel keeps. Reads and writes start at that position and advance
 * it, while changing the length leaves it where it was. A caller that replaces the content
 * therefore has to seek to the start as well as cut the length, or the next write leaves a gap of
 * zero bytes.
 */
#include "core/ini/IniStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CIniMemoryStream::CIniMemoryStream(const std::string& bytes) : m_bytes(bytes.begin(), bytes.end())
{
}

uint32_t CIniMemoryStream::Read(void* buffer, uint32_t count)
{
    if (buffer == nullptr || m_position >= m_bytes.size())
    {
        return 0;
    }
    // The minimum is taken in 64 bits and never exceeds count, so the cast loses nothing: with 10
    // bytes, position 8 and count 5, 2 bytes are read.
    const uint32_t available =
        static_cast<uint32_t>(std::min<uint64_t>(count, m_bytes.size() - m_position));
    std::memcpy(buffer, m_bytes.data() + m_position, available);
    m_position += available;
    return available;
}

bool CIniMemoryStream::Write(const void* data, uint32_t count)
{
    if (data == nullptr && count > 0)
    {
        return false;
    }
    // The position may lie past the end after a seek or a cut; resize fills the gap with zeros,
    // even when count is 0.
    if (m_position + count > m_bytes.size())
    {
        m_bytes.resize(m_position + count);
    }
    if (count > 0)
    {
        std::memcpy(m_bytes.data() + m_position, data, count);
    }
    m_position += count;
    return true;
}

bool CIniMemoryStream::Seek(int64_t offset, ESeekOrigin origin)
{
    // The base is never negative, so negating it cannot overflow. From position 10, an offset of
    // -10 reaches 0 and -11 is refused.
    const int64_t base = origin == ESeekOrigin::Begin ? 0 : static_cast<int64_t>(m_position);
    if (offset < -base)
    {
        return false;
    }
    m_position = static_cast<uint64_t>(base + offset);
    return true;
}

uint64_t CIniMemoryStream::GetPosition() const
{
    return m_position;
}

uint64_t CIniMemoryStream::GetLength() const
{
    return m_bytes.size();
}

bool CIniMemoryStream::SetLength(uint64_t length)
{
    m_bytes.resize(length);
    return true;
}

std::string CIniMemoryStream::GetBytes() const
{
    return std::string(m_bytes.begin(), m_bytes.end());
}

CIniFileStream::~CIniFileStream()
{
    Close();
}

bool CIniFileStream::Open(CStdStr path, bool forWriting)
{
    Close();
    // Without O_TRUNC an existing file keeps its content, so old bytes beyond the new text remain
    // until SetLength cuts them.
    const int flags = forWriting ? (O_RDWR | O_CREAT) : O_RDONLY;
    m_descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    return m_descriptor >= 0;
}

void CIniFileStream::Close()
{
    if (m_descriptor >= 0)
    {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

bool CIniFileStream::IsOpen() const
{
    return m_descriptor >= 0;
}

uint32_t CIniFileStream::Read(void* buffer, uint32_t count)
{
    if (m_descriptor < 0 || buffer == nullptr)
    {
        return 0;
    }
    for (;;)
    {
        const ssize_t result = ::read(m_descriptor, buffer, count);
        if (result >= 0)
        {
            return static_cast<uint32_t>(result);
        }
        // Only a read interrupted by a signal is repeated; any other error answers 0, just like
        // the end of the file.
        if (errno != EINTR)
        {
            return 0;
        }
    }
}

bool CIniFileStream::Write(const void* data, uint32_t count)
{
    if (m_descriptor < 0 || (data == nullptr && count > 0))
    {
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    // The kernel may take fewer bytes than asked, so the loop goes on with the rest. After a
    // failure, the bytes already taken stay written.
    while (count > 0)
    {
        const ssize_t result = ::write(m_descriptor, bytes, count);
        if (result < 0 && errno == EINTR)
        {
            continue;
        }
        if (result <= 0)
        {
            return false;
        }
        bytes += result;
        count -= static_cast<uint32_t>(result);
    }
    return true;
}

bool CIniFileStream::Seek(int64_t offset, ESeekOrigin origin)
{
    return m_descriptor >= 0 &&
           ::lseek(m_descriptor, static_cast<off_t>(offset), origin == ESeekOrigin::Begin ? SEEK_SET : SEEK_CUR) >= 0;
}

uint64_t CIniFileStream::GetPosition() const
{
    if (m_descriptor < 0)
    {
        return 0;
    }
    // Moving by 0 from the current place reports the position without changing it.
    const off_t position = ::lseek(m_descriptor, 0, SEEK_CUR);
    return position < 0 ? 0 : static_cast<uint64_t>(position);
}

uint64_t CIniFileStream::GetLength() const
{
    struct stat status
    {
    };
    if (m_descriptor < 0 || ::fstat(m_descriptor, &status) != 0)
    {
        return 0;
    }
    return static_cast<uint64_t>(status.st_size);
}

bool CIniFileStream::SetLength(uint64_t length)
{
    return m_descriptor >= 0 && ::ftruncate(m_descriptor, static_cast<off_t>(length)) == 0;
}
