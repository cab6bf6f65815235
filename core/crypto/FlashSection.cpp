#include "core/crypto/FlashSection.h"

namespace
{
constexpr size_t kSuffixLength = 3;
}

bool GetSectionNameSuffix(const CFlashSection& section, CStdStr& suffix)
{
    const size_t underscore = section.m_name.rfind('_');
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
