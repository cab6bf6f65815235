// For tests that run the commands of several device families: makers of a family's gateway and of
// its command of an id, so that a table of families can hold them.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/gateway/Gateway.h"

#include <cstdint>
#include <memory>

using MakeGateway = std::unique_ptr<CGateway> (*)();
using MakeCommand = std::unique_ptr<CCommandRoot> (*)(uint32_t);

template <class TGateway> std::unique_ptr<CGateway> Gateway()
{
    return std::make_unique<TGateway>();
}

template <class TCommand> std::unique_ptr<CCommandRoot> Command(uint32_t id)
{
    return std::make_unique<TCommand>(id);
}
