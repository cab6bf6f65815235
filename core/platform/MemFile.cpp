/*
 * Keeps a file's bytes in one vector that may be larger than the file: m_length marks where the
 * content ends and m_position where the next Read or Write begins. Write and SetLength go through
 * Reserve first, which grows the buffer and never shrinks it. Bytes between m_length and the
 * buffer's end stay zero, which gaps and later growth rely on.
 */
#include "core/platform/MemFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

CMemFile::CMemFile(size_t growBytes) : m_growBytes(std::max<size_t>(growBytes, 1))
{
}

bool CMemFile::Open(const CStdStr&, unsigned, int* systemError)
{
    if (systemError != nullptr)
    {
        *systemError = EINVAL;
    }
    return false;
}

bool CMemFile::IsOpen() const
{
    return true;
}

size_t CMemFile::Read(void* buffer, size_t size)
{
    // Seek may leave the position past the end; without this check the subtraction below would
    // wrap.
    if (m_position >= m_length)
    {
        return 0;
    }
    const size_t count = static_cast<size_t>(std::min<uint64_t>(size, m_length - m_position));
    std::memcpy(buffer, m_buffer.data() + m_position, count);
    m_position += count;
    return count;
}

void CMemFile::Reserve(uint64_t length)
{
    if (length <= m_buffer.size())
    {
        return;
    }
    // Rounds up to whole steps: length 1025 with steps of 1024 gives 2048 / 1024 = 2 steps, so
    // 2048 bytes.
    const uint64_t steps = (length + m_growBytes - 1) / m_growBytes;
    if (steps > SIZE_MAX / m_growBytes)
    {
        ThrowSystemError(ENOMEM);
    }
    try
    {
        m_buffer.resize(static_cast<size_t>(steps * m_growBytes));
    }
    catch (const std::bad_alloc&)
    {
        ThrowSystemError(ENOMEM);
    }
    catch (const std::length_error&)
    {
        ThrowSystemError(ENOMEM);
    }
}

void CMemFile::Write(const void* buffer, size_t size)
{
    if (size == 0)
    {
        return;
    }
    if (size > UINT64_MAX - m_position)
    {
        ThrowSystemError(ENOMEM);
    }
    const uint64_t endPosition = m_position + size;
    Reserve(endPosition);
    // A write past the end leaves the gap zero, as the buffer is zero-filled when it grows or is cut.
    std::memcpy(m_buffer.data() + m_position, buffer, size);
    m_position = endPosition;
    // Overwriting bytes in the middle must not shorten the file.
    m_length = std::max(m_length, endPosition);
}

uint64_t CMemFile::Seek(int64_t offset, int from)
{
    const int64_t base = from == current ? static_cast<int64_t>(m_position)
                                         : (from == end ? static_cast<int64_t>(m_length) : 0);
    // A target before the start or beyond INT64_MAX is refused before m_position changes.
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > INT64_MAX - base))
    {
        ThrowSystemError(EINVAL);
    }
    m_position = static_cast<uint64_t>(base + offset);
    return m_position;
}

uint64_t CMemFile::GetPosition() const
{
    return m_position;
}

uint64_t CMemFile::GetLength() const
{
    return m_length;
}

void CMemFile::SetLength(uint64_t length)
{
    Reserve(length);
    if (length < m_length)
    {
        std::fill(m_buffer.begin() + static_cast<ptrdiff_t>(length), m_buffer.begin() + static_cast<ptrdiff_t>(m_length), 0);
    }
    m_length = length;
}

void CMemFile::Flush()
{
}

void CMemFile::Close()
{
}

const uint8_t* CMemFile::GetData() const
{
    return m_buffer.data();
}

size_t CMemFile::GetBufferSize() const
{
    return m_buffer.size();
}
