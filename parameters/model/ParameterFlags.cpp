/*
 * Turns the texts of a flag template into small integer codes and later answers an access text
 * from them. SetAccess stores the access and two state codes, which GetAccessText combines. The
 * PDO mapping comes from SetPdoMapping directly, or from DerivePdoMapping, which cuts a text out
 * of the unique ID and hands it on, so the ID must be set before that call. A text that matches no
 * known word becomes 0 instead of failing.
 */
#include "parameters/model/ParameterFlags.h"

#include "core/text/DataConversionHelper.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace
{
// EtherCAT states under which an object may be read or written.
constexpr std::array<std::pair<const char*, int32_t>, 7> kStates = {
    {{"PreOP", 1}, {"PreOp", 1}, {"PreOP_SafeOP", 2}, {"PreOP_OP", 3}, {"SafeOP", 4}, {"SafeOP_OP", 5}, {"OP", 6}}};

// The match is exact and case-sensitive; 0 for no match counts as unrestricted in IsRestricted.
int32_t StateCode(const CStdStr& text)
{
    for (const auto& [name, code] : kStates)
    {
        if (text == name)
        {
            return code;
        }
    }
    return 0;
}

// Restricted to SafeOP or later.
bool IsRestricted(int32_t state)
{
    return state >= 4 && state <= 6;
}
}

CParameterFlags::CParameterFlags() = default;

CParameterFlags::~CParameterFlags() = default;

int CParameterFlags::SetAccess(const CStdStr& access, const CStdStr& readRestriction, const CStdStr& writeRestriction)
{
    // Any other text, an empty one included, gives 0, which GetAccessText treats as read access.
    m_access = access == "wo" ? 1 : access == "rw" ? 2 : access == "const" ? 3 : 0;
    m_readRestriction = StateCode(readRestriction);
    m_writeRestriction = StateCode(writeRestriction);
    return 1;
}

int CParameterFlags::SetPdoMapping(const CStdStr& text)
{
    constexpr std::array<std::pair<const char*, int32_t>, 4> kKinds = {{{"r", 2}, {"t", 1}, {"rt", 4}, {"tr", 3}}};
    m_pdoMapping = 0;
    for (const auto& [name, code] : kKinds)
    {
        if (text.CompareNoCase(name) == 0)
        {
            m_pdoMapping = code;
        }
    }
    m_pdoMappingGiven = 1;
    return 1;
}

int CParameterFlags::AddFieldbus(const CStdStr& type, const CStdStr& restrictions)
{
    m_fieldbusRestrictions.emplace_back(type, restrictions);
    return 1;
}

int CParameterFlags::AddControllerType(const CStdStr& type, const CStdStr& restrictions)
{
    m_controllerRestrictions.emplace_back(type, restrictions);
    return 1;
}

void CParameterFlags::SetBackupFlags(const CStdStr& backup, const CStdStr& set, const CStdStr& setting,
                                     const CStdStr& cto)
{
    m_backup = backup == "1" ? 1 : 0;
    m_set = set == "1" ? 1 : 0;
    m_setting = setting == "1" ? 1 : 0;
    m_ctoParameter = 0;
    if (!CDataConversionHelper().DecTextToInt32(cto, &m_ctoParameter))
    {
        m_ctoParameter = 0;
    }
}

int CParameterFlags::GetAccessText(CStdStr* text) const
{
    if (text == nullptr)
    {
        return 0;
    }
    const bool read = IsRestricted(m_readRestriction);
    const bool write = IsRestricted(m_writeRestriction);
    switch (m_access)
    {
    case 0:
        *text = read ? "noAccess" : "read";
        break;
    case 1:
        *text = write ? "noAccess" : "write";
        break;
    // Each restriction removes its own direction: "rw" with a write restriction of "SafeOP" (code
    // 4) and no read restriction leaves "read".
    case 2:
        *text = read && write ? "noAccess" : read ? "write" : write ? "read" : "readWrite";
        break;
    case 3:
        *text = "const";
        break;
    default:
        *text = "noAccess";
        break;
    }
    return 1;
}

void CParameterFlags::DerivePdoMapping()
{
    // Checked on the unchanged ID, so "PDO" must be in capitals here; without it the mapping
    // becomes 0 and still counts as given.
    if (m_uniqueID.find("PDO") == CStdStr::npos)
    {
        SetPdoMapping(CStdStr());
        return;
    }
    CStdStr upper = m_uniqueID;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    // The parts between underscores from the end: the first that holds "PDO" names the mapping.
    size_t end = upper.size();
    while (end > 0)
    {
        // Starting at end - 1 skips the underscore found last. With "A_RXPDO_1" the first part is
        // "1", the next "RXPDO", which shrinks to "R" and gives mapping 2.
        const size_t underscore = upper.rfind('_', end - 1);
        // Text before the first underscore is not examined; the mapping and its given flag then
        // stay as they were.
        if (underscore == CStdStr::npos)
        {
            return;
        }
        CStdStr part = upper.substr(underscore + 1, end - underscore - 1);
        if (part.find("PDO") != CStdStr::npos)
        {
            for (size_t found = part.find("XPDO"); found != CStdStr::npos; found = part.find("XPDO"))
            {
                part.erase(found, 4);
            }
            SetPdoMapping(part);
            return;
        }
        end = underscore;
    }
}

void CParameterFlags::CopyFrom(const CParameterFlags& other)
{
    if (&other != this)
    {
        *this = other;
    }
}

CParameterFlags* CParameterFlags::Clone() const
{
    auto* clone = new CParameterFlags();
    clone->CopyFrom(*this);
    return clone;
}
