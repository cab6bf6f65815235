// CExtStandaloneResizableDialogHelpProvider: the base of the library's resizable dialogs with
// context help. F1, the help command and help hit tests become help ids (CHelpIdDisposer) that
// go to the help sink; a right click offers the one-item help menu while the process-wide help
// menu switch is on (nothing turns it on but a program that wants the menu).
#pragma once

#include "core/platform/DialogService.h"
#include "core/platform/HelpIdDisposer.h"

class CExtStandaloneResizableDialogHelpProvider : public CHelpIdDisposer, public IDialogHelp
{
public:
    // The help menu's one command and its texts.
    static constexpr int kHelpCommandId = 57670;
    static constexpr const char* kHelpMenuText = "&Help";
    static constexpr const char* kHelpMenuAccelerator = "F1";

    explicit CExtStandaloneResizableDialogHelpProvider(int templateId);
    ~CExtStandaloneResizableDialogHelpProvider() override;

    int GetTemplateId() const;

    bool OnHelp(int focusControlId, bool shiftDown, bool controlDown, bool altDown) override;
    uint32_t OnCommandHelp(int focusControlId) override;
    // A help hit test at a point over that control (0: none), inside the region control's window
    // or not; answers the sink's result, 0 when there is none.
    uint32_t OnHelpHitTest(int controlIdAtPoint, bool insideRegion);
    bool IsHelpMenuEnabled() const override;
    void OnHelpButtonFocus() override;

    // The process-wide help menu switch, off at start.
    static bool IsHelpMenuSwitchOn();
    static void SetHelpMenuSwitch(bool on);

private:
    uint32_t SendToSink(uint32_t helpId);

    int m_templateId;
};
