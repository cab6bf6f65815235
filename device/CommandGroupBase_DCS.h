// CCommandGroupBase_DCS: the base of the device command groups. A device owns one group, which
// holds the device's command sets, follows the device's journal and gateway and describes the
// sets in the command-information XML; the base holds only the group's name.
#pragma once

#include "core/text/StdStr.h"

class CCommandJournal;
class CGateway;

class CCommandGroupBase_DCS
{
public:
    CCommandGroupBase_DCS() = default;
    CCommandGroupBase_DCS(const CCommandGroupBase_DCS&) = delete;
    CCommandGroupBase_DCS& operator=(const CCommandGroupBase_DCS&) = delete;
    virtual ~CCommandGroupBase_DCS() = default;

    // The base holds no sets: the journal calls do nothing and SetGateway answers true.
    virtual void SetJournal(CCommandJournal* journal);
    virtual void ResetJournal();
    virtual bool SetGateway(CGateway* gateway);

    const CStdStr& GetName() const { return m_name; }
    void SetName(const CStdStr& name) { m_name = name; }

private:
    CStdStr m_name;
};
