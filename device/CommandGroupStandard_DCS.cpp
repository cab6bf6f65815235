/*
 * Passes journal, gateway and XML writing on to the owned command sets in the order they were
 * added. The family constructors fill that list through AddCommandSet. Adding a set hands it no
 * journal or gateway, so sets belong in the group before those are distributed.
 */
#include "device/CommandGroupStandard_DCS.h"

CCommandGroupStandard_DCS::CCommandGroupStandard_DCS()
{
    SetName("Standard");
}

void CCommandGroupStandard_DCS::SetJournal(CCommandJournal* journal)
{
    for (const auto& commandSet : m_commandSets)
    {
        commandSet->SetJournal(journal);
    }
}

void CCommandGroupStandard_DCS::ResetJournal()
{
    for (const auto& commandSet : m_commandSets)
    {
        commandSet->ResetJournal();
    }
}

bool CCommandGroupStandard_DCS::SetGateway(CGateway* gateway)
{
    for (const auto& commandSet : m_commandSets)
    {
        // Nothing is rolled back on refusal: if the third of four sets refuses, the first two keep
        // the new gateway and the fourth is never asked.
        if (!commandSet->SetGateway(gateway))
        {
            return false;
        }
    }
    return true;
}

void CCommandGroupStandard_DCS::AddCommandSet(std::unique_ptr<CCommandSet_DCS> commandSet)
{
    // A null set is dropped silently, which lets the loops above and below dereference each entry
    // unchecked.
    if (commandSet)
    {
        m_commandSets.push_back(std::move(commandSet));
    }
}

CXXMLFile::CElement* CCommandGroupStandard_DCS::WriteCommandInfo(CXXMLFile* file, CXXMLFile::CElement* parent) const
{
    if (file == nullptr || parent == nullptr)
    {
        return nullptr;
    }
    // The element joins the parent before any set is written, so it stays there even if a set
    // fails.
    CXXMLFile::CElement* element = CXXMLFile::CElement::AddChildElement(parent);
    if (element == nullptr)
    {
        return nullptr;
    }
    element->SetName("CommandGroup");
    element->SetAttribute("Name", GetName());
    for (const auto& commandSet : m_commandSets)
    {
        if (commandSet->WriteCommandInfo(file, element) == nullptr)
        {
            // Sets already written remain in the element; the later ones are left out.
            break;
        }
    }
    return element;
}

CCommandGroupStandard_DCS_Kora::CCommandGroupStandard_DCS_Kora()
{
    // The base constructor has already run, so the name is set and the list is ready to be filled.
    InitCommandSets();
}

void CCommandGroupStandard_DCS_Kora::InitCommandSets()
{
    // The order of these calls is the order of the sets in the XML and in GetCommandSets.
    AddCommandSet(std::make_unique<CCommandSetObjectDictionary_DCS_Kora>());
    AddCommandSet(std::make_unique<CCommandSetNetworkManagement_DCS_Kora>());
    AddCommandSet(std::make_unique<CCommandSetGeneralGateway_DCS_Kora>());
    AddCommandSet(std::make_unique<CCommandSetLayerSettingServices_DCS_Kora>());
}

CCommandGroupStandard_DCS_Lumo::CCommandGroupStandard_DCS_Lumo()
{
    InitCommandSets();
}

void CCommandGroupStandard_DCS_Lumo::InitCommandSets()
{
    AddCommandSet(std::make_unique<CCommandSetObjectDictionary_DCS_Lumo>());
    AddCommandSet(std::make_unique<CCommandSetNetworkManagement_DCS_Lumo>());
    AddCommandSet(std::make_unique<CCommandSetGeneralGateway_DCS_Lumo>());
    AddCommandSet(std::make_unique<CCommandSetLayerSettingServices_DCS_Lumo>());
    // Among the groups that build their own sets, only this one has a fifth, for device control;
    // it goes last to keep the set order.
    AddCommandSet(std::make_unique<CCommandSetDeviceControl_DCS_Lumo>());
}

CCommandGroupStandard_DCS_Lumo2::CCommandGroupStandard_DCS_Lumo2()
{
    InitCommandSets();
}

void CCommandGroupStandard_DCS_Lumo2::InitCommandSets()
{
    AddCommandSet(std::make_unique<CCommandSetObjectDictionary_DCS_Lumo2>());
    AddCommandSet(std::make_unique<CCommandSetNetworkManagement_DCS_Lumo2>());
    AddCommandSet(std::make_unique<CCommandSetGeneralGateway_DCS_Lumo2>());
    AddCommandSet(std::make_unique<CCommandSetLayerSettingServices_DCS_Lumo2>());
}

CCommandGroupStandard_DCS_Dekt::CCommandGroupStandard_DCS_Dekt()
{
    InitCommandSets();
}

// Three sets only: this family gets no layer setting services set.
void CCommandGroupStandard_DCS_Dekt::InitCommandSets()
{
    AddCommandSet(std::make_unique<CCommandSetObjectDictionary_DCS_Dekt>());
    AddCommandSet(std::make_unique<CCommandSetNetworkManagement_DCS_Dekt>());
    AddCommandSet(std::make_unique<CCommandSetGeneralGateway_DCS_Dekt>());
}
