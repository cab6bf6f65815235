/*
 * Answers two lookups of a help-aware dialog from its protected members: the help id of a control
 * and the focus after a click.
 */
#include "core/platform/HelpIdDisposer.h"

CHelpIdDisposer::~CHelpIdDisposer() = default;

void CHelpIdDisposer::OnHelpButtonFocus()
{
}

uint32_t CHelpIdDisposer::FindHelpId(uint32_t controlId) const
{
    const auto found = m_helpIds.find(controlId);
    return found != m_helpIds.end() ? found->second : 0;
}

uint32_t CHelpIdDisposer::FocusAfterClick(bool insideRegion) const
{
    return m_regionControlId != 0 && insideRegion ? m_insideFocusControlId : m_outsideFocusControlId;
}
