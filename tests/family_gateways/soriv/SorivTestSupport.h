// What the Soriv gateway tests share: the scripted DCS layer of the Kora3 tests answering the Soriv
// commands, a gateway with the handle's "AxisId" setting as the "DRIVE 3" and "AXIS" kinds give
// it, and a command's own layer-4 "AxisId".
#pragma once

#include "core/command/LayerParameterStack.h"
#include "tests/family_gateways/kora3/Kora3TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace SorivTest
{
using namespace Kora3Test;
using D = CScriptedKora3Dcs;

// The command's own layer-4 "AxisId" of size bytes (at most 4).
inline void SetCommandAxis(CCommandRoot& command, uint16_t axis, uint32_t size = 2)
{
    const uint32_t value = axis;
    CLayerParameterStack stack;
    auto set = std::make_unique<CLayerParameterSet>();
    set->SetLayer(Layer::Application);
    set->AddEntry("AxisId", &value, size);
    set->SetValue("AxisId", &value, size);
    stack.AddLayerParameterSet(std::move(set));
    command.SetLayerParameterStack(stack);
}

// The handle's "AxisId" entry (default 1, no value) and, unless axis is 0, its value.
inline void SetHandleAxis(CGateway& gateway, uint16_t axis)
{
    CParameterSet* settings = gateway.GetParameterSet();
    ASSERT_NE(settings, nullptr);
    settings->DeleteAllEntries();
    const uint16_t defaultAxis = 1;
    settings->AddEntry("AxisId", &defaultAxis, sizeof(defaultAxis));
    if (axis != 0)
    {
        ASSERT_TRUE(settings->SetValue("AxisId", &axis, sizeof(axis)));
    }
}

// A CiA 402 axis whose statusword follows its controlword, at the axis' objects.
inline void FollowAxisControlwords(D& dcs, uint16_t controlword, uint16_t statusword)
{
    dcs.m_controlwordEffect = nullptr;
    dcs.m_intercept = [&dcs, controlword, statusword](CCommandRoot&, const D::SCall& call) {
        if ((call.commandId & 0xFFFF) == (D::kWriteObject & 0xFFFF) && call.index == controlword && call.data.size() >= 2)
        {
            uint16_t status = 0;
            if (FollowControlword(static_cast<uint16_t>(call.data[0] | (call.data[1] << 8)), status))
            {
                dcs.SetValue<uint16_t>(statusword, 0, status);
            }
        }
        return false;
    };
}

// The expedited writes of the journal to objects of the index, in order, as their values.
inline std::vector<uint32_t> WritesTo(const D& dcs, uint16_t index, uint8_t subIndex = 0)
{
    std::vector<uint32_t> values;
    for (const auto& [key, value] : dcs.Writes())
    {
        if (key == Key(index, subIndex))
        {
            values.push_back(value);
        }
    }
    return values;
}
}

// The scripted DCS layer and a Soriv gateway of the class under test, with the handle's "AxisId"
// set to 1, on the manual clock.
template <class TGateway>
class CSorivScriptedTest : public CKora3ScriptedTest<TGateway>
{
protected:
    CSorivScriptedTest()
    {
        CDvxClock::Replace(&m_clock);
        SorivTest::SetHandleAxis(this->m_gateway, 1);
    }
    ~CSorivScriptedTest() override { CDvxClock::Replace(nullptr); }

    // The command of the id with the inputs set in order, run for the axis given in its own
    // layer-4 parameters.
    template <class... TInputs>
    std::unique_ptr<CCommandRoot> RunOnAxis(uint16_t axis, uint32_t commandId, TInputs... inputs)
    {
        auto command = Kora3Test::MakeKmxCommand(commandId);
        int index = 0;
        (Kora3Test::SetInput(*command, index++, inputs), ...);
        SorivTest::SetCommandAxis(*command, axis);
        this->RunCommand(*command);
        return command;
    }

    CDvxManualClock m_clock;
};
