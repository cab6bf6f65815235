// The class names of a parameter device's download rules, in list order, as the tests of the
// family devices compare them.
#pragma once

#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/ParameterException.h"

#include <cstdlib>
#include <cxxabi.h>
#include <string>
#include <typeinfo>
#include <vector>

inline std::string ClassName(const std::type_info& type)
{
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string text = status == 0 ? name : type.name();
    std::free(name);
    return text;
}

inline std::vector<std::string> RuleNames(const CParameterDevice& device)
{
    std::vector<std::string> names;
    for (const auto& rule : device.GetParameterExceptions())
    {
        names.push_back(ClassName(typeid(*rule)));
    }
    return names;
}
