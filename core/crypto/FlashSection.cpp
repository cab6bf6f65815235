/*
 * Fills a section from caller data and reads its role and kind out of its name. The data is
 * copied, so a section does not depend on the caller's buffer, and the two name queries give an
 * empty text for no match instead of failing.
 */
#include "core/crypto/FlashSection.h"

namespace
{
constexpr size_t kSuffixLength = 3;
}

bool CFlashSection::Set(const CStdStr& name, const CStdStr& attributes, uint32_t number, uint32_t address,
                        uint32_t size, const uint8_t* data, uint32_t length)
{
    m_name = name;
    m_attributes = attributes;
    m_number = number;
    m_address = address;
    m_size = size;
    // When this gives false, the fields above are already replaced while the old data stays.
    return SetData(data, length);
}

bool CFlashSection::SetContent(const CStdStr& name, const CStdStr& attributes, uint32_t address, uint32_t size,
                               const uint8_t* data, uint32_t length)
{
    return Set(name, attributes, 0, address, size, data, length);
}

bool CFlashSection::SetData(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length == 0)
    {
        return false;
    }
    m_data.assign(data, data + length);
    return true;
}

bool CFlashSection::GetKind(CStdStr& kind) const
{
    if (m_name.find('_') == 1)
    {
        kind = m_name.substr(0, 1);
    }
    else
    {
        kind.clear();
    }
    return true;
}

bool GetSectionNameSuffix(const CFlashSection& section, CStdStr& suffix)
{
    const size_t underscore = section.m_name.rfind('_');
    // Boot_CRC has 8 characters and its last '_' at index 4; 8 - 4 - 1 = 3, so the suffix is CRC.
    if (underscore != std::string::npos && section.m_name.size() - underscore - 1 == kSuffixLength)
    {
        suffix = section.m_name.substr(underscore + 1);
    }
    else
    {
        suffix.clear();
    }
    return true;
}
