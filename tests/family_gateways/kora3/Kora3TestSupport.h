// What the Kora3 gateway tests share: the KMX command of any id the Kora3 tables serve, reads of a
// command's outcome, and a fixture with the scripted DCS layer and a Kora3 gateway that runs
// commands the way a virtual device does.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/Command_KMX_Device.h"
#include "core/command/Command_KMX_ErrorHandling.h"
#include "core/command/Command_KMX_Scanning.h"
#include "core/command/Command_KMX_StateMachine.h"
#include "core/command/LayerParameterStack.h"
#include "kmx/Command_KMX_Configuration.h"
#include "kmx/Command_KMX_DataRecorder.h"
#include "kmx/Command_KMX_EtherCat.h"
#include "kmx/Command_KMX_Firmware.h"
#include "kmx/Command_KMX_InputsOutputs.h"
#include "kmx/Command_KMX_Motion.h"
#include "kmx/Command_KMX_OperationMode.h"
#include "kmx/Command_KMX_Parameter.h"
#include "tests/family_gateways/kora3/ScriptedKora3Dcs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Kora3Test
{
constexpr uint32_t Key(uint16_t index, uint8_t subIndex)
{
    return (static_cast<uint32_t>(index) << 8) | subIndex;
}

// The KMX command of an id, from the catalogue of its set.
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
    case 0xD:
        command = std::make_unique<CCommand_KMX_Scanning>(commandId);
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

// The command ids of the journal, in order.
inline std::vector<uint32_t> CommandIds(const std::vector<CScriptedKora3Dcs::SCall>& calls)
{
    std::vector<uint32_t> ids;
    for (const CScriptedKora3Dcs::SCall& call : calls)
    {
        ids.push_back(call.commandId);
    }
    return ids;
}

// A CiA 402 device as the statusword shows it: shutdown to Ready, switch on and enable to
// Operation Enabled, disable voltage to Switch On Disabled, quick stop to Quick Stop Active.
inline bool FollowControlword(uint16_t controlword, uint16_t& statusword)
{
    switch (controlword)
    {
    case 0x0006:
        statusword = 0x0221;
        return true;
    case 0x000F:
        statusword = 0x0237;
        return true;
    case 0x0000:
        statusword = 0x0240;
        return true;
    case 0x0002:
        statusword = 0x0217;
        return true;
    default:
        return false;
    }
}
}

// The scripted DCS layer and a Kora3 gateway of the class under test.
template <class TGateway>
class CKora3ScriptedTest : public ::testing::Test
{
protected:
    int RunCommand(CCommandRoot& command)
    {
        command.SetGateway(&m_gateway);
        const int result = command.Execute(&m_dcs, CScriptedKora3Dcs::kHandle, 0);
        command.SetGateway(nullptr);
        return result;
    }
    // The command of the id with the given inputs set in order, after it ran.
    template <class... TInputs>
    std::unique_ptr<CCommandRoot> Run(uint32_t commandId, TInputs... inputs)
    {
        auto command = Kora3Test::MakeKmxCommand(commandId);
        int index = 0;
        (Kora3Test::SetInput(*command, index++, inputs), ...);
        RunCommand(*command);
        return command;
    }

    CScriptedKora3Dcs m_dcs;
    TGateway m_gateway;
};
