// For the Torv and Vinto gateway tests: a KMX command of any id of the drive tables, run on a
// gateway over the scripted device command set layer.
#pragma once

#include "core/gateway/Gateway.h"
#include "tests/family_gateways/FamilyTestSupport.h"
#include "tests/family_gateways/torv/VintoAndTorvScriptedDcs.h"

#include <memory>

using FamilyTest::MakeKmxCommand;

// Executes the command with the gateway over the scripted layer, as a virtual device does.
inline int RunOnGateway(CGateway& gateway, CCommandRoot& command, CVintoAndTorvScriptedDcs& dcs)
{
    command.SetGateway(&gateway);
    const int result = command.Execute(&dcs, CVintoAndTorvScriptedDcs::kHandle, 0);
    command.SetGateway(nullptr);
    return result;
}

template <class TValue>
void SetKmxInput(CCommandRoot& command, int index, TValue value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

template <class TValue>
TValue KmxReturn(const CCommandRoot& command, int index)
{
    return FamilyTest::Return<TValue>(command, index);
}

inline uint32_t KmxErrorCode(const CCommandRoot& command)
{
    return FamilyTest::ErrorCodeOf(command);
}
