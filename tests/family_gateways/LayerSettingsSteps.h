// The steps of layer settings a gateway hands down to its pre-built device commands: it copies a
// stack into them only when it differs from the one handed down before, so every change (a
// value, the lock owner, a set more or less) must still reach the device layer. A test runs one
// command per step and checks what the device layer received against the step.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/command/LayerParameterStack.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace LayerSettingsSteps
{
struct SStep
{
    uint32_t owner;
    std::vector<uint8_t> deviceNodeIds;
};

// Repeats, value changes, owner changes, sets added and taken away, and back to the first.
inline const std::vector<SStep>& Steps()
{
    static const std::vector<SStep> steps = {
        {4711, {7}}, {4711, {7}}, {4711, {8}}, {99, {8}}, {99, {8, 3}}, {99, {}}, {0, {}}, {4711, {7}},
    };
    return steps;
}

inline void AddNodeSet(CLayerParameterStack& stack, int layer, uint8_t nodeId)
{
    auto set = std::make_unique<CLayerParameterSet>();
    set->SetLayer(layer);
    set->AddEntry("NodeId", &nodeId, 1);
    set->SetValue("NodeId", &nodeId, 1);
    stack.AddLayerParameterSet(std::move(set));
}

// Gives the command the step's stack: its lock owner and one device set per node id, after a
// leading set of the KMX command's own layer where one is given (it has to stay with the KMX command).
inline void GiveStack(CCommandRoot& command, const SStep& step, std::optional<uint8_t> applicationNodeId = std::nullopt)
{
    CLayerParameterStack stack;
    stack.SetLockOwner(step.owner);
    if (applicationNodeId)
    {
        AddNodeSet(stack, Layer::Application, *applicationNodeId);
    }
    for (const uint8_t nodeId : step.deviceNodeIds)
    {
        AddNodeSet(stack, Layer::Device, nodeId);
    }
    command.SetLayerParameterStack(stack);
}

// What the device layer received with a command: the lock owner and the "NodeId" of each set.
struct SReceived
{
    uint32_t owner = 0;
    std::vector<uint8_t> nodeIds;

    void Take(const CCommandRoot& command)
    {
        const CLayerParameterStack* received = command.GetLayerParameterStack();
        owner = received->GetLockOwner();
        nodeIds.clear();
        for (size_t position = 0; position < received->GetSetCount(); ++position)
        {
            uint8_t nodeId = 0;
            received->GetSet(position)->GetValue("NodeId", &nodeId, 1);
            nodeIds.push_back(nodeId);
        }
    }
};
}
