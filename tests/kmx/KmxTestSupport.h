// Helpers of the KMX tests: a gateway that handles the commands a test names, the whole KMX
// catalogue found by asking every command class for every id of its set, and an outline of a
// written description that a test compares with one built from the expected layout.
#pragma once

#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/Command_KMX_Device.h"
#include "core/command/Command_KMX_ErrorHandling.h"
#include "core/command/Command_KMX_Scanning.h"
#include "core/command/Command_KMX_StateMachine.h"
#include "core/gateway/Gateway.h"
#include "core/xml/XXMLFile.h"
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

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace kmxtest
{
// Handles (ends successfully) every command for which the filter answers true and counts the
// commands it was offered.
class CHandlingGateway : public CGateway
{
public:
    explicit CHandlingGateway(std::function<bool(uint32_t)> handles = [](uint32_t) { return true; })
        : m_handles(std::move(handles))
    {
        m_upperLayer = Layer::Application;
        m_lowerLayer = Layer::Device;
    }

    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t /*transactionHandle*/) override
    {
        ++m_offered;
        m_probedWithoutLowerLayer = m_probedWithoutLowerLayer && lowerLayer == nullptr && lowerLayerHandle == 0;
        if (!m_handles(command->GetCommandId()))
        {
            return 0;
        }
        CErrorInfo errorInfo;
        errorInfo.SetError(0x10000001);
        command->SetResult(1, &errorInfo);
        return 1;
    }

    int m_offered = 0;
    bool m_probedWithoutLowerLayer = true;

private:
    std::function<bool(uint32_t)> m_handles;
};

// Every id of the KMX catalogue with its name, found by offering every id of each set code to
// the class of that set.
inline const std::map<uint32_t, std::string>& CatalogueNames()
{
    static const std::map<uint32_t, std::string> names = [] {
        std::map<uint32_t, std::string> found;
        auto scan = [&found](auto command, uint32_t setCode) {
            for (uint32_t number = 0; number <= 0xFFFF; ++number)
            {
                const uint32_t commandId = setCode << 16 | number;
                if (command.InitCommand(commandId))
                {
                    found[commandId] = command.GetName();
                }
            }
        };
        scan(CCommand_KMX_CanOpen(0), 0x1);
        scan(CCommand_KMX_Configuration(0), 0x2);
        scan(CCommand_KMX_DataRecorder(0), 0x3);
        scan(CCommand_KMX_Device(0), 0x4);
        scan(CCommand_KMX_ErrorHandling(0), 0x5);
        scan(CCommand_KMX_EtherCat(0), 0x6);
        scan(CCommand_KMX_Firmware(0), 0x7);
        scan(CCommand_KMX_InputsOutputs(0), 0x8);
        scan(CCommand_KMX_Motion(0), 0x9);
        scan(CCommand_KMX_OperationMode(0), 0xA);
        scan(CCommand_KMX_Parameter(0), 0xB);
        scan(CCommand_KMX_Scada(0), 0xC);
        scan(CCommand_KMX_Scanning(0), 0xD);
        scan(CCommand_KMX_StateMachine(0), 0xE);
        scan(CCommand_KMX_Gateway(0), 0xF);
        return found;
    }();
    return names;
}

// The element tree below the given element, one line per element, indented by two blanks per
// level: the element's name and its "Name" attribute; "Command" elements also carry their id in
// hexadecimal. "ParameterInfo" elements are left out.
inline void Outline(const CXXMLFile::CElement& element, int depth, std::string& text)
{
    if (element.GetName() == "ParameterInfo")
    {
        return;
    }
    text += std::string(2 * depth, ' ') + element.GetName();
    const auto& attributes = element.GetAttributes();
    if (auto name = attributes.find("Name"); name != attributes.end())
    {
        text += " " + name->second;
    }
    if (auto commandId = attributes.find("CommandId"); commandId != attributes.end())
    {
        char hex[16];
        std::snprintf(hex, sizeof(hex), " 0x%X", static_cast<unsigned>(std::stoul(commandId->second)));
        text += hex;
    }
    text += "\n";
    for (const auto& child : element.GetChildren())
    {
        if (child->GetKind() == CXXMLFile::CElementPart::kElement)
        {
            Outline(static_cast<const CXXMLFile::CElement&>(*child), depth + 1, text);
        }
    }
}

inline std::string Outline(const CXXMLFile::CElement& element)
{
    std::string text;
    Outline(element, 0, text);
    return text;
}
} // namespace kmxtest
