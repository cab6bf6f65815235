// CCommandGroupBase_KMX: the base of the KMX command groups. A group is the fixed list of command
// sets that one virtual device kind offers: it owns the sets, hands the virtual device's journal
// and gateway to every command they hold and lays the sets out in its XML description.
#pragma once

#include "core/text/StdStr.h"
#include "core/xml/XXMLFile.h"
#include "kmx/CommandSet_KMX.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

class CCommandJournal;
class CGateway;

class CCommandGroupBase_KMX
{
public:
    CCommandGroupBase_KMX() = default;
    CCommandGroupBase_KMX(const CCommandGroupBase_KMX&) = delete;
    CCommandGroupBase_KMX& operator=(const CCommandGroupBase_KMX&) = delete;

    virtual CStdStr GetName() const { return m_name; }
    virtual ~CCommandGroupBase_KMX() = default;
    // Passed on to every set in member order. InitGateway answers false at the first set that
    // refuses (the later sets keep their gateway), true otherwise and for a group without sets.
    virtual void SetJournal(CCommandJournal* journal);
    virtual void ResetJournal();
    virtual bool InitGateway(CGateway* gateway);

    // The sets in member order.
    size_t GetCommandSetCount() const { return m_commandSets.size(); }
    const CCommandSet_KMX& GetCommandSet(size_t position) const { return *m_commandSets.at(position); }

protected:
    // One item of a group's description: the sets of a category, written into a
    // "CommandGroupSets" element of that name, or (without a category) sets written straight
    // into the "CommandGroup" element.
    struct SLayoutItem
    {
        const char* category;
        std::initializer_list<ECommandSet_KMX> sets;
    };

    void SetName(const CStdStr& name) { m_name = name; }
    // Creates the sets and appends them to the members.
    void AddCommandSets(std::initializer_list<ECommandSet_KMX> kinds);
    // Appends the "CommandGroup" element with the group's name to the parent and walks the
    // layout. A set that fails to describe itself stops the description: the categories that
    // follow are still appended, empty, up to and including "Error Handling", and the answer is
    // null. Null as well for a null file or parent.
    CXXMLFile::CElement* WriteLayout(CXXMLFile* file, CXXMLFile::CElement* parent, std::span<const SLayoutItem> layout);

private:
    CCommandSet_KMX* FindCommandSet(ECommandSet_KMX kind) const;

    CStdStr m_name;
    std::vector<std::unique_ptr<CCommandSet_KMX>> m_commandSets;
};
