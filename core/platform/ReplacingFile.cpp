/*
 * Writes new content to a temporary file and renames it over the target only on Commit. Open first
 * discards an unfinished attempt, then records the temporary path, which marks that a file waits
 * for Commit or Discard. Once that path is cleared, Close and the destructor have nothing left to
 * remove.
 */
#include "core/platform/ReplacingFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Names tried before the folder counts as refusing new files.
constexpr int kTemporaryNameAttempts = 100;

// The path to write: the file a symbolic link leads to, else the path itself.
CStdStr ResolveTarget(const CStdStr& path)
{
    // A link that cannot be resolved falls through to the path itself, so the rename then replaces
    // the link.
    struct stat status;
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
    {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr)
        {
            return resolved;
        }
    }
    return path;
}

// The prefix keeps its slash: "dir/a.txt" gives "dir/", and a bare "a.txt" gives an empty prefix,
// meaning the current folder.
CStdStr FolderPrefixOf(const CStdStr& path)
{
    const size_t slash = path.rfind('/');
    return slash == CStdStr::npos ? CStdStr() : CStdStr(path.substr(0, slash + 1));
}

CStdStr NameOf(const CStdStr& path)
{
    const size_t slash = path.rfind('/');
    return slash == CStdStr::npos ? path : CStdStr(path.substr(slash + 1));
}
}

CReplacingFile::CReplacingFile() = default;

CReplacingFile::~CReplacingFile()
{
    Discard();
}

bool CReplacingFile::Open(const CStdStr& path, unsigned, int* systemError)
{
    Discard();
    m_targetPath = ResolveTarget(path);
    struct stat targetStatus;
    const bool targetExists = ::stat(m_targetPath.c_str(), &targetStatus) == 0;
    // A target that may not be written to is not replaced either.
    if (targetExists && ::access(m_targetPath.c_str(), W_OK) != 0)
    {
        if (systemError != nullptr)
        {
            *systemError = errno;
        }
        return false;
    }
    std::random_device seed;
    std::mt19937 random(seed());
    int error = EEXIST;
    // Only a name already taken is worth another try; any other error ends the loop.
    for (int attempt = 0; attempt < kTemporaryNameAttempts && error == EEXIST; ++attempt)
    {
        CStdStr candidate;
        // The temporary name stays in the target's folder, since rename cannot cross file systems.
        candidate.Format("%s.%s.%08x.tmp", FolderPrefixOf(m_targetPath).c_str(), NameOf(m_targetPath).c_str(),
                         static_cast<unsigned>(random()));
        // O_EXCL refuses an existing name, so no other file is opened, or later removed, as the
        // temporary one.
        const int descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0)
        {
            error = errno;
            continue;
        }
        if (targetExists)
        {
            // The replaced file's permissions carry over; a failure leaves the new file's own.
            static_cast<void>(::fchmod(descriptor, targetStatus.st_mode & 07777));
        }
        Attach(descriptor, path);
        m_temporaryPath = candidate;
        return true;
    }
    if (systemError != nullptr)
    {
        *systemError = error;
    }
    return false;
}

void CReplacingFile::Commit()
{
    if (m_temporaryPath.empty())
    {
        ThrowSystemError(EBADF);
    }
    try
    {
        Flush();
        CFile::Close();
        if (::rename(m_temporaryPath.c_str(), m_targetPath.c_str()) != 0)
        {
            ThrowSystemError(errno);
        }
    }
    catch (...)
    {
        // After a failed rename the file is already closed, so only the unlink is left to do.
        Discard();
        throw;
    }
    m_temporaryPath.clear();
}

void CReplacingFile::Discard()
{
    if (IsOpen())
    {
        try
        {
            // The base version is named because the virtual Close would call Discard again.
            CFile::Close();
        }
        catch (const CFileException&)
        {
            // The content is given up anyway.
        }
    }
    if (!m_temporaryPath.empty())
    {
        ::unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
    }
}

void CReplacingFile::Close()
{
    Discard();
}
