/*
 * Adds CiA 402 behaviour for several axes to a scripted object store, so that a gateway under test
 * sees its controlword writes change the statusword it polls. A command first goes into the record
 * of classes and nodes and then runs in the base layer; a successful controlword write is
 * afterwards turned into a new statusword in the same store. Handle settings come from a map that
 * the test fills, and attempts to change them are counted without being stored. The command helper
 * puts the axis on the command itself, apart from the handle's settings.
 */
#include "tests/family_gateways/dekt/DektTestSupport.h"

#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/Command_KMX_Device.h"
#include "core/command/Command_KMX_ErrorHandling.h"
#include "core/command/Command_KMX_Scanning.h"
#include "core/command/Command_KMX_StateMachine.h"
#include "core/command/LayerParameterStack.h"
#include "device/Command_DCS_Dekt.h"
#include "kmx/Command_KMX_Configuration.h"
#include "kmx/Command_KMX_DataRecorder.h"
#include "kmx/Command_KMX_Firmware.h"
#include "kmx/Command_KMX_Gateway.h"
#include "kmx/Command_KMX_InputsOutputs.h"
#include "kmx/Command_KMX_Motion.h"
#include "kmx/Command_KMX_OperationMode.h"
#include "kmx/Command_KMX_Parameter.h"

#include <cstring>

namespace
{
constexpr uint32_t kWriteObject = 0x70013;
constexpr uint16_t kControlword = 0x6040;
// Axis 1 has its controlword at 0x6840, axis 2 at 0x7040.
constexpr uint16_t kAxisStride = 0x800;
}

CScriptedDektDcs::CScriptedDektDcs(uint8_t axes)
    : m_axes(axes)
{
    for (uint8_t axis = 0; axis < axes; ++axis)
    {
        SetValue<uint16_t>(static_cast<uint16_t>(0x6041 + kAxisStride * axis), 0, 0x0040);
        SetValue<uint16_t>(static_cast<uint16_t>(kControlword + kAxisStride * axis), 0, 0);
    }
}

bool CScriptedDektDcs::ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle)
{
    if (command != nullptr && command->GetCommandId() >= 0x70000 && command->GetCommandId() < 0x80000)
    {
        m_onlyDektCommands = m_onlyDektCommands && dynamic_cast<CCommand_DCS_Dekt*>(command) != nullptr;
        uint8_t nodeId = 0;
        const CLayerParameterStack* stack = command->GetLayerParameterStack();
        // The node is read as one byte, so 0xFFFF cannot be mistaken for a real node id.
        m_commandNodeIds.push_back(stack != nullptr && stack->GetParameter(Layer::Device, "NodeId", &nodeId, 1)
                                       ? nodeId
                                       : 0xFFFF);
    }
    // The base runs first: the state machine below takes the written bytes from its call record,
    // and a failed write must change no state.
    const bool ok = CScriptedKora4Dcs::ExecuteCommand(command, handle, transactionHandle);
    if (ok && m_followControlwords && command->GetCommandId() == kWriteObject && !Calls().empty())
    {
        const SCall call = Calls().back();
        // With two axes 0x6840 passes as axis 1, while 0x7040 gives axis 2 and is ignored. The
        // lower bound is needed because 0x5840 would also divide evenly, with a negative result.
        if (call.subIndex == 0 && call.data.size() >= 2 && (call.index - kControlword) % kAxisStride == 0 &&
            call.index >= kControlword && (call.index - kControlword) / kAxisStride < m_axes)
        {
            FollowControlword(call.index, static_cast<uint16_t>(call.data[0] | (call.data[1] << 8)));
        }
    }
    return ok;
}

void CScriptedDektDcs::FollowControlword(uint16_t index, uint16_t controlword)
{
    const auto statusIndex = static_cast<uint16_t>(index + 1);
    uint16_t status = static_cast<uint16_t>(ValueOf(statusIndex, 0));
    const bool fault = (status & 0x4F) == 0x08;
    if (fault)
    {
        // A fault is left by bit 7 alone; other controlwords leave the statusword in fault.
        if ((controlword & 0x80) != 0)
        {
            status = 0x0040;
        }
    }
    else if ((controlword & 0x02) == 0)
    {
        status = 0x0040;
    }
    else if ((controlword & 0x04) == 0)
    {
        // Quick stop: an enabled axis goes to quick stop active (0x0007), any other state falls
        // back to switch on disabled.
        status = (status & 0x6F) == 0x27 ? 0x0007 : 0x0040;
    }
    else
    {
        // The previous state is not checked, so 0x000F takes an axis from ready to switch on
        // straight to operation enabled.
        switch (controlword & 0x0F)
        {
        case 0x06:
            status = 0x0021;
            break;
        case 0x07:
            status = 0x0023;
            break;
        case 0x0F:
            // Bits 10 and 12 survive a repeated enable; bit 12 is then dropped below if bit 4 is
            // clear.
            status = static_cast<uint16_t>(0x0027 | (status & 0x1400));
            break;
        default:
            break;
        }
    }
    // A new set-point (bit 4) in operation enabled: acknowledged, and the target reached at once.
    if ((status & 0x6F) == 0x27 && (controlword & 0x10) != 0 && m_acknowledgeSetPoints)
    {
        // For a write to 0x6840 the offset is 0x800, so 0x687A is copied to 0x6864.
        const auto axisOffset = static_cast<uint16_t>(index - kControlword);
        SetValue<uint32_t>(static_cast<uint16_t>(0x6064 + axisOffset), 0,
                           ValueOf(static_cast<uint16_t>(0x607A + axisOffset), 0));
        status = static_cast<uint16_t>(status | 0x1400);
    }
    else if ((controlword & 0x10) == 0)
    {
        // Dropping bit 4 ends the handshake and clears the acknowledge; target reached (bit 10)
        // stays.
        status = static_cast<uint16_t>(status & ~0x1000);
    }
    SetValue<uint16_t>(statusIndex, 0, status);
}

bool CScriptedDektDcs::GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                                         CErrorInfo* errorInfo)
{
    const auto found = m_settings.find(std::string(name.c_str()));
    if (layer == Layer::Device && found != m_settings.end())
    {
        // A read with another width fails instead of being cut or padded: the two-byte "AxisId"
        // cannot be read as one byte.
        if (found->second.size() != size)
        {
            return false;
        }
        std::memcpy(buffer, found->second.data(), size);
        return true;
    }
    return CScriptedKora4Dcs::GetLayerParameter(layer, handle, name, buffer, size, errorInfo);
}

bool CScriptedDektDcs::SetLayerParameter(int, uint32_t, const CStdStr&, const void*, uint32_t, CErrorInfo*)
{
    ++m_settingWrites;
    return true;
}

void SetCommandAxis(CCommandRoot& command, uint8_t axis)
{
    CLayerParameterStack stack;
    auto set = std::make_unique<CLayerParameterSet>();
    set->SetLayer(Layer::Application);
    set->AddEntry("AxisId", &axis, 1);
    set->SetValue("AxisId", &axis, 1);
    stack.AddLayerParameterSet(std::move(set));
    command.SetLayerParameterStack(stack);
}
