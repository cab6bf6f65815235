// An open key of the file-backed settings store that stands in for the registry. A key is a
// directory below $ZELTO_REGISTRY_ROOT (default $XDG_CONFIG_HOME/zelto/registry, else
// ~/.config/zelto/registry) in the tree HKCU/ or HKLM/; all values of a key live in one file that
// is replaced atomically (written beside it, then renamed). Key and value names are matched
// without regard to case and keep the case they were created with. Every change is made under an
// exclusive flock of the store's lock file, so threads and processes that share the store never
// lose each other's writes.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class ESettingsHive
{
    CurrentUser,
    LocalMachine,
};

class CSettingsKey
{
public:
    // The value types of the registry that the store keeps, with the registry's codes.
    static constexpr uint32_t kTypeString = 1;
    static constexpr uint32_t kTypeDword = 4;

    // How a write reaches the disk. Either way it replaces the key's file atomically, so that a
    // reader sees the old or the new values: Flushed syncs the new file first, so that the change
    // also outlives a crash of the system; Lazy leaves it to the system's write-back, for values
    // that mean nothing once the processes of this boot have ended.
    enum class EDurability
    {
        Flushed,
        Lazy,
    };

    enum class EReadResult
    {
        Found,
        Missing,
        Failed,
    };

    // One value as the key keeps it.
    struct SValue
    {
        CStdStr name;
        uint32_t type = 0;
        std::string data;

        bool operator==(const SValue&) const = default;
    };

    // The root of the store as the environment names it now.
    static std::string GetRootPath();

    // Opens the key at the path (names separated by "\"; an empty path is the hive itself, or the
    // parent itself); with the create flag the missing keys on the way are created. Null when the
    // key does not exist (and is not to be created) or cannot be made.
    static std::unique_ptr<CSettingsKey> Open(ESettingsHive hive, const CStdStr& path, bool create);
    static std::unique_ptr<CSettingsKey> Open(const CSettingsKey& parent, const CStdStr& path, bool create);

    // Reads a value's type and data. Missing only when the key has no value of that name.
    EReadResult ReadValue(const CStdStr& name, uint32_t& type, std::string& data) const;
    // Reads every value of the key in one look, in the order they were first written; Missing
    // when the key has none.
    EReadResult ReadValues(std::vector<SValue>& values) const;
    // Writes a value, replacing one of the same name (whose spelling stays).
    bool WriteValue(const CStdStr& name, uint32_t type, const std::string& data) const;
    // Writes the values in one change of the key's file, each replacing one of the same name;
    // with replaceOthers the key keeps no other value. A key that holds them already is not
    // written at all.
    bool WriteValues(const std::vector<SValue>& values, bool replaceOthers,
                     EDurability durability = EDurability::Flushed) const;
    // False when the value does not exist or the key cannot be changed.
    bool DeleteValue(const CStdStr& name) const;
    // The names of the values in the order they were first written.
    bool EnumerateValueNames(std::vector<CStdStr>& names) const;
    // The names of the direct subkeys, sorted without regard to case.
    bool EnumerateSubKeys(std::vector<CStdStr>& names) const;
    // Deletes the subkey (a name or a path below this key) with its values; fails when it has
    // subkeys of its own.
    bool DeleteSubKey(const CStdStr& name) const;

    // The directory that holds the key, for diagnostics.
    const std::string& GetDirectory() const { return m_directory; }

private:
    CSettingsKey(std::string root, std::string directory);
    static std::unique_ptr<CSettingsKey> OpenPath(const std::string& root, const std::string& base,
                                                  const CStdStr& path, bool create);

    // The store's root (where its lock file lives) and the key's directory.
    std::string m_root;
    std::string m_directory;
};
