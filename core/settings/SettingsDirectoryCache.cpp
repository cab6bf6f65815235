#include "core/settings/SettingsDirectoryCache.h"

#include <cerrno>

#include <linux/magic.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace
{
// Every change of a directory's entries and of the files in it, and the directory's own end.
constexpr uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                    IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                    IN_DONT_FOLLOW;
// The events after which a watch names no longer the directory it was set on.
constexpr uint32_t kEndEvents = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

// The file systems whose changes the kernel reports to a watch whoever makes them.
bool IsLocalFileSystem(const std::string& directory)
{
    struct statfs status = {};
    if (::statfs(directory.c_str(), &status) != 0)
    {
        return false;
    }
    switch (static_cast<unsigned long>(status.f_type))
    {
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// Whether the path names the directory or a path below it.
bool IsInTree(const std::string& path, const std::string& directory)
{
    return path.compare(0, directory.size(), directory) == 0 &&
           (path.size() == directory.size() || path[directory.size()] == '/');
}

bool IsValuesFileName(const std::string& name)
{
    // The values file and the file it is written beside before it replaces it.
    return name.compare(0, 7, ".values") == 0;
}

// How many batches live on the thread.
thread_local int t_batchDepth = 0;
}

CSettingsDirectoryCache::CBatch::CBatch()
{
    Get().Refresh();
    ++t_batchDepth;
}

CSettingsDirectoryCache::CBatch::~CBatch()
{
    --t_batchDepth;
}

CSettingsDirectoryCache& CSettingsDirectoryCache::Get()
{
    // Never destroyed: the store may be used while other static objects go at the exit.
    static CSettingsDirectoryCache* cache = new CSettingsDirectoryCache();
    return *cache;
}

CSettingsDirectoryCache::CSettingsDirectoryCache()
{
    ::pthread_atfork([] { Get().m_mutex.lock(); }, [] { Get().m_mutex.unlock(); }, &CSettingsDirectoryCache::ResetInChild);
}

void CSettingsDirectoryCache::ResetInChild()
{
    // The child shares the parent's inotify instance: reading from it would take the parent's
    // reports. It lets go of it and starts afresh.
    CSettingsDirectoryCache& cache = Get();
    if (cache.m_notifier >= 0)
    {
        ::close(cache.m_notifier);
        cache.m_notifier = -1;
    }
    cache.m_directories.clear();
    cache.m_pathsByWatch.clear();
    cache.m_mutex.unlock();
}

void CSettingsDirectoryCache::Refresh(bool always)
{
    if (t_batchDepth > 0 && !always)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    TakeChangesLocked();
}

void CSettingsDirectoryCache::Forget(const std::string& directory)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (SDirectory* kept = FindLocked(directory))
    {
        ++kept->stamp;
        kept->children.reset();
        kept->valuesKept = false;
    }
}

void CSettingsDirectoryCache::Drop(const std::string& directory)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    DropTreeLocked(directory);
}

bool CSettingsDirectoryCache::TakeChangesLocked()
{
    if (m_notifier < 0)
    {
        return false;
    }
    alignas(inotify_event) char buffer[4096];
    for (;;)
    {
        const ssize_t count = ::read(m_notifier, buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count <= 0)
        {
            // Nothing more waits (EAGAIN); any other failure leaves nothing that can be trusted.
            if (count < 0 && errno != EAGAIN)
            {
                ResetLocked();
                return false;
            }
            return true;
        }
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= count;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if ((event->mask & IN_Q_OVERFLOW) != 0)
            {
                // Reports were lost: nothing kept can be trusted.
                for (auto& [path, directory] : m_directories)
                {
                    ++directory.stamp;
                    directory.children.reset();
                    directory.valuesKept = false;
                }
            }
            else
            {
                ForgetLocked(event->wd, event->mask, event->len > 0 ? std::string(event->name) : std::string());
            }
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

void CSettingsDirectoryCache::ForgetLocked(int watch, uint32_t mask, const std::string& name)
{
    std::vector<std::string> paths;
    const auto [first, last] = m_pathsByWatch.equal_range(watch);
    for (auto entry = first; entry != last; ++entry)
    {
        paths.push_back(entry->second);
    }
    for (const std::string& path : paths)
    {
        if ((mask & kEndEvents) != 0)
        {
            DropTreeLocked(path);
            continue;
        }
        SDirectory* directory = FindLocked(path);
        if (directory == nullptr)
        {
            continue;
        }
        ++directory->stamp;
        // A file of the store's own ("." names) other than the values file changes neither.
        if (name.empty() || IsValuesFileName(name))
        {
            directory->valuesKept = false;
        }
        if (name.empty() || name[0] != '.')
        {
            directory->children.reset();
        }
    }
}

void CSettingsDirectoryCache::DropTreeLocked(const std::string& directory)
{
    for (auto entry = m_directories.lower_bound(directory);
         entry != m_directories.end() && entry->first.compare(0, directory.size(), directory) == 0;)
    {
        if (!IsInTree(entry->first, directory))
        {
            ++entry;
            continue;
        }
        const int watch = entry->second.watch;
        const auto [first, last] = m_pathsByWatch.equal_range(watch);
        for (auto path = first; path != last; ++path)
        {
            if (path->second == entry->first)
            {
                m_pathsByWatch.erase(path);
                break;
            }
        }
        if (m_pathsByWatch.count(watch) == 0)
        {
            // Already gone when the directory went; then this answers an error that does not matter.
            ::inotify_rm_watch(m_notifier, watch);
        }
        entry = m_directories.erase(entry);
    }
}

void CSettingsDirectoryCache::ResetLocked()
{
    if (m_notifier >= 0)
    {
        ::close(m_notifier);
        m_notifier = -1;
    }
    m_directories.clear();
    m_pathsByWatch.clear();
}

CSettingsDirectoryCache::SDirectory* CSettingsDirectoryCache::FindLocked(const std::string& directory)
{
    const auto found = m_directories.find(directory);
    return found == m_directories.end() ? nullptr : &found->second;
}

CSettingsDirectoryCache::SDirectory* CSettingsDirectoryCache::WatchLocked(const std::string& directory)
{
    if (SDirectory* known = FindLocked(directory))
    {
        return known;
    }
    if (m_failed)
    {
        return nullptr;
    }
    if (m_directories.size() >= kMaxDirectories)
    {
        ResetLocked();
    }
    if (m_notifier < 0)
    {
        m_notifier = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_notifier < 0)
        {
            // The user's inotify instances may all be taken: the store then reads its files.
            m_failed = true;
            return nullptr;
        }
    }
    if (!IsLocalFileSystem(directory))
    {
        return nullptr;
    }
    const int watch = ::inotify_add_watch(m_notifier, directory.c_str(), kWatchedEvents);
    if (watch < 0)
    {
        return nullptr;
    }
    SDirectory& added = m_directories[directory];
    added.watch = watch;
    m_pathsByWatch.emplace(watch, directory);
    return &added;
}

bool CSettingsDirectoryCache::IsDirectory(const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (FindLocked(path) != nullptr)
        {
            return true;
        }
    }
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    WatchLocked(path);
    return true;
}

CSettingsDirectoryCache::ChildKeys CSettingsDirectoryCache::FindChildKeys(const std::string& directory)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const SDirectory* kept = FindLocked(directory);
    return kept == nullptr ? nullptr : kept->children;
}

bool CSettingsDirectoryCache::FindValues(const std::string& directory, SValues& values)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const SDirectory* kept = FindLocked(directory);
    if (kept == nullptr || !kept->valuesKept)
    {
        return false;
    }
    values = kept->values;
    return true;
}

uint64_t CSettingsDirectoryCache::BeginRead(const std::string& directory)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const SDirectory* watched = WatchLocked(directory);
    return watched == nullptr ? 0 : watched->stamp;
}

void CSettingsDirectoryCache::KeepChildKeys(const std::string& directory, uint64_t stamp, ChildKeys children)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SDirectory* kept = FindLocked(directory);
    if (stamp != 0 && kept != nullptr && kept->stamp == stamp)
    {
        kept->children = std::move(children);
    }
}

void CSettingsDirectoryCache::KeepValues(const std::string& directory, uint64_t stamp, const SValues& values)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SDirectory* kept = FindLocked(directory);
    if (stamp != 0 && kept != nullptr && kept->stamp == stamp)
    {
        kept->values = values;
        kept->valuesKept = true;
    }
}
