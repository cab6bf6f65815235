// CDefaultRecorderResource: the library's default data recorder description (resource type
// "XML", id 1472): recorder "REC_STANDARD" with one recorder configuration,
// "REC_CUSTOM_RECORDER", in the XML form that CRecorderConfiguration reads and writes.
#pragma once

#include <string_view>

class CDefaultRecorderResource
{
public:
    static constexpr const char* kType = "XML";
    static constexpr int kId = 1472;

    static std::string_view GetText();
};
