/*
 * Wraps a POSIX descriptor as a file object, with -1 meaning closed. Open and Attach put a
 * descriptor in place, the transfer and position methods work on it, and Close or the destructor
 * gives it back. Open and GetStatus report failure by their result, whereas the other system calls
 * go through ThrowSystemError, which maps the error number to a cause and adds the stored path.
 * Calls that a signal can interrupt are repeated or tolerated.
 */
#include "core/platform/File.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Groups system errors into the coarser causes: EROFS, for example, gives accessDenied (5), and an
// unlisted number such as EIO gives genericException (1). The exact number stays available in the
// exception.
int CauseOf(int systemError)
{
    switch (systemError)
    {
    case ENOENT:
    case ENOTDIR:
        return CFileException::fileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return CFileException::accessDenied;
    case EBADF:
        return CFileException::invalidFile;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return CFileException::diskFull;
    default:
        return CFileException::genericException;
    }
}
}

CFileException::CFileException(int cause, int systemError, CStdStr fileName)
    : m_cause(cause), m_systemError(systemError), m_fileName(std::move(fileName))
{
    // Uses m_fileName because the parameter has already been moved from.
    m_description.Format("File error %i (%s) on \"%s\"", cause, systemError != 0 ? std::strerror(systemError) : "",
                         m_fileName.c_str());
}

CFile::CFile() = default;

CFile::~CFile()
{
    if (m_descriptor >= 0)
    {
        ::close(m_descriptor);
    }
}

bool CFile::Open(const CStdStr& path, unsigned flags, int* systemError)
{
    if (m_descriptor >= 0)
    {
        ::close(m_descriptor);
        // The old file is gone even if the new open fails; m_path then still names the old one.
        m_descriptor = -1;
    }
    int openFlags = O_CLOEXEC;
    // modeRead is 0 and cannot be tested as a bit, so reading is what remains when neither write
    // flag is set. With both write flags set, read-write wins.
    if ((flags & modeReadWrite) != 0)
    {
        openFlags |= O_RDWR;
    }
    else if ((flags & modeWrite) != 0)
    {
        openFlags |= O_WRONLY;
    }
    else
    {
        openFlags |= O_RDONLY;
    }
    if ((flags & modeCreate) != 0)
    {
        openFlags |= O_CREAT | O_TRUNC;
    }
    int descriptor;
    do
    {
        descriptor = ::open(path.c_str(), openFlags, 0666);
    } while (descriptor < 0 && errno == EINTR);
    struct stat status;
    if (descriptor >= 0 && ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode))
    {
        // A folder opens for reading, but is no file.
        ::close(descriptor);
        descriptor = -1;
        // Set after the close, which may itself change errno, so that the caller is told the
        // reason is a folder.
        errno = EISDIR;
    }
    if (descriptor < 0)
    {
        if (systemError != nullptr)
        {
            *systemError = errno;
        }
        return false;
    }
    Attach(descriptor, path);
    return true;
}

// The object owns the descriptor from here on and will close it, so the caller must not.
void CFile::Attach(int descriptor, const CStdStr& path)
{
    if (m_descriptor >= 0)
    {
        ::close(m_descriptor);
    }
    m_descriptor = descriptor;
    m_path = path;
}

bool CFile::IsOpen() const
{
    return m_descriptor >= 0;
}

bool CFile::GetStatus(const CStdStr& path, CFileStatus& status)
{
    struct stat information
    {
    };
    // realpath allocates the resolved name, which must be freed on both ways out. Symbolic links
    // are followed, so the status and full name are those of the target.
    char* fullName = ::realpath(path.c_str(), nullptr);
    if (fullName == nullptr || ::stat(fullName, &information) != 0)
    {
        // The name is null when realpath failed, which free accepts.
        std::free(fullName);
        return false;
    }
    status.m_ctime = information.st_ctime;
    status.m_mtime = information.st_mtime;
    status.m_atime = information.st_atime;
    status.m_size = static_cast<uint64_t>(information.st_size);
    // The read-only bit comes from whether this process may write, not from the mode bits alone; a
    // folder it cannot write to gets 0x01 | 0x10 = 0x11.
    status.m_attribute = static_cast<uint8_t>((::access(fullName, W_OK) != 0 ? CFileStatus::readOnly : 0) |
                                              (S_ISDIR(information.st_mode) ? CFileStatus::directory : 0));
    status.m_szFullName = fullName;
    std::free(fullName);
    return true;
}

const CStdStr& CFile::GetFilePath() const
{
    return m_path;
}

void CFile::SetFilePath(const CStdStr& path)
{
    m_path = path;
}

void CFile::ThrowSystemError(int systemError) const
{
    throw CFileException(CauseOf(systemError), systemError, m_path);
}

// Repeats short reads until the request is met or the file ends: if 100 bytes are asked for and 60
// then 0 arrive, it returns 60. A result below size therefore means the end was reached.
size_t CFile::Read(void* buffer, size_t size)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < size)
    {
        const ssize_t count = ::read(m_descriptor, bytes + done, size - done);
        if (count < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            ThrowSystemError(errno);
        }
        if (count == 0)
        {
            break;
        }
        done += static_cast<size_t>(count);
    }
    return done;
}

// A failure can come after part of the data is written, so an exception does not mean that the
// file is unchanged.
void CFile::Write(const void* buffer, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < size)
    {
        const ssize_t count = ::write(m_descriptor, bytes + done, size - done);
        if (count < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            ThrowSystemError(errno);
        }
        if (count == 0)
        {
            // A write that makes no progress is raised as a full disk; otherwise the loop could
            // run forever.
            ThrowSystemError(ENOSPC);
        }
        done += static_cast<size_t>(count);
    }
}

uint64_t CFile::Seek(int64_t offset, int from)
{
    // Values other than current and end count from the beginning.
    const int whence = from == current ? SEEK_CUR : (from == end ? SEEK_END : SEEK_SET);
    const off_t position = ::lseek(m_descriptor, static_cast<off_t>(offset), whence);
    if (position < 0)
    {
        ThrowSystemError(errno);
    }
    return static_cast<uint64_t>(position);
}

void CFile::SeekToBegin()
{
    // Seek is virtual, so a derived class that overrides it is repositioned correctly here too.
    Seek(0, begin);
}

uint64_t CFile::SeekToEnd()
{
    return Seek(0, end);
}

uint64_t CFile::GetPosition() const
{
    // Moving by 0 from the current place reports the position without changing it.
    const off_t position = ::lseek(m_descriptor, 0, SEEK_CUR);
    if (position < 0)
    {
        ThrowSystemError(errno);
    }
    return static_cast<uint64_t>(position);
}

uint64_t CFile::GetLength() const
{
    struct stat status;
    // Asks the system for the size instead of seeking to the end, so the position is untouched.
    if (::fstat(m_descriptor, &status) != 0)
    {
        ThrowSystemError(errno);
    }
    return static_cast<uint64_t>(status.st_size);
}

void CFile::SetLength(uint64_t length)
{
    int result;
    do
    {
        result = ::ftruncate(m_descriptor, static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    if (result != 0)
    {
        ThrowSystemError(errno);
    }
}

void CFile::Flush()
{
    // EINVAL means the descriptor does not support syncing, as with a pipe, and is not treated as
    // an error.
    if (::fsync(m_descriptor) != 0 && errno != EINVAL)
    {
        ThrowSystemError(errno);
    }
}

void CFile::Close()
{
    if (m_descriptor < 0)
    {
        return;
    }
    const int descriptor = m_descriptor;
    // Cleared before the close, so that if this throws, the destructor does not close the number
    // again; by then it may belong to another file.
    m_descriptor = -1;
    // A close interrupted by a signal has still released the descriptor on Linux.
    if (::close(descriptor) != 0 && errno != EINTR)
    {
        ThrowSystemError(errno);
    }
}
