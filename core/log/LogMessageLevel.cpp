#include "core/log/LogMessageLevel.h"

#include <algorithm>
#include <iterator>

namespace
{
// The layer names as written, "-" standing for a blank.
constexpr const char* kLayerTypeNames[] = {"KMX", "DCS", "PS-", "-I-"};
constexpr const char* kUnknownLayerTypeName = "-?-";

CStdStr BlanksForDashes(const char* text)
{
    CStdStr name(text);
    std::replace(name.begin(), name.end(), '-', ' ');
    return name;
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
    if (layerType < 0 || layerType >= static_cast<int>(std::size(kLayerTypeNames)))
    {
        return BlanksForDashes(kUnknownLayerTypeName);
    }
    return BlanksForDashes(kLayerTypeNames[layerType]);
}

bool ParseLayerTypeName(const CStdStr& text, int& layerType)
{
    for (int type = 0; type < static_cast<int>(std::size(kLayerTypeNames)); ++type)
    {
        CStdStr name(kLayerTypeNames[type]);
        name.Remove('-');
        if (text == name)
        {
            layerType = type;
            return true;
        }
    }
    return false;
}
