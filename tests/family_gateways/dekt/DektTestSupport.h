// What the Dekt gateway tests share: the scripted device command set layer of the Kora4 tests with
// the handle settings of a Dekt handle ("AxisId" of 2 bytes, "EncoderId", "HallId", "InputId",
// "GatewayNodeId"), a CiA 402 state machine per axis driven by the controlword writes, a record of
// the command classes and nodes the gateway used, and a KMX command of any id of the drive table.
#pragma once

#include "core/command/CommandRoot.h"
#include "tests/family_gateways/FamilyTestSupport.h"
#include "tests/family_gateways/kora4/ScriptedKora4Dcs.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CScriptedDektDcs : public CScriptedKora4Dcs
{
public:
    // Every statusword 0x6041 + 0x800 x axis of the first axes, switch on disabled.
    explicit CScriptedDektDcs(uint8_t axes = 2);

    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override;
    bool GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                           CErrorInfo* errorInfo) override;
    bool SetLayerParameter(int layer, uint32_t handle, const CStdStr& name, const void* data, uint32_t size,
                           CErrorInfo* errorInfo) override;

    // A layer-3 setting of the handle with its own width.
    void SetHandleSetting(const std::string& name, std::vector<uint8_t> value) { m_settings[name] = value; }
    void SetAxisId(uint16_t axis) { SetHandleSetting("AxisId", {static_cast<uint8_t>(axis), static_cast<uint8_t>(axis >> 8)}); }

    // Whether every device command ran was of the Dekt class; the layer-3 "NodeId" each carried
    // (0xFFFF for none) in order; how often the handle's settings were written.
    bool m_onlyDektCommands = true;
    std::vector<uint16_t> m_commandNodeIds;
    int m_settingWrites = 0;
    // The axes the state machine drives; false leaves the statuswords to the test.
    bool m_followControlwords = true;
    // Whether a new set-point is acknowledged (statusword bit 12).
    bool m_acknowledgeSetPoints = true;

private:
    void FollowControlword(uint16_t index, uint16_t controlword);

    std::map<std::string, std::vector<uint8_t>> m_settings;
    uint8_t m_axes;
};

using FamilyTest::ErrorCodeOf;
// The KMX command of the id's set (the high 16 bits of the id).
inline constexpr auto& MakeDektKmxCommand = FamilyTest::MakeKmxCommand;
// Gives the command a layer-4 "AxisId" of one byte.
void SetCommandAxis(CCommandRoot& command, uint8_t axis);

template <class TValue>
void SetInputValue(CCommandRoot& command, int index, TValue value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

template <class TValue>
TValue ReturnValue(const CCommandRoot& command, int index)
{
    return FamilyTest::Return<TValue>(command, index);
}
