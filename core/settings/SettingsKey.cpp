/*
 * Maps keys to directories and keeps the values of a key in one binary file inside its directory.
 * Opening a key resolves the path name by name; the resulting object holds only the store's root
 * and the key's directory, so later calls go back to the directory cache or the disk. Reading
 * calls refresh the shared cache first, and a miss there reads the disk and hands the result to
 * the cache. Changes to values and subkeys take the store's lock, read the current state under it,
 * write, and then tell the cache which directory changed.
 */
#include "core/settings/SettingsKey.h"

#include "core/platform/DvxClock.h"
#include "core/platform/FileLock.h"
#include "core/settings/SettingsDirectoryCache.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Names inside a key directory that start with "." belong to the store; key names are encoded so
// that they never start with one.
constexpr char kValuesFileName[] = ".values";
// One fixed name is enough because the store's lock admits a single writer at a time; a leftover
// from an interrupted write is truncated by the next one.
constexpr char kTemporaryFileName[] = ".values.tmp";
// Opened in the store's root, not in the directory of a key, so one lock covers both hives.
constexpr char kLockFileName[] = ".lock";

// The value file: the magic, then one record per value: name length, name, type, data length,
// data; every number a 32-bit little-endian word.
constexpr char kMagic[4] = {'Z', 'R', 'V', '1'};
// A value file larger than this is not read (the store holds small settings only).
constexpr size_t kMaxValueFileSize = 64u * 1024u * 1024u;
// The longest a change waits for another writer to finish.
constexpr uint32_t kLockTimeoutMilliseconds = 10000;

using SStoredValue = CSettingsKey::SValue;
using SChildKey = CSettingsDirectoryCache::SChildKey;

// Lookups go through this one cache, so code that changes a directory must call Forget or Drop for
// it afterwards.
CSettingsDirectoryCache& DirectoryCache()
{
    return CSettingsDirectoryCache::Get();
}

// Holds the store's lock file locked exclusively for the lifetime of the object.
class CStoreWriteLock
{
public:
    // Construction can fail quietly, when the file cannot be opened or the wait times out, so
    // callers must test IsHeld() before they change anything.
    explicit CStoreWriteLock(const std::string& root)
    {
        // The root directory must exist already, since O_CREAT makes the file but not the
        // directories above it.
        m_descriptor = ::open((root + "/" + kLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_descriptor < 0)
        {
            return;
        }
        m_held = CFileLock::Acquire(m_descriptor, CDvxClock::GetTickCount(), kLockTimeoutMilliseconds) ==
                 CFileLock::EResult::Acquired;
        // What the writer before changed is taken into account: the looks that follow see it.
        DirectoryCache().Refresh(true);
    }

    // Runs at the end of the caller's scope, so the lock spans the whole sequence of reading,
    // changing and renaming. After a timeout the descriptor is open but not locked, and is only
    // closed.
    ~CStoreWriteLock()
    {
        if (m_descriptor >= 0)
        {
            if (m_held)
            {
                CFileLock::Release(m_descriptor);
            }
            ::close(m_descriptor);
        }
    }

    // A copy would release and close the same descriptor a second time.
    CStoreWriteLock(const CStoreWriteLock&) = delete;
    CStoreWriteLock& operator=(const CStoreWriteLock&) = delete;

    bool IsHeld() const { return m_held; }

private:
    // Stays -1 when the lock file could not be opened; the destructor then has nothing to do.
    int m_descriptor = -1;
    bool m_held = false;
};

// Takes an unsigned byte on purpose: as a signed char, a UTF-8 byte such as 0xC3 would be
// negative, count as below 0x20 and be escaped.
bool NeedsEscape(unsigned char character, bool first)
{
    return character < 0x20 || character == 0x7F || character == '/' || character == '%' || (first && character == '.');
}

// Makes a key name a safe file name: "/", "%", control bytes and a leading "." become "%XX", so
// that no name can climb out of its directory or collide with the store's own files.
std::string EncodeName(const std::string& name)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (size_t i = 0; i < name.size(); ++i)
    {
        const auto character = static_cast<unsigned char>(name[i]);
        if (NeedsEscape(character, i == 0))
        {
            // The high half of the byte comes first: ".a/b%" becomes "%2Ea%2Fb%25", while the
            // inner dot of "v1.2" stays as it is.
            encoded += '%';
            encoded += kHex[character >> 4];
            encoded += kHex[character & 0x0F];
        }
        else
        {
            encoded += static_cast<char>(character);
        }
    }
    return encoded;
}

// Only upper-case digits count, as EncodeName writes them; -1 marks anything else.
int HexDigitValue(char digit)
{
    if (digit >= '0' && digit <= '9')
    {
        return digit - '0';
    }
    if (digit >= 'A' && digit <= 'F')
    {
        return digit - 'A' + 10;
    }
    return -1;
}

// Reverses EncodeName. It fails on an empty name, a cut-off escape such as "%4" or a lower-case
// one such as "%2e"; ReadChildKeys then skips the entry. After a failure the name may hold a
// partly decoded text.
bool DecodeName(const std::string& encoded, std::string& name)
{
    name.clear();
    for (size_t i = 0; i < encoded.size(); ++i)
    {
        if (encoded[i] != '%')
        {
            name += encoded[i];
            continue;
        }
        if (i + 2 >= encoded.size())
        {
            return false;
        }
        const int high = HexDigitValue(encoded[i + 1]);
        const int low = HexDigitValue(encoded[i + 2]);
        if (high < 0 || low < 0)
        {
            return false;
        }
        name += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own increment steps over the "%".
        i += 2;
    }
    return !name.empty();
}

// The byte lower-cased as the classic locale does: only the letters A to Z change.
char ToLowerClassic(char character)
{
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

// Names are equal when they are equal byte for byte after lower-casing in the classic locale.
bool NamesMatch(const std::string& first, const std::string& second)
{
    // Lower-casing here changes single bytes and never the length, so names of different lengths
    // cannot match. Bytes outside A to Z, including those of accented UTF-8 letters, must be
    // identical.
    if (first.size() != second.size())
    {
        return false;
    }
    for (size_t i = 0; i < first.size(); ++i)
    {
        if (first[i] != second[i] && ToLowerClassic(first[i]) != ToLowerClassic(second[i]))
        {
            return false;
        }
    }
    return true;
}

bool IsDirectory(const std::string& directory, const dirent& entry)
{
    if (entry.d_type == DT_DIR)
    {
        return true;
    }
    // Some file systems do not report an entry's type; only then is the extra lstat needed. lstat
    // does not follow links, so a link to a directory is refused on this path as well.
    if (entry.d_type != DT_UNKNOWN)
    {
        return false;
    }
    struct stat status;
    return ::lstat((directory + "/" + entry.d_name).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The subkeys of a key directory (real directories only, never links), sorted without regard to
// case; false when the directory cannot be read.
bool ReadChildKeys(const std::string& directory, std::vector<SChildKey>& children)
{
    children.clear();
    DIR* handle = ::opendir(directory.c_str());
    if (handle == nullptr)
    {
        return false;
    }
    while (const dirent* entry = ::readdir(handle))
    {
        SChildKey child;
        child.fileName = entry->d_name;
        // The leading dot rules out ".", ".." and the store's own files; a real key name that
        // starts with a dot is stored as "%2E" and passes.
        if (child.fileName.empty() || child.fileName[0] == '.' || !IsDirectory(directory, *entry) ||
            !DecodeName(child.fileName, child.name))
        {
            continue;
        }
        children.push_back(std::move(child));
    }
    ::closedir(handle);
    std::sort(children.begin(), children.end(), [](const SChildKey& left, const SChildKey& right) {
        const int order = StringCompareNoCase(left.name.c_str(), right.name.c_str());
        // Names that differ only in case compare equal at first, so the exact comparison decides.
        // That makes the order independent of how readdir returns them: "App" comes before "app".
        return order != 0 ? order < 0 : left.name < right.name;
    });
    return true;
}

// The same, as the directory cache keeps it; none when the directory cannot be read.
CSettingsDirectoryCache::ChildKeys ListChildKeys(const std::string& directory)
{
    CSettingsDirectoryCache& cache = DirectoryCache();
    if (CSettingsDirectoryCache::ChildKeys kept = cache.FindChildKeys(directory))
    {
        return kept;
    }
    // The stamp is taken before the directory is opened and handed over with the list; taken
    // afterwards, it would tie the list to a later moment than the one it was read at.
    const uint64_t stamp = cache.BeginRead(directory);
    auto children = std::make_shared<std::vector<SChildKey>>();
    if (!ReadChildKeys(directory, *children))
    {
        // A failed read is not kept, so the next call tries the disk again.
        return nullptr;
    }
    cache.KeepChildKeys(directory, stamp, children);
    return children;
}

// A real directory, never a link.
bool IsExistingDirectory(const std::string& path)
{
    return DirectoryCache().IsDirectory(path);
}

// Sets the path only on success. Callers pass the same string as directory and path to walk down a
// level, and after a failure it still names the last key found.
bool FindChildKey(const std::string& directory, const std::string& name, std::string& path)
{
    const CSettingsDirectoryCache::ChildKeys children = ListChildKeys(directory);
    if (children == nullptr)
    {
        return false;
    }
    // The name as it is spelt first; another spelling only when it is not there.
    const std::string spelt = EncodeName(name);
    // Directories "App" and "app" can exist side by side on a case-sensitive file system. Asking
    // for "app" then finds exactly that one, while "APP" has no exact match and gets "App", the
    // first in sorted order.
    const auto found = std::find_if(children->begin(), children->end(),
                                    [&spelt](const SChildKey& child) { return child.fileName == spelt; });
    if (found != children->end())
    {
        path = directory + "/" + found->fileName;
        return true;
    }
    for (const auto& child : *children)
    {
        if (NamesMatch(child.name, name))
        {
            path = directory + "/" + child.fileName;
            return true;
        }
    }
    return false;
}

// Empty parts are dropped, so leading, trailing and doubled separators do not matter: "\A\\B\"
// gives "A" and "B". An empty path, or one of separators only, gives no names.
std::vector<std::string> SplitKeyPath(const CStdStr& path)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
        {
            end = path.size();
        }
        if (end > start)
        {
            names.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return names;
}

// The directory that holds the path.
std::string ParentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Creates each missing level from the top down: "/a/b" tries "/a", then "/a/b". The search starts
// at position + 1, so the leading slash does not yield an empty first level.
bool MakeDirectories(const std::string& path)
{
    std::string partial;
    size_t position = 0;
    while (position != std::string::npos)
    {
        position = path.find('/', position + 1);
        partial = path.substr(0, position);
        if (partial.empty())
        {
            continue;
        }
        if (::mkdir(partial.c_str(), 0700) == 0)
        {
            DirectoryCache().Forget(ParentOf(partial));
        }
        else if (errno != EEXIST)
        {
            return false;
        }
    }
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Lowest byte first whatever the machine's byte order: 258 (0x0102) is written as 02 01 00 00.
void AppendWord(std::string& buffer, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        buffer += static_cast<char>((value >> shift) & 0xFF);
    }
}

// The position must not be past the end of the buffer, or the unsigned subtraction would wrap.
// TakeWord and TakeBytes keep this true by advancing only after their check.
bool TakeWord(const std::string& buffer, size_t& position, uint32_t& value)
{
    if (buffer.size() - position < 4)
    {
        return false;
    }
    value = 0;
    for (int i = 0; i < 4; ++i)
    {
        // The cast to unsigned char stops a byte of 0x80 or more from being sign-extended over the
        // higher bits.
        value |= static_cast<uint32_t>(static_cast<unsigned char>(buffer[position + i])) << (8 * i);
    }
    position += 4;
    return true;
}

bool TakeBytes(const std::string& buffer, size_t& position, uint32_t length, std::string& bytes)
{
    // Compares the length with what is left instead of adding it to the position, so a huge length
    // from a damaged file cannot overflow the sum.
    if (buffer.size() - position < length)
    {
        return false;
    }
    bytes.assign(buffer, position, length);
    position += length;
    return true;
}

bool ReadWholeFile(int descriptor, std::string& content)
{
    struct stat status;
    // Refuses an oversized file before reading any of it; the check inside the loop catches one
    // that grows while it is read.
    if (::fstat(descriptor, &status) != 0 || status.st_size < 0 ||
        static_cast<size_t>(status.st_size) > kMaxValueFileSize)
    {
        return false;
    }
    content.clear();
    char chunk[4096];
    for (;;)
    {
        const ssize_t count = ::read(descriptor, chunk, sizeof(chunk));
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count < 0)
        {
            return false;
        }
        if (count == 0)
        {
            return true;
        }
        content.append(chunk, static_cast<size_t>(count));
        if (content.size() > kMaxValueFileSize)
        {
            return false;
        }
    }
}

// Reads the values of a key directory; Missing when the key has no value file yet.
CSettingsKey::EReadResult ReadValuesFile(const std::string& directory, std::vector<SStoredValue>& values)
{
    values.clear();
    // With O_NOFOLLOW a link in place of the value file makes the open fail, which is reported as
    // Failed and not as Missing.
    const int descriptor = ::open((directory + "/" + kValuesFileName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
    {
        // ENOENT also comes back when the key's directory itself is gone, so callers that must
        // tell the two apart check the directory after a Missing.
        return errno == ENOENT ? CSettingsKey::EReadResult::Missing : CSettingsKey::EReadResult::Failed;
    }
    std::string content;
    const bool read = ReadWholeFile(descriptor, content);
    ::close(descriptor);
    if (!read || content.size() < sizeof(kMagic) || content.compare(0, sizeof(kMagic), kMagic, sizeof(kMagic)) != 0)
    {
        return CSettingsKey::EReadResult::Failed;
    }
    size_t position = sizeof(kMagic);
    // A file that holds just the magic is valid and gives Found with no values. Otherwise the
    // records must end exactly at the end of the file.
    while (position < content.size())
    {
        SStoredValue value;
        uint32_t length = 0;
        std::string name;
        if (!TakeWord(content, position, length) || !TakeBytes(content, position, length, name) ||
            !TakeWord(content, position, value.type) || !TakeWord(content, position, length) ||
            !TakeBytes(content, position, length, value.data))
        {
            // One cut-off record fails the whole file, so a caller never gets, and never writes
            // back, only the first part of the values.
            values.clear();
            return CSettingsKey::EReadResult::Failed;
        }
        value.name = name;
        values.push_back(std::move(value));
    }
    return CSettingsKey::EReadResult::Found;
}

// The same, as the directory cache keeps it.
CSettingsKey::EReadResult LoadValues(const std::string& directory, std::vector<SStoredValue>& values)
{
    CSettingsDirectoryCache& cache = DirectoryCache();
    CSettingsDirectoryCache::SValues kept;
    if (cache.FindValues(directory, kept))
    {
        values = std::move(kept.values);
        return kept.missing ? CSettingsKey::EReadResult::Missing : CSettingsKey::EReadResult::Found;
    }
    const uint64_t stamp = cache.BeginRead(directory);
    const CSettingsKey::EReadResult result = ReadValuesFile(directory, values);
    // Missing is kept like a successful read, so repeated looks at a key without values need not
    // open the file; a failure is not kept and is tried again.
    if (result != CSettingsKey::EReadResult::Failed)
    {
        cache.KeepValues(directory, stamp, {result == CSettingsKey::EReadResult::Missing, values});
    }
    return result;
}

// write may take only part of the data, so the loop goes on from what was written. A count of 0 is
// treated as failure, since repeating it might never end.
bool WriteAll(int descriptor, const std::string& content)
{
    size_t written = 0;
    while (written < content.size())
    {
        const ssize_t count = ::write(descriptor, content.data() + written, content.size() - written);
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count <= 0)
        {
            return false;
        }
        written += static_cast<size_t>(count);
    }
    return true;
}

// Replaces the value file of a key directory: the new content goes to a temporary file that is
// (when flushed) synced to the disk and then renamed over the old one, so a reader sees the old or
// the new values, never a mixture. Runs under the store's write lock.
bool SaveValues(const std::string& directory, const std::vector<SStoredValue>& values,
                CSettingsKey::EDurability durability = CSettingsKey::EDurability::Flushed)
{
    // The file is built in memory and always written whole. One value with a 1-byte name and 4
    // bytes of data takes 4 + (4 + 1 + 4 + 4 + 4) = 21 bytes.
    std::string content(kMagic, sizeof(kMagic));
    for (const auto& value : values)
    {
        AppendWord(content, static_cast<uint32_t>(value.name.size()));
        content += value.name;
        AppendWord(content, value.type);
        AppendWord(content, static_cast<uint32_t>(value.data.size()));
        content += value.data;
    }
    const std::string temporaryPath = directory + "/" + kTemporaryFileName;
    const int descriptor =
        ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
    {
        return false;
    }
    // The sync has to succeed before the rename below; otherwise a system crash could leave the
    // new name on data that never reached the disk.
    const bool written = WriteAll(descriptor, content) &&
                         (durability == CSettingsKey::EDurability::Lazy || ::fdatasync(descriptor) == 0);
    // Closed whether or not the write succeeded; an error reported only at close also prevents the
    // rename, so the old values stay.
    const bool closed = ::close(descriptor) == 0;
    const bool renamed =
        written && closed && ::rename(temporaryPath.c_str(), (directory + "/" + kValuesFileName).c_str()) == 0;
    if (!renamed)
    {
        ::unlink(temporaryPath.c_str());
    }
    // Done after a failure too, so the next look reads the directory again.
    DirectoryCache().Forget(directory);
    return renamed;
}

std::vector<SStoredValue>::iterator FindValue(std::vector<SStoredValue>& values, const CStdStr& name)
{
    return std::find_if(values.begin(), values.end(),
                        [&name](const SStoredValue& value) { return NamesMatch(value.name, name); });
}

// The stored values with the written ones in: each replaces the value of its name, which keeps
// its place and spelling; with replaceOthers only the written values remain.
std::vector<SStoredValue> Apply(const std::vector<SStoredValue>& stored, const std::vector<SStoredValue>& written,
                                bool replaceOthers)
{
    // With replaceOthers the list starts empty, so the order and spelling come from the written
    // values and not from the stored ones.
    std::vector<SStoredValue> changed = replaceOthers ? std::vector<SStoredValue>() : stored;
    for (const auto& value : written)
    {
        // Searches the list as it grows, so when two written values share a name, the later one
        // supplies type and data while the first keeps its place and spelling.
        const auto known = FindValue(changed, value.name);
        if (known != changed.end())
        {
            known->type = value.type;
            known->data = value.data;
        }
        else
        {
            changed.push_back(value);
        }
    }
    return changed;
}

std::string GetHiveDirectory(const std::string& root, ESettingsHive hive)
{
    return root + (hive == ESettingsHive::CurrentUser ? "/HKCU" : "/HKLM");
}

}

// The root is stored with the key, so a later change of the environment does not move an open key,
// or subkeys opened from it, to another store.
CSettingsKey::CSettingsKey(std::string root, std::string directory)
    : m_root(std::move(root)), m_directory(std::move(directory))
{
}

std::string CSettingsKey::GetRootPath()
{
    const char* root = std::getenv("ZELTO_REGISTRY_ROOT");
    if (root != nullptr && *root != '\0')
    {
        return root;
    }
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory specification requires.
    if (configHome != nullptr && configHome[0] == '/')
    {
        return std::string(configHome) + "/zelto/registry";
    }
    std::string home;
    if (const char* homeVariable = std::getenv("HOME"); homeVariable != nullptr && *homeVariable != '\0')
    {
        home = homeVariable;
    }
    else
    {
        passwd entry;
        passwd* result = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::getuid(), &entry, buffer, sizeof(buffer), &result) == 0 && result != nullptr)
        {
            // pw_dir points into the local buffer, so it is copied before the buffer goes out of
            // scope.
            home = result->pw_dir;
        }
    }
    return home + "/.config/zelto/registry";
}

std::unique_ptr<CSettingsKey> CSettingsKey::Open(ESettingsHive hive, const CStdStr& path, bool create)
{
    DirectoryCache().Refresh();
    const std::string root = GetRootPath();
    const std::string hiveDirectory = GetHiveDirectory(root, hive);
    // This runs without the store's lock, because the lock file lives in the root that may only
    // now be made. EEXIST is accepted in case another process made the hive directory first.
    if (create && !IsExistingDirectory(hiveDirectory) &&
        (!MakeDirectories(root) || (::mkdir(hiveDirectory.c_str(), 0700) != 0 && errno != EEXIST)))
    {
        return nullptr;
    }
    // The hive directory is an entry of the root, so the root is forgotten before OpenPath asks
    // the cache whether the hive directory exists.
    DirectoryCache().Forget(root);
    return OpenPath(root, hiveDirectory, path, create);
}

std::unique_ptr<CSettingsKey> CSettingsKey::Open(const CSettingsKey& parent, const CStdStr& path, bool create)
{
    DirectoryCache().Refresh();
    return OpenPath(parent.m_root, parent.m_directory, path, create);
}

std::unique_ptr<CSettingsKey> CSettingsKey::OpenPath(const std::string& root, const std::string& base,
                                                     const CStdStr& path, bool create)
{
    if (!IsExistingDirectory(base))
    {
        return nullptr;
    }
    std::string directory = base;
    const std::vector<std::string> names = SplitKeyPath(path);
    size_t found = 0;
    // Walks down the keys that exist without taking the lock, so opening an existing key does not
    // wait for writers. For "A\B\C" with only "A" present it stops at found = 1, with the
    // directory at "A".
    while (found < names.size() && FindChildKey(directory, names[found], directory))
    {
        ++found;
    }
    if (found < names.size())
    {
        if (!create)
        {
            return nullptr;
        }
        // Another writer may create the same keys meanwhile: look again under the lock.
        CStoreWriteLock lock(root);
        // The last key found may have been deleted before the lock was obtained, so it is checked
        // again.
        if (!lock.IsHeld() || !IsExistingDirectory(directory))
        {
            return nullptr;
        }
        for (; found < names.size(); ++found)
        {
            if (FindChildKey(directory, names[found], directory))
            {
                continue;
            }
            const std::string child = directory + "/" + EncodeName(names[found]);
            // EEXIST is a failure here, unlike for the hive directory: the lookup just above found
            // no such key, so whatever holds the name, such as a file or a link, cannot serve as
            // one.
            const bool made = ::mkdir(child.c_str(), 0700) == 0;
            DirectoryCache().Forget(directory);
            if (!made)
            {
                return nullptr;
            }
            directory = child;
        }
    }
    return std::unique_ptr<CSettingsKey>(new CSettingsKey(root, directory));
}

// The type and data are set only when the result is Found. A key without a value file gives an
// empty list, and so Missing for any name.
CSettingsKey::EReadResult CSettingsKey::ReadValue(const CStdStr& name, uint32_t& type, std::string& data) const
{
    std::vector<SStoredValue> values;
    if (ReadValues(values) == EReadResult::Failed)
    {
        return EReadResult::Failed;
    }
    const auto value = FindValue(values, name);
    if (value == values.end())
    {
        return EReadResult::Missing;
    }
    type = value->type;
    data = value->data;
    return EReadResult::Found;
}

CSettingsKey::EReadResult CSettingsKey::ReadValues(std::vector<SValue>& values) const
{
    DirectoryCache().Refresh();
    const EReadResult result = LoadValues(m_directory, values);
    // LoadValues reports Missing for a deleted key as well; the directory check turns that case
    // into Failed.
    if (result == EReadResult::Missing && !IsExistingDirectory(m_directory))
    {
        return EReadResult::Failed;
    }
    return result;
}

bool CSettingsKey::WriteValue(const CStdStr& name, uint32_t type, const std::string& data) const
{
    return WriteValues({{name, type, data}}, false);
}

bool CSettingsKey::WriteValues(const std::vector<SValue>& values, bool replaceOthers, EDurability durability) const
{
    // A key that holds the values already is left alone without taking the store's lock: the
    // write is then as if it had come just before the change another writer may be making.
    std::vector<SStoredValue> stored;
    // The comparison includes the order: with replaceOthers, writing B, A over stored A, B counts
    // as a change. Writing an empty list to a key without values matches at once and creates no
    // file.
    if (ReadValues(stored) != EReadResult::Failed && Apply(stored, values, replaceOthers) == stored)
    {
        return true;
    }
    CStoreWriteLock lock(m_root);
    // The values read before the lock may be outdated, so they are loaded again under it; building
    // on the old list would undo what another writer saved in between.
    if (!lock.IsHeld() || !IsExistingDirectory(m_directory) ||
        LoadValues(m_directory, stored) == EReadResult::Failed)
    {
        return false;
    }
    const std::vector<SStoredValue> changed = Apply(stored, values, replaceOthers);
    // The same values again cost no write (and no sync of the disk).
    return changed == stored || SaveValues(m_directory, changed, durability);
}

bool CSettingsKey::DeleteValue(const CStdStr& name) const
{
    // Taken before the values are loaded, so the list that is saved contains the changes of
    // earlier writers.
    CStoreWriteLock lock(m_root);
    std::vector<SStoredValue> values;
    if (!lock.IsHeld() || LoadValues(m_directory, values) != EReadResult::Found)
    {
        return false;
    }
    const auto value = FindValue(values, name);
    if (value == values.end())
    {
        return false;
    }
    values.erase(value);
    return SaveValues(m_directory, values);
}

bool CSettingsKey::EnumerateValueNames(std::vector<CStdStr>& names) const
{
    DirectoryCache().Refresh();
    names.clear();
    std::vector<SStoredValue> values;
    const EReadResult result = LoadValues(m_directory, values);
    // As in ReadValues, Missing is a success with no names only while the key's directory still
    // exists.
    if (result == EReadResult::Failed || (result == EReadResult::Missing && !IsExistingDirectory(m_directory)))
    {
        return false;
    }
    for (const auto& value : values)
    {
        names.push_back(value.name);
    }
    return true;
}

bool CSettingsKey::EnumerateSubKeys(std::vector<CStdStr>& names) const
{
    DirectoryCache().Refresh();
    names.clear();
    // The list arrives already sorted by ReadChildKeys, and the names are the decoded ones, not
    // the file names.
    const CSettingsDirectoryCache::ChildKeys children = ListChildKeys(m_directory);
    if (children == nullptr)
    {
        return false;
    }
    for (const auto& child : *children)
    {
        names.push_back(child.name);
    }
    return true;
}

bool CSettingsKey::DeleteSubKey(const CStdStr& name) const
{
    CStoreWriteLock lock(m_root);
    const std::vector<std::string> names = SplitKeyPath(name);
    // Without a name the loop below would stay at this key's own directory and delete this key
    // instead of a subkey.
    if (!lock.IsHeld() || names.empty())
    {
        return false;
    }
    std::string directory = m_directory;
    for (const auto& part : names)
    {
        if (!FindChildKey(directory, part, directory))
        {
            return false;
        }
    }
    // Checked under the lock, so no other writer using the store can add a subkey between this
    // look and the removal.
    const CSettingsDirectoryCache::ChildKeys children = ListChildKeys(directory);
    if (children == nullptr || !children->empty())
    {
        return false;
    }
    ::unlink((directory + "/" + kTemporaryFileName).c_str());
    // rmdir removes only an empty directory, so the store's files go first. A key that never had
    // values has no value file, which is why ENOENT counts as success.
    const bool valuesGone = ::unlink((directory + "/" + kValuesFileName).c_str()) == 0 || errno == ENOENT;
    const bool removed = valuesGone && ::rmdir(directory.c_str()) == 0;
    // Both entries are out of date now: the directory's own, and the parent's, which still lists
    // it as a subkey. This happens even if the removal failed, since the value file may already be
    // gone.
    DirectoryCache().Drop(directory);
    DirectoryCache().Forget(ParentOf(directory));
    return removed;
}
