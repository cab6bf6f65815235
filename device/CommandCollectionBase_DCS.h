// CCommandCollectionBase_DCS: what the device command groups and command sets have in common. A
// collection has a name and follows the device's journal and gateway; the bare collection holds
// no commands, so the journal calls do nothing, and each kind says what SetGateway answers.
#pragma once

#include "core/text/StdStr.h"

class CCommandJournal;
class CGateway;

class CCommandCollectionBase_DCS
{
public:
    CCommandCollectionBase_DCS() = default;
    CCommandCollectionBase_DCS(const CCommandCollectionBase_DCS&) = delete;
    CCommandCollectionBase_DCS& operator=(const CCommandCollectionBase_DCS&) = delete;
    virtual ~CCommandCollectionBase_DCS() = default;

    virtual void SetJournal(CCommandJournal* journal);
    virtual void ResetJournal();
    virtual bool SetGateway(CGateway* gateway) = 0;

    const CStdStr& GetName() const { return m_name; }
    void SetName(const CStdStr& name) { m_name = name; }

private:
    CStdStr m_name;
};
