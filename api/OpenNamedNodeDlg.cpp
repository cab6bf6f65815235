/*
 * Fills a name list and a node id list when the dialog opens and turns the selected texts back
 * into a name and a number. The Read methods run after the initial fill and after each selection,
 * so the getters follow what the lists show.
 */
#include "api/OpenNamedNodeDlg.h"

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr int kHighestNodeId = 127;
// "Node " before each node id.
constexpr int kNodePrefixLength = 5;

// The selected item's text; empty when none is selected.
CStdStr SelectedText(const SUiControlState& list)
{
    return list.selected >= 0 && list.selected < static_cast<int>(list.items.size())
               ? list.items[static_cast<size_t>(list.selected)]
               : CStdStr();
}
}

// The placeholder is kept as a pointer, so its text must outlive the dialog; a string literal
// does.
COpenNamedNodeDlg::COpenNamedNodeDlg(int templateId, int nameList, const char* placeholder)
    : CDialogViewModel(templateId), m_nameList(nameList), m_placeholder(placeholder)
{
}

COpenNamedNodeDlg::~COpenNamedNodeDlg() = default;

void COpenNamedNodeDlg::OnInitDialog()
{
    ClearItems(m_nameList);
    ClearItems(kNodeIdList);
    for (const CStdStr& name : m_names)
    {
        const std::vector<CStdStr>& items = Control(m_nameList).items;
        if (std::find(items.begin(), items.end(), name) == items.end())
        {
            AddItem(m_nameList, name);
        }
    }
    if (Control(m_nameList).items.empty())
    {
        AddItem(m_nameList, m_placeholder);
    }
    const std::vector<CStdStr>& items = Control(m_nameList).items;
    const auto start = std::find(items.begin(), items.end(), m_chosenName);
    // With items A and B and a start name C, which is not offered, the index is 2 - 1 = 1, so B is
    // selected. This search must precede ReadNameSelection, which overwrites m_chosenName.
    SetSelected(m_nameList, start != items.end() ? static_cast<int>(start - items.begin())
                                                 : static_cast<int>(items.size()) - 1);
    for (int nodeId = 1; nodeId <= kHighestNodeId; ++nodeId)
    {
        CStdStr text;
        text.Format("Node %i", nodeId);
        AddItem(kNodeIdList, text);
    }
    SetSelected(kNodeIdList, 0);
    ReadNameSelection();
    ReadNodeIdSelection();
}

void COpenNamedNodeDlg::OnSelect(int controlId, int index)
{
    CDialogViewModel::OnSelect(controlId, index);
    if (controlId == m_nameList)
    {
        ReadNameSelection();
    }
    else if (controlId == kNodeIdList)
    {
        ReadNodeIdSelection();
    }
}

void COpenNamedNodeDlg::ReadNameSelection()
{
    const CStdStr text = SelectedText(Control(m_nameList));
    m_chosenName = text == m_placeholder ? CStdStr() : text;
}

void COpenNamedNodeDlg::ReadNodeIdSelection()
{
    CStdStr text = SelectedText(Control(kNodeIdList));
    if (!text.empty())
    {
        // Cuts off the prefix: "Node 12" becomes "12" and gives 12. With nothing selected the text
        // stays empty and strtol yields 0.
        text = text.Mid(kNodePrefixLength, static_cast<int>(text.size()));
    }
    m_nodeId = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}
