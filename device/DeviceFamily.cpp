/*
 * Drives a device from its family's definition: the constructors stamp the error producer and
 * name, InitProtocolStacks adds the stacks, and InitGateway makes the gateway for one stack with
 * its settings. The command group is made late, so gateway and journal changes are passed on when
 * a group exists and are otherwise picked up when GetCommandGroup makes it. The group holds plain
 * pointers to both, so a change of either has to reach it.
 */
#include "device/DeviceFamily.h"

#include "core/xml/XXMLFile.h"
#include "protocol/ProtocolStackManager.h"

#include <algorithm>

namespace
{
constexpr uint32_t kDefaultTimeout = 500;

bool ContainsNoCase(std::span<const char* const> names, const CStdStr& name)
{
    return std::any_of(names.begin(), names.end(),
                       [&name](const char* held) { return name.CompareNoCase(held) == 0; });
}
}

// The definition is held by reference and shared with clones, so it must outlive the device and
// its copies.
CDeviceFamily::CDeviceFamily(const SDeviceFamilyDefinition& definition)
    : m_definition(definition)
{
    StampProducer();
    SetDeviceName(m_definition.deviceName);
}

// The once flag and the command group are left out of the copy, so the new device starts without a
// group and cannot share the source's one.
CDeviceFamily::CDeviceFamily(const CDeviceFamily& source)
    : CDeviceBase(source), m_definition(source.m_definition)
{
    StampProducer();
    CStdStr name;
    source.GetDeviceName(&name);
    SetDeviceName(name);
    CDeviceFamily::SetJournal(source.GetJournal());
}

CCommandGroupStandard_DCS* CDeviceFamily::GetCommandGroup() const
{
    // Concurrent first callers wait for the one that makes the group. A maker that answers null
    // still uses up the flag, so the null stays and later calls do not try again.
    std::call_once(m_commandGroupMade, [this] {
        m_commandGroup = m_definition.makeCommandGroup();
        if (m_commandGroup)
        {
            m_commandGroup->SetGateway(GetGateway());
            m_commandGroup->SetJournal(GetJournal());
        }
    });
    return m_commandGroup.get();
}

CDeviceFamily::~CDeviceFamily()
{
    m_commandGroup.reset();
}

bool CDeviceFamily::GetSupportedProtocolStackNames(std::vector<CStdStr>* names, CErrorInfo*)
{
    if (names == nullptr)
    {
        return false;
    }
    names->assign(m_definition.supportedStacks.begin(), m_definition.supportedStacks.end());
    return true;
}

bool CDeviceFamily::InitProtocolStacks(CErrorInfo* errorInfo)
{
    bool all = true;
    for (const char* stackName : m_definition.initOrder)
    {
        if (!AddProtocolStack(stackName, errorInfo))
        {
            // With three stacks and the second refused, the third is tried only if
            // stopAtFirstFailure is false. Either way the answer is false and the first stack
            // stays added.
            all = false;
            if (m_definition.stopAtFirstFailure)
            {
                break;
            }
        }
    }
    return all;
}

bool CDeviceFamily::InitGateway(const CStdStr& stackName)
{
    // From here until its own SetGateway below, an existing command group still points at the
    // deleted gateway, so both ways out have to update it.
    SetGateway(nullptr);
    const auto found = std::find_if(m_definition.gateways.begin(), m_definition.gateways.end(),
                                    [&stackName](const SDeviceGatewayDefinition& gateway) {
                                        return stackName.CompareNoCase(gateway.stackName) == 0;
                                    });
    if (found == m_definition.gateways.end() || found->makeGateway == nullptr)
    {
        // The command group must not keep the gateway that has just been deleted.
        if (m_commandGroup)
        {
            m_commandGroup->SetGateway(nullptr);
        }
        return false;
    }
    SetGateway(found->makeGateway());
    CGateway* gateway = GetGateway();
    if (gateway != nullptr && gateway->GetParameterSet() != nullptr)
    {
        CParameterSet* settings = gateway->GetParameterSet();
        settings->DeleteAllEntries();
        for (const SDeviceGatewaySetting& setting : m_definition.gatewaySettings)
        {
            // The default is split low byte first: 500 (0x1F4) becomes F4 01 00 00, and a setting
            // of size 2 takes F4 01. A size above 4 would read past the array.
            uint8_t bytes[4] = {static_cast<uint8_t>(setting.defaultValue),
                                static_cast<uint8_t>(setting.defaultValue >> 8),
                                static_cast<uint8_t>(setting.defaultValue >> 16),
                                static_cast<uint8_t>(setting.defaultValue >> 24)};
            // A refused entry ends the declarations, but the gateway stays in use with the
            // settings added before it.
            if (!settings->AddEntry(setting.name, bytes, setting.size))
            {
                break;
            }
        }
    }
    if (m_commandGroup)
    {
        m_commandGroup->SetGateway(gateway);
    }
    return true;
}

bool CDeviceFamily::SetDefaultProtocolStackSettings(CProtocolStackManager* manager, const CStdStr& stackName,
                                                    const CStdStr& interfaceName)
{
    if (manager == nullptr)
    {
        return false;
    }
    // The first rule that matches decides, so the order of the table matters. A matching rate of 0
    // ends the search with false and shields the stack or interface from later rules.
    for (const SDeviceDefaultSettingsRule& rule : m_definition.defaultSettings)
    {
        const CStdStr& compared = rule.kind == SDeviceDefaultSettingsRule::Stack ? stackName : interfaceName;
        if (compared != rule.name)
        {
            continue;
        }
        if (rule.transferRate == 0)
        {
            return false;
        }
        return manager->SetDefaultSettings(stackName, interfaceName, rule.transferRate, kDefaultTimeout, nullptr);
    }
    return false;
}

void CDeviceFamily::SetJournal(CCommandJournal* journal)
{
    CDeviceBase::SetJournal(journal);
    if (m_commandGroup)
    {
        m_commandGroup->SetJournal(journal);
    }
}

void CDeviceFamily::ResetJournal()
{
    CDeviceBase::ResetJournal();
    if (m_commandGroup)
    {
        m_commandGroup->ResetJournal();
    }
}

bool CDeviceFamily::GetCommandInfo(CStdStr* text)
{
    if (text == nullptr)
    {
        return false;
    }
    CXXMLFile file;
    CXXMLFile::CElement* commandInfo = CXXMLFile::CElement::AddChildElement(file.GetRootElement());
    if (commandInfo == nullptr)
    {
        return false;
    }
    commandInfo->SetName("CommandInfo");
    CCommandGroupStandard_DCS* group = GetCommandGroup();
    // A device without a command group counts as written and leaves "CommandInfo" empty. The text
    // is handed out even when the group fails.
    const bool written = group == nullptr || group->WriteCommandInfo(&file, commandInfo) != nullptr;
    file.WriteText(text);
    return written;
}

bool CDeviceFamily::InitErrorHandling()
{
    if (GetErrorHandling() == nullptr)
    {
        return false;
    }
    StampProducer();
    return true;
}

void CDeviceFamily::StampProducer()
{
    if (GetErrorHandling() != nullptr)
    {
        CErrorProducer producer;
        producer.Init(Layer::Device, m_definition.producerName);
        GetErrorHandling()->SetProducer(&producer);
    }
}

bool CDeviceFamily::IsProtocolStackSupported(const CStdStr& stackName)
{
    return ContainsNoCase(m_definition.supportedStacks, stackName);
}
