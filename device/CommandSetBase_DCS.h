// CCommandSetBase_DCS: the base of the device command sets, the fixed collections of device
// commands with which a device describes its standard commands. A set follows the device's
// journal and gateway; the base holds only the set's name.
#pragma once

#include "core/text/StdStr.h"

class CCommandJournal;
class CGateway;

class CCommandSetBase_DCS
{
public:
    CCommandSetBase_DCS() = default;
    CCommandSetBase_DCS(const CCommandSetBase_DCS&) = delete;
    CCommandSetBase_DCS& operator=(const CCommandSetBase_DCS&) = delete;
    virtual ~CCommandSetBase_DCS() = default;

    // The base holds no commands: the journal calls do nothing and SetGateway answers false.
    virtual void SetJournal(CCommandJournal* journal);
    virtual void ResetJournal();
    virtual bool SetGateway(CGateway* gateway);

    const CStdStr& GetName() const { return m_name; }
    void SetName(const CStdStr& name) { m_name = name; }

private:
    CStdStr m_name;
};
