// CSettingsDirectoryCache: what the settings store last read of its key directories (which
// subkeys a key has, and its values), kept for the process while the directory stays as it was.
// Every directory it keeps is watched with inotify, which reports a change of the directory's
// entries or files before the call that made it returns, in any process. Each operation of the
// store first takes the changes reported since the last one and forgets what they touched, so it
// answers as a read of the files at that moment would. Only directories of local file systems are
// kept (a change made from another machine is not reported); where no watch can be set, the store
// reads its files every time. A child process of a fork starts with an empty cache of its own.
#pragma once

#include "core/settings/SettingsKey.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CSettingsDirectoryCache
{
public:
    // A subkey directory: the key name and the file name it is stored under.
    struct SChildKey
    {
        std::string name;
        std::string fileName;
    };

    // What a directory's values file held: none (the key has no values yet) or its values.
    struct SValues
    {
        bool missing = false;
        std::vector<CSettingsKey::SValue> values;
    };

    // While one lives, the store's operations on its thread take the changes of other processes
    // only once, when it is made, not at each operation: a caller that runs many of them under a
    // system-wide lock of its own (the USB device cache) makes one after it takes that lock. The
    // changes of this process are seen at once all the same, and the store's own write lock
    // still takes every change before a write.
    class CBatch
    {
    public:
        CBatch();
        ~CBatch();
        CBatch(const CBatch&) = delete;
        CBatch& operator=(const CBatch&) = delete;
    };

    // The cache of the process.
    static CSettingsDirectoryCache& Get();

    // Takes the changes reported since the last call and forgets what they touched. The store
    // calls it at the start of each of its operations (unless a batch lives on the thread) and,
    // with always set, after it takes its write lock; what is kept answers as of that moment.
    void Refresh(bool always = false);
    // The store changed the directory's values or subkeys itself: what is kept of it goes now,
    // before the report comes.
    void Forget(const std::string& directory);
    // The store removed the directory.
    void Drop(const std::string& directory);

    // Whether the path is a real directory (not a link): from the watch when the directory is
    // kept, else from the file system (and then it is watched from now on).
    bool IsDirectory(const std::string& path);

    using ChildKeys = std::shared_ptr<const std::vector<SChildKey>>;

    // A directory's subkeys or values as kept; none or false when they are not kept.
    ChildKeys FindChildKeys(const std::string& directory);
    bool FindValues(const std::string& directory, SValues& values);

    // Before a directory is read: a stamp for the Keep call after the read, 0 when the directory
    // cannot be kept. A change after this call makes the Keep call keep nothing.
    uint64_t BeginRead(const std::string& directory);
    void KeepChildKeys(const std::string& directory, uint64_t stamp, ChildKeys children);
    void KeepValues(const std::string& directory, uint64_t stamp, const SValues& values);

    CSettingsDirectoryCache(const CSettingsDirectoryCache&) = delete;
    CSettingsDirectoryCache& operator=(const CSettingsDirectoryCache&) = delete;

private:
    // The most directories kept at a time; beyond it the cache starts afresh.
    static constexpr size_t kMaxDirectories = 1024;

    struct SDirectory
    {
        int watch = -1;
        // Counts the changes seen, so that a read that a change overtook is not kept.
        uint64_t stamp = 1;
        ChildKeys children;
        bool valuesKept = false;
        SValues values;
    };

    CSettingsDirectoryCache();

    // Takes the reported changes; false when nothing is watched.
    bool TakeChangesLocked();
    void ForgetLocked(int watch, uint32_t mask, const std::string& name);
    // Drops the directory and everything kept below it.
    void DropTreeLocked(const std::string& directory);
    void ResetLocked();
    SDirectory* WatchLocked(const std::string& directory);
    SDirectory* FindLocked(const std::string& directory);
    static void ResetInChild();

    std::mutex m_mutex;
    int m_notifier = -1;
    bool m_failed = false;
    std::map<std::string, SDirectory> m_directories;
    // Directories by watch; one inode reached by two paths has one watch.
    std::multimap<int, std::string> m_pathsByWatch;
};
