/*
 * Typed DWORD and string access to one settings key, layered over the raw bytes that CSettingsKey
 * reads and writes. The typed reads go through Read, which answers from the values HoldValues took
 * or else from the key itself; the typed writes go through Write, which stores at once or, after
 * DeferWrites, collects until CommitWrites. Reads do not look at the collected writes, so until
 * the commit they answer what the key holds. Deleting and listing subkeys act on the key directly,
 * past both lists.
 */
#include "core/settings/DvxUserSettings.h"

#include <algorithm>

namespace
{
// A stored 0xFFFFFFFF reads the same as a missing value; HasValue tells the two apart.
constexpr uint32_t kMissingDword = 0xFFFFFFFF;
}

CDvxUserSettingsDef::CDvxUserSettingsDef(CDvxUserSettings* parent, CStdStr keyText)
    : m_parent(parent), m_keyText(std::move(keyText))
{
}

CDvxUserSettingsDef::~CDvxUserSettingsDef() = default;

CDvxUserSettings::CDvxUserSettings(CStdStr keyText, bool create) : CDvxUserSettingsBase(nullptr, std::move(keyText))
{
    // The base took keyText by move, so the path has to come from m_keyText here.
    m_key = CSettingsKey::Open(ESettingsHive::CurrentUser, m_keyText, create);
}

CDvxUserSettings::CDvxUserSettings(CDvxUserSettings* parent, CStdStr keyText, bool create)
    : CDvxUserSettingsBase(parent, std::move(keyText))
{
    if (parent != nullptr && parent->m_key != nullptr)
    {
        m_key = CSettingsKey::Open(*parent->m_key, m_keyText, create);
    }
}

// When the look fails, holding stays off and each read asks the key again. After any other result
// a name not in the list counts as missing, without another look at the key.
void CDvxUserSettings::HoldValues()
{
    m_held.clear();
    m_holding = m_key != nullptr && m_key->ReadValues(m_held) != CSettingsKey::EReadResult::Failed;
}

bool CDvxUserSettings::Read(const CStdStr& valueName, uint32_t& type, std::string& data) const
{
    if (!m_holding)
    {
        return m_key != nullptr && m_key->ReadValue(valueName, type, data) == CSettingsKey::EReadResult::Found;
    }
    const auto held = std::find_if(m_held.begin(), m_held.end(), [&](const CSettingsKey::SValue& value) {
        return value.name.CompareNoCase(valueName.c_str()) == 0;
    });
    if (held == m_held.end())
    {
        return false;
    }
    type = held->type;
    data = held->data;
    return true;
}

bool CDvxUserSettings::HasValue(const CStdStr& valueName, uint32_t type) const
{
    uint32_t storedType = 0;
    std::string data;
    return Read(valueName, storedType, data) && storedType == type;
}

uint32_t CDvxUserSettings::ReadDword(const CStdStr& valueName) const
{
    uint32_t type = 0;
    std::string data;
    if (!Read(valueName, type, data) || type != CSettingsKey::kTypeDword || data.size() != 4)
    {
        return kMissingDword;
    }
    uint32_t value = 0;
    // Lowest byte is stored first, so the loop starts at the last: 34 12 00 00 gives 0, 0, 0x12,
    // then 0x1234. Without the unsigned cast a byte from 0x80 up could be sign-extended and set
    // the higher bits.
    for (int i = 3; i >= 0; --i)
    {
        value = (value << 8) | static_cast<unsigned char>(data[i]);
    }
    return value;
}

CStdStr CDvxUserSettings::ReadString(const CStdStr& valueName) const
{
    uint32_t type = 0;
    std::string data;
    if (!Read(valueName, type, data) || type != CSettingsKey::kTypeString)
    {
        return CStdStr();
    }
    // With no zero byte find gives npos, and substr then takes the whole data.
    return CStdStr(data.substr(0, data.find('\0')));
}

bool CDvxUserSettings::WriteDword(const CStdStr& valueName, uint32_t value)
{
    std::string data;
    for (int i = 0; i < 4; ++i)
    {
        data += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return Write(valueName, CSettingsKey::kTypeDword, std::move(data));
}

bool CDvxUserSettings::WriteString(const CStdStr& valueName, const CStdStr& text)
{
    // The extra byte is the terminator behind c_str: "ab" is stored as three bytes.
    const std::string data = text.empty() ? std::string() : std::string(text.c_str(), text.size() + 1);
    return Write(valueName, CSettingsKey::kTypeString, data);
}

bool CDvxUserSettings::Write(const CStdStr& valueName, uint32_t type, std::string data)
{
    if (m_key == nullptr)
    {
        return false;
    }
    // Held values end with the first write, even one that is deferred or fails.
    m_holding = false;
    if (!m_deferring)
    {
        return m_key->WriteValue(valueName, type, data);
    }
    // One entry per name, compared without case: a later write replaces type and data in place and
    // keeps the first spelling.
    const auto known = std::find_if(m_deferred.begin(), m_deferred.end(), [&](const CSettingsKey::SValue& value) {
        return value.name.CompareNoCase(valueName.c_str()) == 0;
    });
    if (known != m_deferred.end())
    {
        known->type = type;
        known->data = std::move(data);
    }
    else
    {
        m_deferred.push_back({valueName, type, std::move(data)});
    }
    return true;
}

void CDvxUserSettings::DeferWrites()
{
    m_deferring = true;
}

// The collected writes are given up whatever the result; after a failure the caller has to defer
// and write them again.
bool CDvxUserSettings::CommitWrites(bool replaceOthers, CSettingsKey::EDurability durability)
{
    m_deferring = false;
    m_holding = false;
    std::vector<CSettingsKey::SValue> values;
    values.swap(m_deferred);
    return m_key != nullptr && m_key->WriteValues(values, replaceOthers, durability);
}

bool CDvxUserSettings::DeleteSubKey(const CStdStr& subKeyName, bool recursive)
{
    return m_key != nullptr && DeleteKeyTree(m_key.get(), subKeyName, recursive);
}

void CDvxUserSettings::EnumerateSubKeys(std::vector<CStdStr>& names) const
{
    names.clear();
    if (m_key != nullptr)
    {
        m_key->EnumerateSubKeys(names);
    }
}

// Appends without clearing the list. A subkey that cannot be opened still gets an object, whose
// IsOpen is false. The children point back to this object, which must outlive any use of their
// GetParent.
void CDvxUserSettings::GetChildren(std::vector<std::unique_ptr<CDvxUserSettings>>& children)
{
    std::vector<CStdStr> names;
    EnumerateSubKeys(names);
    for (const auto& name : names)
    {
        children.push_back(std::make_unique<CDvxUserSettings>(this, name, false));
    }
}

bool CDvxUserSettings::DeleteKeyTree(const CSettingsKey* parentKey, const CStdStr& name, bool recursive)
{
    if (parentKey == nullptr)
    {
        return false;
    }
    const std::unique_ptr<CSettingsKey> key = CSettingsKey::Open(*parentKey, name, false);
    std::vector<CStdStr> subKeyNames;
    if (key == nullptr || !key->EnumerateSubKeys(subKeyNames))
    {
        return false;
    }
    if (recursive)
    {
        // Depth first, stopping at the first failure; subkeys deleted before it stay deleted.
        for (const auto& subKeyName : subKeyNames)
        {
            if (!DeleteKeyTree(key.get(), subKeyName, recursive))
            {
                return false;
            }
        }
    }
    else if (!subKeyNames.empty())
    {
        // The key stays for its subkeys; its values go in one change of its file.
        key->WriteValues({}, true);
        return false;
    }
    // Deleting the key takes its values with it.
    return parentKey->DeleteSubKey(name);
}
