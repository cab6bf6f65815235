// A communication rule of a family's list with its switch on: it writes the communication
// settings that its switch guards.
#pragma once

#include "exportimport/engine/ParameterException.h"

#include <memory>

template <class TRule>
std::unique_ptr<CParameterException> MakeSwitchedOnRule()
{
    auto rule = std::make_unique<TRule>();
    rule->SetOption(1);
    return rule;
}
