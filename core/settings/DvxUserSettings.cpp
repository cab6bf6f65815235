#include "core/settings/DvxUserSettings.h"

namespace
{
constexpr uint32_t kMissingDword = 0xFFFFFFFF;
}

CDvxUserSettingsDef::CDvxUserSettingsDef(CDvxUserSettings* parent, CStdStr keyText)
    : m_parent(parent), m_keyText(std::move(keyText))
{
}

CDvxUserSettingsDef::~CDvxUserSettingsDef() = default;

CDvxUserSettings::CDvxUserSettings(CStdStr keyText, bool create) : CDvxUserSettingsBase(nullptr, std::move(keyText))
{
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

uint32_t CDvxUserSettings::ReadDword(const CStdStr& valueName) const
{
    uint32_t type = 0;
    std::string data;
    if (m_key == nullptr || m_key->ReadValue(valueName, type, data) != CSettingsKey::EReadResult::Found ||
        type != CSettingsKey::kTypeDword || data.size() != 4)
    {
        return kMissingDword;
    }
    uint32_t value = 0;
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
    if (m_key == nullptr || m_key->ReadValue(valueName, type, data) != CSettingsKey::EReadResult::Found ||
        type != CSettingsKey::kTypeString)
    {
        return CStdStr();
    }
    return CStdStr(data.substr(0, data.find('\0')));
}

bool CDvxUserSettings::WriteDword(const CStdStr& valueName, uint32_t value)
{
    std::string data;
    for (int i = 0; i < 4; ++i)
    {
        data += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return m_key != nullptr && m_key->WriteValue(valueName, CSettingsKey::kTypeDword, data);
}

bool CDvxUserSettings::WriteString(const CStdStr& valueName, const CStdStr& text)
{
    const std::string data = text.empty() ? std::string() : std::string(text.c_str(), text.size() + 1);
    return m_key != nullptr && m_key->WriteValue(valueName, CSettingsKey::kTypeString, data);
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
    std::vector<CStdStr> valueNames;
    if (key == nullptr || !key->EnumerateValueNames(valueNames))
    {
        return false;
    }
    for (const auto& valueName : valueNames)
    {
        if (!key->DeleteValue(valueName))
        {
            return false;
        }
    }
    std::vector<CStdStr> subKeyNames;
    key->EnumerateSubKeys(subKeyNames);
    if (recursive)
    {
        for (const auto& subKeyName : subKeyNames)
        {
            if (!DeleteKeyTree(key.get(), subKeyName, recursive))
            {
                return false;
            }
        }
    }
    return parentKey->DeleteSubKey(name);
}
