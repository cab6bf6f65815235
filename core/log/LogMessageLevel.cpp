#include "core/log/LogMessageLevel.h"

#include <iterator>
#include <string_view>

namespace
{
// The layer names as written, padded with blanks to three characters.
constexpr std::string_view kLayerTypeNames[] = {"KMX", "DCS", "PS ", " I "};
constexpr std::string_view kUnknownLayerTypeName = " ? ";

std::string_view Unpadded(std::string_view name)
{
    name.remove_prefix(name.find_first_not_of(' '));
    return name.substr(0, name.find_last_not_of(' ') + 1);
}
}

CLogMessageLevel::CLogMessageLevel(CStdStr name) : m_name(std::move(name))
{
}

CLogMessageLevel::~CLogMessageLevel() = default;

void CLogMessageLevel::SetName(CStdStr text)
{
    m_name = std::move(text);
}

CCommunicationMessageLevel::CCommunicationMessageLevel(int layerType)
    : CLogMessageLevel(GetLayerTypeName(layerType)), m_layerType(layerType)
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
    const std::string_view name = layerType < 0 || layerType >= static_cast<int>(std::size(kLayerTypeNames))
                                      ? kUnknownLayerTypeName
                                      : kLayerTypeNames[layerType];
    return CStdStr(name.data(), name.size());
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
