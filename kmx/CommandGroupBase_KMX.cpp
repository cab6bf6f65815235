/*
 * Keeps the command sets of a group and passes journal and gateway on to them, walking the sets in
 * the order in which they were added. A derived constructor fills the list through AddCommandSets;
 * a later description call hands a layout to WriteLayout, which looks each kind up among the held
 * sets and lets it write itself into the XML tree.
 */
#include "kmx/CommandGroupBase_KMX.h"

#include <cstring>

void CCommandGroupBase_KMX::SetJournal(CCommandJournal* journal)
{
    for (const auto& commandSet : m_commandSets)
    {
        commandSet->SetJournal(journal);
    }
}

void CCommandGroupBase_KMX::ResetJournal()
{
    for (const auto& commandSet : m_commandSets)
    {
        commandSet->ResetJournal();
    }
}

bool CCommandGroupBase_KMX::InitGateway(CGateway* gateway)
{
    for (const auto& commandSet : m_commandSets)
    {
        if (!commandSet->InitGateway(gateway))
        {
            return false;
        }
    }
    return true;
}

void CCommandGroupBase_KMX::AddCommandSets(std::initializer_list<ECommandSet_KMX> kinds)
{
    for (ECommandSet_KMX kind : kinds)
    {
        // A kind added twice would be held twice, but FindCommandSet reaches only the first.
        m_commandSets.push_back(std::make_unique<CCommandSet_KMX>(kind));
    }
}

CCommandSet_KMX* CCommandGroupBase_KMX::FindCommandSet(ECommandSet_KMX kind) const
{
    for (const auto& commandSet : m_commandSets)
    {
        if (commandSet->GetKind() == kind)
        {
            return commandSet.get();
        }
    }
    return nullptr;
}

CXXMLFile::CElement* CCommandGroupBase_KMX::WriteLayout(CXXMLFile* file, CXXMLFile::CElement* parent,
                                                        std::span<const SLayoutItem> layout)
{
    if (file == nullptr || parent == nullptr)
    {
        return nullptr;
    }
    CXXMLFile::CElement* group = CXXMLFile::CElement::AddChildElement(parent);
    if (group == nullptr)
    {
        return nullptr;
    }
    group->SetName("CommandGroup");
    group->SetAttribute("Name", m_name);

    bool failed = false;
    bool errorHandlingAppended = false;
    for (const SLayoutItem& item : layout)
    {
        if (failed && errorHandlingAppended)
        {
            return nullptr;
        }
        CXXMLFile::CElement* container = group;
        if (item.category != nullptr)
        {
            container = CXXMLFile::CElement::AddChildElement(group);
            if (container != nullptr)
            {
                container->SetName("CommandGroupSets");
                container->SetAttribute("Name", item.category);
            }
            errorHandlingAppended = errorHandlingAppended || std::strcmp(item.category, "Error Handling") == 0;
        }
        for (ECommandSet_KMX kind : item.sets)
        {
            if (failed)
            {
                break;
            }
            CCommandSet_KMX* commandSet = FindCommandSet(kind);
            // A kind that the group does not hold is skipped without failing. A held set that
            // answers null, as one of the form NotDescribed does, fails the whole description; so
            // does a container that could not be appended, because the set refuses a null parent.
            failed = commandSet != nullptr && commandSet->WriteCommandSetInfo(file, container) == nullptr;
        }
    }
    // After a failure the elements appended so far stay in the parent.
    return failed ? nullptr : group;
}
