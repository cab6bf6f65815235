// What the Kora2 gateway tests share: the KMX command of any id the Kora2 tables serve, and a
// fixture with the scripted DCS layer, a manual clock and a Kora2 gateway that runs commands the
// way a virtual device does.
#pragma once

#include "family_gateways/kora2/GatewayDrive2ToKora2.h"
#include "kmx/Command_KMX_DataRecorder.h"
#include "kmx/Command_KMX_Gateway.h"
#include "tests/family_gateways/kora2/ScriptedKora2Dcs.h"
#include "tests/family_gateways/torv/TorvTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace Kora2Test
{
using TorvTest::ErrorCodeOf;
using TorvTest::Key;
using TorvTest::Return;
using TorvTest::ReturnBytes;
using TorvTest::SetInput;

constexpr uint32_t kErrorBadDataSize = 0x51000001;
constexpr uint32_t kErrorValueRange = 0x06090030;

inline std::unique_ptr<CCommandRoot> MakeKmxCommand(uint32_t commandId)
{
    switch (commandId >> 16)
    {
    case 0x3:
        return std::make_unique<CCommand_KMX_DataRecorder>(commandId);
    case 0xF:
    {
        if (commandId == 0xF0001)
        {
            // The gateway command without a catalogue name.
            auto command = std::make_unique<CCommandRoot>();
            command->SetCommand("", Layer::Application, commandId);
            command->AddReturnParameter(0, "CANBitRate", ParameterType::UInt32);
            return command;
        }
        return std::make_unique<CCommand_KMX_Gateway>(commandId);
    }
    default:
        return TorvTest::MakeKmxCommand(commandId);
    }
}

// The command ids of the journal, in order.
inline std::vector<uint32_t> CommandIds(const std::vector<CScriptedKora2Dcs::SCall>& calls)
{
    std::vector<uint32_t> ids;
    for (const CScriptedKora2Dcs::SCall& call : calls)
    {
        ids.push_back(call.commandId);
    }
    return ids;
}
}

// The scripted DCS layer under a Kora2 gateway of the given class; waits take no real time.
template <class TGateway>
class CKora2ScriptedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CDvxClock::Replace(&m_clock);
        m_dcs.m_clock = &m_clock;
        m_dcs.m_millisecondsPerCommand = 1;
    }
    void TearDown() override { CDvxClock::Replace(nullptr); }

    int RunCommand(CCommandRoot& command)
    {
        command.SetGateway(&m_gateway);
        const int result = command.Execute(&m_dcs, CScriptedKora2Dcs::kHandle, 0);
        command.SetGateway(nullptr);
        return result;
    }
    // The command of the id with the given inputs set in order, after it ran.
    template <class... TInputs>
    std::unique_ptr<CCommandRoot> Run(uint32_t commandId, TInputs... inputs)
    {
        auto command = Kora2Test::MakeKmxCommand(commandId);
        int index = 0;
        (Kora2Test::SetInput(*command, index++, inputs), ...);
        RunCommand(*command);
        return command;
    }
    SDcsRoute Route() { return {&m_dcs, CScriptedKora2Dcs::kHandle, 0}; }

    static constexpr uint8_t kNodeId = 5;
    CDvxManualClock m_clock{1000};
    CScriptedKora2Dcs m_dcs;
    TGateway m_gateway;
};
