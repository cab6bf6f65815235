#include "core/log/LogMessageLevel.h"

#include <iterator>
#include <string_view>

namespace
{
// The layer names as written, padded with blanks to three characters.
constexpr std::string_view kLayerTypeNames[] = {"KMX", "DCS", "PS ", " I "};
constexpr std::string_view kUnknownLayerTypeName = " ? ";

// The layer name as a text that lives as long as the program (never destroyed, so that a level
// built while the program ends still has its name).
const CStdStr& LayerTypeNameText(int layerType)
{
    static const CStdStr* const kTexts = new CStdStr[]{
        CStdStr(std::string(kLayerTypeNames[0])), CStdStr(std::string(kLayerTypeNames[1])),
        CStdStr(std::string(kLayerTypeNames[2])), CStdStr(std::string(kLayerTypeNames[3])),
        CStdStr(std::string(kUnknownLayerTypeName))};
    const bool known = layerType >= 0 && layerType < static_cast<int>(std::size(kLayerTypeNames));
    return kTexts[known ? layerType : std::size(kLayerTypeNames)];
}

std::string_view Unpadded(std::string_view name)
{
    name.remove_prefix(name.find_first_not_of(' '));
    return name.substr(0, name.find_last_not_of(' ') + 1);
}
}

CLogMessageLevel::CLogMessageLevel(CStdStr name) : m_ownName(std::move(name))
{
}

CLogMessageLevel::CLogMessageLevel(SSharedName name) : m_name(&name.text)
{
}

CLogMessageLevel::CLogMessageLevel(const CLogMessageLevel& source)
    : m_ownName(source.m_ownName), m_name(source.m_name == &source.m_ownName ? &m_ownName : source.m_name)
{
}

CLogMessageLevel& CLogMessageLevel::operator=(const CLogMessageLevel& source)
{
    if (&source != this)
    {
        m_ownName = source.m_ownName;
        m_name = source.m_name == &source.m_ownName ? &m_ownName : source.m_name;
    }
    return *this;
}

CLogMessageLevel::~CLogMessageLevel() = default;

void CLogMessageLevel::SetName(CStdStr text)
{
    m_ownName = std::move(text);
    m_name = &m_ownName;
}

// Communication levels are built on every step of every command: their names are made once.
CCommunicationMessageLevel::CCommunicationMessageLevel(int layerType)
    : CLogMessageLevel(SSharedName{LayerTypeNameText(layerType)}), m_layerType(layerType)
{
}

CUserDefinedMessageLevel::CUserDefinedMessageLevel(CStdStr name) : CLogMessageLevel(std::move(name))
{
}

CAllMessageLevel::CAllMessageLevel() : CLogMessageLevel("*")
{
}

CStdStr GetLayerTypeName(int layerType)
{
    return LayerTypeNameText(layerType);
}

bool ParseLayerTypeName(const CStdStr& text, int& layerType)
{
    for (int type = 0; type < static_cast<int>(std::size(kLayerTypeNames)); ++type)
    {
        if (std::string_view(text) == Unpadded(kLayerTypeNames[type]))
        {
            layerType = type;
            return true;
        }
    }
    return false;
}
