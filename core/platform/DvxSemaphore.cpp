#include "core/platform/DvxSemaphore.h"

#include "core/platform/DvxClock.h"
#include "core/platform/DvxTimeLeft.h"
#include "core/platform/FileLock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// An unlimited wait for another thread of this object is made of waits of this length.
constexpr uint32_t kWaitSliceMilliseconds = 1000;
// Encoded names longer than this are cut to kKeptNameLength and get a hash appended.
constexpr size_t kMaxNameLength = 200;
constexpr size_t kKeptNameLength = 180;

bool IsSafeCharacter(unsigned char character)
{
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
           (character >= '0' && character <= '9') || character == '_' || character == '.' || character == '-';
}

uint64_t HashName(const std::string& name)
{
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (unsigned char character : name)
    {
        hash = (hash ^ character) * 0x100000001B3ULL;
    }
    return hash;
}

CStdStr SystemErrorText(const char* what, const CStdStr& path)
{
    return CStdStr(std::string(what) + " " + path + ": " + std::strerror(errno));
}
}

CStdStr CDvxSemaphore::GetLockFileName(const CStdStr& name)
{
    std::string encoded;
    for (unsigned char character : name)
    {
        if (IsSafeCharacter(character))
        {
            encoded += static_cast<char>(character);
        }
        else
        {
            char escape[4];
            std::snprintf(escape, sizeof(escape), "%%%02X", character);
            encoded += escape;
        }
    }
    if (encoded.size() > kMaxNameLength)
    {
        size_t keep = kKeptNameLength;
        // Never cut inside an escape.
        const size_t lastEscape = encoded.rfind('%', keep - 1);
        if (lastEscape != std::string::npos && lastEscape + 3 > keep)
        {
            keep = lastEscape;
        }
        char hash[20];
        std::snprintf(hash, sizeof(hash), "~%016llX", static_cast<unsigned long long>(HashName(name)));
        encoded = encoded.substr(0, keep) + hash;
    }
    // The suffix also keeps "." and ".." from naming a folder.
    return CStdStr(encoded + ".lock");
}

CStdStr CDvxSemaphore::GetLockFolder()
{
    const char* base = std::getenv("XDG_RUNTIME_DIR");
    if (!base || !*base)
    {
        base = "/tmp";
    }
    return CStdStr(std::string(base) + "/zelto-locks-" + std::to_string(getuid()));
}

CDvxSemaphore::CDvxSemaphore(const CStdStr& name)
{
    const CStdStr folder = GetLockFolder();
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        throw CDvxResourceException(SystemErrorText("cannot create lock folder", folder));
    }
    // The folder may sit in a shared /tmp: use it only when it is our own real folder.
    struct stat folderStatus = {};
    if (lstat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode) ||
        folderStatus.st_uid != getuid())
    {
        throw CDvxResourceException(CStdStr(std::string("lock folder is not the user's own folder: ") + folder));
    }
    m_path = CStdStr(folder + "/" + GetLockFileName(name));
    if (!OpenLockFile())
    {
        throw CDvxResourceException(SystemErrorText("cannot open lock file", m_path));
    }
}

CDvxSemaphore::~CDvxSemaphore()
{
    if (m_fd < 0)
    {
        return;
    }
    // The last user removes the file; a waiter that locked the removed file notices that it
    // is no longer the one at the path and opens the path again.
    if (flock(m_fd, LOCK_EX | LOCK_NB) == 0)
    {
        if (IsLockFileCurrent())
        {
            unlink(m_path.c_str());
        }
        // Waiters wake when the file is closed: the lock must be free by then, and the kernel
        // would drop it only after reporting the close.
        flock(m_fd, LOCK_UN);
    }
    close(m_fd);
}

bool CDvxSemaphore::OpenLockFile()
{
    m_fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    return m_fd >= 0;
}

bool CDvxSemaphore::IsLockFileCurrent() const
{
    struct stat opened = {};
    struct stat atPath = {};
    return fstat(m_fd, &opened) == 0 && stat(m_path.c_str(), &atPath) == 0 && opened.st_dev == atPath.st_dev &&
           opened.st_ino == atPath.st_ino;
}

bool CDvxSemaphore::Lock(uint32_t timeout)
{
    const uint32_t startTick = CDvxClock::GetTickCount();
    std::unique_lock<std::mutex> lock(m_mutex);
    // flock does not exclude users of one open file, so the threads of this object queue here.
    const auto isFree = [this] { return m_state == EState::Free; };
    while (!isFree())
    {
        const uint32_t remaining = DvxTimeLeft(startTick, timeout);
        if (remaining == 0)
        {
            return false;
        }
        CDvxClock::WaitFor(m_released, lock, std::min(remaining, kWaitSliceMilliseconds), isFree);
    }
    m_state = EState::Acquiring;
    lock.unlock();
    const bool acquired = AcquireFileLock(startTick, timeout);
    lock.lock();
    m_state = acquired ? EState::Held : EState::Free;
    if (!acquired)
    {
        m_released.notify_one();
    }
    return acquired;
}

bool CDvxSemaphore::AcquireFileLock(uint32_t startTick, uint32_t timeout)
{
    for (;;)
    {
        if (m_fd < 0 && !OpenLockFile())
        {
            return false;
        }
        if (CFileLock::Acquire(m_fd, startTick, timeout) != CFileLock::EResult::Acquired)
        {
            return false;
        }
        if (IsLockFileCurrent())
        {
            return true;
        }
        // The file was removed by its last user: lock the one that is now at the path.
        close(m_fd);
        m_fd = -1;
    }
}

bool CDvxSemaphore::Unlock()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state != EState::Held)
    {
        return false;
    }
    CFileLock::Release(m_fd);
    m_state = EState::Free;
    m_released.notify_one();
    return true;
}
