/*
 * Turns help requests from a dialog into help ids and sends them to the help sink. F1 goes through
 * OnHelp to OnCommandHelp, while a hit test chooses its id separately; both end in SendToSink.
 */
#include "core/platform/ExtStandaloneResizableDialogHelpProvider.h"

#include <atomic>

namespace
{
// Shared by the whole process; atomic, so threads may read and set it without a lock.
std::atomic<bool> g_helpMenuSwitch{false};
}

CExtStandaloneResizableDialogHelpProvider::CExtStandaloneResizableDialogHelpProvider(int templateId)
    : m_templateId(templateId)
{
}

CExtStandaloneResizableDialogHelpProvider::~CExtStandaloneResizableDialogHelpProvider() = default;

int CExtStandaloneResizableDialogHelpProvider::GetTemplateId() const
{
    return m_templateId;
}

bool CExtStandaloneResizableDialogHelpProvider::OnHelp(int focusControlId, bool shiftDown, bool controlDown,
                                                       bool altDown)
{
    if (shiftDown || controlDown || altDown)
    {
        // F1 with a modifier key is left unhandled.
        return false;
    }
    // The controls of these dialogs are not help-aware themselves, so the dialog takes the request.
    OnCommandHelp(focusControlId);
    // The key counts as handled even if no help id was found or no sink is set.
    return true;
}

uint32_t CExtStandaloneResizableDialogHelpProvider::OnCommandHelp(int focusControlId)
{
    // Zero and negative control ids skip the lookup, as the cast would turn -1 into 4294967295.
    uint32_t helpId = focusControlId > 0 ? FindHelpId(static_cast<uint32_t>(focusControlId)) : 0;
    if (helpId == 0)
    {
        helpId = m_defaultHelpId;
    }
    return SendToSink(helpId);
}

uint32_t CExtStandaloneResizableDialogHelpProvider::OnHelpHitTest(int controlIdAtPoint, bool insideRegion)
{
    uint32_t helpId = controlIdAtPoint > 0 ? FindHelpId(static_cast<uint32_t>(controlIdAtPoint)) : 0;
    if (helpId == 0)
    {
        // A control's own help id wins, then the region's, then the default. Inside a region whose
        // help id is 0 nothing is sent, because the default is not tried there.
        helpId = m_regionControlId != 0 && insideRegion ? m_regionHelpId : m_defaultHelpId;
    }
    return SendToSink(helpId);
}

bool CExtStandaloneResizableDialogHelpProvider::IsHelpMenuEnabled() const
{
    return IsHelpMenuSwitchOn();
}

void CExtStandaloneResizableDialogHelpProvider::OnHelpButtonFocus()
{
    // The qualified name reaches the base version; without it this override would call itself.
    CHelpIdDisposer::OnHelpButtonFocus();
}

bool CExtStandaloneResizableDialogHelpProvider::IsHelpMenuSwitchOn()
{
    return g_helpMenuSwitch.load();
}

void CExtStandaloneResizableDialogHelpProvider::SetHelpMenuSwitch(bool on)
{
    g_helpMenuSwitch.store(on);
}

uint32_t CExtStandaloneResizableDialogHelpProvider::SendToSink(uint32_t helpId)
{
    if (helpId == 0 || m_helpSink == nullptr)
    {
        return 0;
    }
    return static_cast<uint32_t>(m_helpSink->OnHelpRequest(helpId, CStdStr(), CStdStr(), 0, 0, 0, 0, 0, 0));
}
