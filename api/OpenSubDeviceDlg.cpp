/*
 * Runs three independent lists from one table, kLists, whose rows tie a control id and placeholder
 * to the members holding the offered texts and the chosen one. Filling and reading loop over the
 * rows, so a further list needs a row and its members, not new code.
 */
#include "api/OpenSubDeviceDlg.h"

// In the order the lists are filled.
const COpenSubDeviceDlg::SList COpenSubDeviceDlg::kLists[3] = {
    {kProtocolStackList, "No Protocol Stack", &COpenSubDeviceDlg::m_stackNames, &COpenSubDeviceDlg::m_chosenStack},
    {kDeviceList, "No Subdevice", &COpenSubDeviceDlg::m_deviceNames, &COpenSubDeviceDlg::m_chosenDevice},
    {kBitRateList, "No Bit Rate", &COpenSubDeviceDlg::m_bitRates, &COpenSubDeviceDlg::m_chosenBitRate},
};

COpenSubDeviceDlg::COpenSubDeviceDlg() : CDialogViewModel(kTemplateId)
{
}

COpenSubDeviceDlg::~COpenSubDeviceDlg() = default;

void COpenSubDeviceDlg::SetSelection(const std::vector<CStdStr>& stackNames, const std::vector<CStdStr>& deviceNames,
                                     const std::vector<CStdStr>& bitRates)
{
    m_stackNames = stackNames;
    m_deviceNames = deviceNames;
    m_bitRates = bitRates;
}

void COpenSubDeviceDlg::OnInitDialog()
{
    for (const SList& list : kLists)
    {
        ClearItems(list.id);
        for (const CStdStr& text : this->*list.offered)
        {
            if (!text.empty())
            {
                AddItem(list.id, text);
            }
        }
        // Tested after the empty texts were dropped, so an offer of nothing but empty texts also
        // ends with the placeholder.
        if (Control(list.id).items.empty())
        {
            AddItem(list.id, list.placeholder);
        }
        SetSelected(list.id, 0);
        ReadSelection(list);
    }
}

void COpenSubDeviceDlg::OnSelect(int controlId, int index)
{
    CDialogViewModel::OnSelect(controlId, index);
    for (const SList& list : kLists)
    {
        if (list.id == controlId)
        {
            ReadSelection(list);
        }
    }
}

void COpenSubDeviceDlg::ReadSelection(const SList& list)
{
    const SUiControlState& control = Control(list.id);
    const CStdStr text = control.selected >= 0 && control.selected < static_cast<int>(control.items.size())
                             ? control.items[static_cast<size_t>(control.selected)]
                             : CStdStr();
    // Writes through the row's member pointer, for example to m_chosenStack for the protocol stack
    // list. The placeholder is stored as an empty text, so callers never receive it as a name.
    this->*list.chosen = text == list.placeholder ? CStdStr() : text;
}
