// The library's one class for what it remembers between runs: an open key of the current user's
// settings (below the user's tree, or below another CDvxUserSettings) with typed reads and writes
// of DWORD and string values, the list of its subkeys and a recursive delete. A key that could not
// be opened makes every operation fail quietly. The class holds no lock; callers that share keys
// between threads or processes serialise themselves.
#pragma once

#include "core/settings/SettingsKey.h"
#include "core/text/StdStr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDvxUserSettings;

class CDvxUserSettingsDef
{
public:
    virtual ~CDvxUserSettingsDef();

    // The stored DWORD; 0xFFFFFFFF when it is missing, unreadable or of another type.
    virtual uint32_t ReadDword(const CStdStr& valueName) const = 0;
    // The stored text up to its first zero byte; empty when missing, unreadable or not a string.
    virtual CStdStr ReadString(const CStdStr& valueName) const = 0;
    virtual bool WriteDword(const CStdStr& valueName, uint32_t value) = 0;
    // Stores the text with its terminating zero byte; an empty text is a string value without data.
    virtual bool WriteString(const CStdStr& valueName, const CStdStr& text) = 0;
    virtual bool DeleteSubKey(const CStdStr& subKeyName, bool recursive) = 0;
    virtual void EnumerateSubKeys(std::vector<CStdStr>& names) const = 0;

    CDvxUserSettings* GetParent() const { return m_parent; }
    const CStdStr& GetKeyText() const { return m_keyText; }

protected:
    CDvxUserSettingsDef(CDvxUserSettings* parent, CStdStr keyText);

    // The key this one was opened under (not owned), or none.
    CDvxUserSettings* m_parent;
    // The path of the key below the user's tree, or below the parent's key.
    CStdStr m_keyText;
};

class CDvxUserSettingsBase : public CDvxUserSettingsDef
{
public:
    bool IsOpen() const { return m_key != nullptr; }
    const CSettingsKey* GetKey() const { return m_key.get(); }

protected:
    using CDvxUserSettingsDef::CDvxUserSettingsDef;

    // The open key; none when opening or creating failed.
    std::unique_ptr<CSettingsKey> m_key;
};

class CDvxUserSettings : public CDvxUserSettingsBase
{
public:
    // Opens the key below the current user's tree; with the create flag it is created when missing.
    CDvxUserSettings(CStdStr keyText, bool create);
    // The same below the parent's key; no key when the parent has none.
    CDvxUserSettings(CDvxUserSettings* parent, CStdStr keyText, bool create);

    // Reads the key's values in one look; the reads that follow are served from them until the
    // next write, so that a record of several values is read as one state of the key.
    void HoldValues();
    // Whether the key has a value of the name and type.
    bool HasValue(const CStdStr& valueName, uint32_t type) const;

    uint32_t ReadDword(const CStdStr& valueName) const override;
    CStdStr ReadString(const CStdStr& valueName) const override;
    bool WriteDword(const CStdStr& valueName, uint32_t value) override;
    bool WriteString(const CStdStr& valueName, const CStdStr& text) override;
    bool DeleteSubKey(const CStdStr& subKeyName, bool recursive) override;
    void EnumerateSubKeys(std::vector<CStdStr>& names) const override;

    // From now on the writes are kept in memory until CommitWrites, which makes them in one
    // change of the key's file (with replaceOthers the key keeps no other value; a key that holds
    // them already is not written). A record of several values is then never half written.
    void DeferWrites();
    bool CommitWrites(bool replaceOthers,
                      CSettingsKey::EDurability durability = CSettingsKey::EDurability::Flushed);

    // A new object opened (not created) below this one for every subkey; the caller owns them.
    void GetChildren(std::vector<std::unique_ptr<CDvxUserSettings>>& children);

    // Deletes the subkey's values, with the recursive flag its subkeys, and then the subkey;
    // true when the subkey is gone. Without the flag a subkey that has subkeys stays, but loses
    // its values.
    static bool DeleteKeyTree(const CSettingsKey* parentKey, const CStdStr& name, bool recursive);

private:
    bool Read(const CStdStr& valueName, uint32_t& type, std::string& data) const;
    bool Write(const CStdStr& valueName, uint32_t type, std::string data);

    bool m_holding = false;
    std::vector<CSettingsKey::SValue> m_held;
    bool m_deferring = false;
    std::vector<CSettingsKey::SValue> m_deferred;
};
