// What the family gateway tests share: the KMX command of any id of the catalogue, inputs and
// returns of a command, its error code, the command ids of a scripted layer's journal, and a
// fixture with a scripted DCS layer and one gateway that runs commands the way a virtual device
// does (with a manual clock where the layer's time should not be real).
#pragma once

#include "core/command/CommandRoot.h"
#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/Command_KMX_Device.h"
#include "core/command/Command_KMX_ErrorHandling.h"
#include "core/command/Command_KMX_Scanning.h"
#include "core/command/Command_KMX_StateMachine.h"
#include "core/command/KmxCommandIds.h"
#include "core/platform/DvxClock.h"
#include "kmx/Command_KMX_Configuration.h"
#include "kmx/Command_KMX_DataRecorder.h"
#include "kmx/Command_KMX_EtherCat.h"
#include "kmx/Command_KMX_Firmware.h"
#include "kmx/Command_KMX_Gateway.h"
#include "kmx/Command_KMX_InputsOutputs.h"
#include "kmx/Command_KMX_Motion.h"
#include "kmx/Command_KMX_OperationMode.h"
#include "kmx/Command_KMX_Parameter.h"
#include "kmx/Command_KMX_Scada.h"
#include "tests/family_gateways/LayerSettingsSteps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

namespace FamilyTest
{
// An object as the scripted layers' journals name it: index << 8 | subindex.
constexpr uint32_t Key(uint16_t index, uint8_t subIndex)
{
    return (static_cast<uint32_t>(index) << 8) | subIndex;
}

// The KMX command of an id, from the catalogue of its set (the high 16 bits of the id).
inline std::unique_ptr<CCommandRoot> MakeKmxCommand(uint32_t commandId)
{
    std::unique_ptr<CCommandRoot> command;
    switch (commandId >> 16)
    {
    case 0x1:
        command = std::make_unique<CCommand_KMX_CanOpen>(commandId);
        break;
    case 0x2:
        command = std::make_unique<CCommand_KMX_Configuration>(commandId);
        break;
    case 0x3:
        command = std::make_unique<CCommand_KMX_DataRecorder>(commandId);
        break;
    case 0x4:
        command = std::make_unique<CCommand_KMX_Device>(commandId);
        break;
    case 0x5:
        command = std::make_unique<CCommand_KMX_ErrorHandling>(commandId);
        break;
    case 0x6:
        command = std::make_unique<CCommand_KMX_EtherCat>(commandId);
        break;
    case 0x7:
        command = std::make_unique<CCommand_KMX_Firmware>(commandId);
        break;
    case 0x8:
        command = std::make_unique<CCommand_KMX_InputsOutputs>(commandId);
        break;
    case 0x9:
        command = std::make_unique<CCommand_KMX_Motion>(commandId);
        break;
    case 0xA:
        command = std::make_unique<CCommand_KMX_OperationMode>(commandId);
        break;
    case 0xB:
        command = std::make_unique<CCommand_KMX_Parameter>(commandId);
        break;
    case 0xC:
        command = std::make_unique<CCommand_KMX_Scada>(commandId);
        break;
    case 0xD:
        command = std::make_unique<CCommand_KMX_Scanning>(commandId);
        break;
    case 0xF:
        command = std::make_unique<CCommand_KMX_Gateway>(commandId);
        break;
    default:
        command = std::make_unique<CCommand_KMX_StateMachine>(commandId);
        break;
    }
    EXPECT_EQ(command->GetCommandId(), commandId);
    return command;
}

inline uint32_t ErrorCodeOf(const CCommandRoot& command)
{
    uint32_t code = 0;
    command.GetErrorCode(&code);
    return code;
}

template <class TValue>
void SetInput(CCommandRoot& command, int index, TValue value)
{
    ASSERT_TRUE(command.SetParameterData(index, &value, sizeof(value))) << "input " << index;
}

template <class TValue>
TValue Return(const CCommandRoot& command, int index)
{
    TValue value{};
    command.GetReturnParameterData(index, &value, sizeof(value));
    return value;
}

inline std::vector<uint8_t> ReturnBytes(const CCommandRoot& command, int index)
{
    std::vector<uint8_t> bytes(command.GetReturnParameterLength(index));
    if (!bytes.empty())
    {
        command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}

// Gives the command a stack of one layer-3 set with the "NodeId".
inline void SetNodeId(CCommandRoot& command, uint8_t nodeId)
{
    CLayerParameterStack stack;
    LayerSettingsSteps::AddNodeSet(stack, Layer::Device, nodeId);
    command.SetLayerParameterStack(stack);
}

// The KMX write of the bytes to the object, not run yet.
inline std::unique_ptr<CCommandRoot> MakeSetObject(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& data)
{
    std::unique_ptr<CCommandRoot> command = MakeKmxCommand(KmxCommandId::CanOpen::kSetObject);
    SetInput(*command, 0, index);
    SetInput(*command, 1, subIndex);
    EXPECT_TRUE(command->SetParameterData(2, data.data(), static_cast<uint32_t>(data.size())));
    SetInput(*command, 3, static_cast<uint32_t>(data.size()));
    return command;
}

// A command of a drive table's id as the tests that run every id of a table send it: with the
// catalogue's inputs, but an object write of one byte (a write of none is refused before it reaches
// the device).
inline std::unique_ptr<CCommandRoot> WithOneByteWrite(std::unique_ptr<CCommandRoot> command)
{
    if (command->GetCommandId() == KmxCommandId::CanOpen::kSetObject)
    {
        SetInput<uint32_t>(*command, 3, 1);
    }
    return command;
}

// Bytes 1, 2, 3, ... of the size: data whose every byte tells where it stands.
inline std::vector<uint8_t> Counting(size_t size)
{
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), uint8_t{1});
    return bytes;
}

// The command ids of a scripted layer's journal, in order.
template <class TCall>
std::vector<uint32_t> CommandIds(const std::vector<TCall>& calls)
{
    std::vector<uint32_t> ids;
    for (const TCall& call : calls)
    {
        ids.push_back(call.commandId);
    }
    return ids;
}

using MakeCommandFunction = std::unique_ptr<CCommandRoot> (*)(uint32_t commandId);
}

// A scripted DCS layer of the class and one gateway; commands come from the maker.
template <class TDcs, class TGateway, FamilyTest::MakeCommandFunction MakeCommand = FamilyTest::MakeKmxCommand>
class CScriptedGatewayTest : public ::testing::Test
{
protected:
    int RunCommand(CCommandRoot& command)
    {
        PrepareCommand(command);
        command.SetGateway(&m_gateway);
        const int result = command.Execute(&m_dcs, TDcs::kHandle, 0);
        command.SetGateway(nullptr);
        return result;
    }
    // The command of the id with the given inputs set in order, after it ran.
    template <class... TInputs>
    std::unique_ptr<CCommandRoot> Run(uint32_t commandId, TInputs... inputs)
    {
        auto command = MakeCommand(commandId);
        int index = 0;
        (FamilyTest::SetInput(*command, index++, inputs), ...);
        RunCommand(*command);
        return command;
    }
    // The object write of the bytes, after it ran.
    std::unique_ptr<CCommandRoot> SetObject(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& data)
    {
        auto command = FamilyTest::MakeSetObject(index, subIndex, data);
        RunCommand(*command);
        return command;
    }
    // What a fixture gives every command before it runs (nothing here).
    virtual void PrepareCommand(CCommandRoot&) {}

    TDcs m_dcs;
    TGateway m_gateway;
};

// The same with a manual clock that moves 1 ms per device command, so that waits take no real time.
template <class TDcs, class TGateway, FamilyTest::MakeCommandFunction MakeCommand = FamilyTest::MakeKmxCommand>
class CScriptedGatewayClockTest : public CScriptedGatewayTest<TDcs, TGateway, MakeCommand>
{
protected:
    void SetUp() override
    {
        CDvxClock::Replace(&m_clock);
        this->m_dcs.m_clock = &m_clock;
        this->m_dcs.m_millisecondsPerCommand = 1;
    }
    void TearDown() override { CDvxClock::Replace(nullptr); }

    CDvxManualClock m_clock{1000};
};
