// CHelpIdDisposer: the context-help bookkeeping of a help-aware dialog: a default help id, a
// region control with a help id of its own, help ids per control, the controls that take the
// focus after a click inside or outside the region, and the help sink that receives a request.
// No dialog of the library registers help ids and the application offers no help sink, so every
// request ends quietly; dialogs that register ids set the protected members.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <unordered_map>

// What an application may offer to receive help requests.
class CHelpSinkProvider
{
public:
    virtual ~CHelpSinkProvider() = default;
    virtual int OnHelpRequest(uint32_t helpId, const CStdStr& firstText, const CStdStr& secondText, int value1,
                              int value2, int value3, int value4, int value5, int value6) = 0;
};

class CHelpIdDisposer
{
public:
    CHelpIdDisposer() = default;
    virtual ~CHelpIdDisposer();
    virtual void OnHelpButtonFocus();

    // The help id stored for the control, 0 when it has none.
    uint32_t FindHelpId(uint32_t controlId) const;
    // The control that takes the focus after a click inside the region control's window (insideRegion)
    // or elsewhere; 0: none. Without a region control every click is outside.
    uint32_t FocusAfterClick(bool insideRegion) const;

protected:
    uint32_t m_defaultHelpId = 0;
    uint32_t m_regionHelpId = 0;
    uint32_t m_regionControlId = 0;
    uint32_t m_outsideFocusControlId = 0;
    uint32_t m_insideFocusControlId = 0;
    CHelpSinkProvider* m_helpSink = nullptr;
    std::unordered_map<uint32_t, uint32_t> m_helpIds;
};
