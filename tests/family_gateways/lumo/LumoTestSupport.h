// What the Lumo and Lumo2 gateway tests share: the KMX command of any id their tables serve,
// layer-3 parameters on a command, the journal of a run as text, and a fixture with the scripted
// DCS layer and one gateway that runs commands the way a virtual device does.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/command/LayerParameterStack.h"
#include "tests/family_gateways/lumo/ScriptedLumoDcs.h"
#include "tests/family_gateways/torv/TorvTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace LumoTest
{
using TorvTest::ErrorCodeOf;
using TorvTest::Return;
using TorvTest::ReturnBytes;
using TorvTest::SetInput;

using FamilyTest::MakeKmxCommand;

// Layer-3 parameters by name, each with its own bytes.
using SLayerParameters = std::map<CStdStr, std::vector<uint8_t>>;

inline void SetLayerParameters(CCommandRoot& command, const SLayerParameters& parameters)
{
    CLayerParameterStack stack;
    if (command.GetLayerParameterStack() != nullptr)
    {
        stack.SetLockOwner(command.GetLayerParameterStack()->GetLockOwner());
    }
    auto set = std::make_unique<CLayerParameterSet>();
    set->SetLayer(Layer::Device);
    for (const auto& [name, bytes] : parameters)
    {
        set->AddEntry(name, bytes.data(), static_cast<uint32_t>(bytes.size()));
        set->SetValue(name, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    stack.AddLayerParameterSet(std::move(set));
    command.SetLayerParameterStack(stack);
}

// The journal as text, one word per command: R/W index.sub for expedited reads and writes, SR/SW
// for the start of a segmented one (segments left out), A for an abort, NMT, CS/CQ/CR for CAN
// frames sent, requested and read, LS/LR for LSS frames.
inline std::string Journal(const std::vector<CScriptedLumoDcs::SCall>& calls)
{
    std::string text;
    for (const CScriptedLumoDcs::SCall& call : calls)
    {
        char word[24] = {};
        const char* prefix = nullptr;
        switch (call.commandId & 0xFFFF)
        {
        case CScriptedLumoDcs::kReadObject:
            prefix = "R";
            break;
        case CScriptedLumoDcs::kWriteObject:
            prefix = "W";
            break;
        case CScriptedLumoDcs::kInitiateSegmentedRead:
            prefix = "SR";
            break;
        case CScriptedLumoDcs::kInitiateSegmentedWrite:
            prefix = "SW";
            break;
        case CScriptedLumoDcs::kAbortTransfer:
            prefix = "A";
            break;
        case CScriptedLumoDcs::kSendNmtService:
            std::snprintf(word, sizeof(word), "NMT");
            break;
        case CScriptedLumoDcs::kSendCanFrame:
            std::snprintf(word, sizeof(word), "CS");
            break;
        case CScriptedLumoDcs::kRequestCanFrame:
            std::snprintf(word, sizeof(word), "CQ");
            break;
        case CScriptedLumoDcs::kReadCanFrame:
            std::snprintf(word, sizeof(word), "CR");
            break;
        case CScriptedLumoDcs::kSendLssFrame:
            std::snprintf(word, sizeof(word), "LS");
            break;
        case CScriptedLumoDcs::kReadLssFrame:
            std::snprintf(word, sizeof(word), "LR");
            break;
        default:
            continue;
        }
        if (prefix != nullptr)
        {
            std::snprintf(word, sizeof(word), "%s%04X.%X", prefix, call.index, call.subIndex);
        }
        text += text.empty() ? "" : " ";
        text += word;
    }
    return text;
}

// The PLC variable commands with their inputs: a project path, a name with the bytes to write, a
// name with the count to read.
inline std::unique_ptr<CCommandRoot> MakeInitVariableTable(const std::string& path)
{
    auto command = MakeKmxCommand(0xC0030);
    SetInput<uint16_t>(*command, 0, static_cast<uint16_t>(path.size()));
    command->SetParameterData(1, path.data(), static_cast<uint32_t>(path.size()));
    return command;
}
inline std::unique_ptr<CCommandRoot> MakeSetVariable(const std::string& name, const std::vector<uint8_t>& data)
{
    auto command = MakeKmxCommand(0xC0031);
    SetInput<uint32_t>(*command, 0, static_cast<uint32_t>(name.size()));
    command->SetParameterData(1, name.data(), static_cast<uint32_t>(name.size()));
    SetInput<uint32_t>(*command, 2, static_cast<uint32_t>(data.size()));
    command->SetParameterData(3, data.data(), static_cast<uint32_t>(data.size()));
    return command;
}
inline std::unique_ptr<CCommandRoot> MakeGetVariable(const std::string& name, uint32_t count)
{
    auto command = MakeKmxCommand(0xC0032);
    SetInput<uint32_t>(*command, 0, static_cast<uint32_t>(name.size()));
    command->SetParameterData(1, name.data(), static_cast<uint32_t>(name.size()));
    SetInput<uint32_t>(*command, 2, count);
    return command;
}

inline std::vector<uint8_t> Byte(uint8_t value)
{
    return {value};
}
inline std::vector<uint8_t> Word(uint16_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}
}

// The scripted DCS layer and one gateway of the class.
template <class TGateway>
class CLumoScriptedTest : public CScriptedGatewayTest<CScriptedLumoDcs, TGateway>
{
protected:
    // Every command carries the fixture's layer-3 parameters.
    void PrepareCommand(CCommandRoot& command) override { LumoTest::SetLayerParameters(command, m_layer); }

    // SendLSSFrame of a frame longer than eight bytes succeeds and sends the first eight; answers
    // the command.
    std::unique_ptr<CCommandRoot> ExpectTheLssFrameCutToEightBytes(const std::vector<uint8_t>& frame)
    {
        auto command = FamilyTest::MakeKmxCommand(0x10021);
        command->SetParameterData(0, frame.data(), static_cast<uint32_t>(frame.size()));
        EXPECT_TRUE(this->RunCommand(*command));
        const auto sent = this->m_dcs.CallsOf(CScriptedLumoDcs::kSendLssFrame);
        EXPECT_EQ(sent.size(), 1U);
        if (!sent.empty())
        {
            EXPECT_EQ(sent[0].data, std::vector<uint8_t>(frame.begin(), frame.begin() + 8));
        }
        return command;
    }

    LumoTest::SLayerParameters m_layer;
};
