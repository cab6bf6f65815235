// COpenNamedNodeDlg: the view-model shared by the open-drive and open-PLC dialogs, which let the
// user pick a device name and a CANopen node id (1 to 127) for a device behind an open protocol
// stack. The two differ only in template, name list and placeholder.
#pragma once

#include "api/ui/DialogViewModel.h"

#include <cstdint>
#include <vector>

class COpenNamedNodeDlg : public CDialogViewModel
{
public:
    static constexpr int kNodeIdList = 7712;

    ~COpenNamedNodeDlg() override;

    // Before the dialog runs: the names offered and the name to start with (when offered; else
    // the name listed last is selected).
    void SetNameSelection(const std::vector<CStdStr>& names) { m_names = names; }
    void SetStartName(const CStdStr& name) { m_chosenName = name; }

    // The choice, read after the dialog ended with OK: the name (empty when none was offered) and
    // the node id.
    const CStdStr& GetChosenName() const { return m_chosenName; }
    int32_t GetNodeId() const { return m_nodeId; }

    void OnInitDialog() override;
    void OnSelect(int controlId, int index) override;

protected:
    COpenNamedNodeDlg(int templateId, int nameList, const char* placeholder);

private:
    void ReadNameSelection();
    void ReadNodeIdSelection();

    int m_nameList;
    const char* m_placeholder;
    int32_t m_nodeId = 0;
    std::vector<CStdStr> m_names;
    CStdStr m_chosenName;
};
