// CCommandSetBase_KMX: the base of the KMX command sets. A set bundles the commands of one topic
// for the command groups; the base holds its display name and declares the passes that hand a
// journal and a gateway to the set's commands.
#pragma once

#include "core/text/StdStr.h"

class CCommandJournal;
class CGateway;

class CCommandSetBase_KMX
{
public:
    CCommandSetBase_KMX() = default;
    CCommandSetBase_KMX(const CCommandSetBase_KMX&) = delete;
    CCommandSetBase_KMX& operator=(const CCommandSetBase_KMX&) = delete;
    virtual ~CCommandSetBase_KMX() = default;

    // The base holds no commands: the journal passes do nothing and InitGateway answers false.
    virtual void SetJournal(CCommandJournal* /*journal*/) {}
    virtual void ResetJournal() {}
    virtual bool InitGateway(CGateway* /*gateway*/) { return false; }

    // Display names are not unique; nothing looks a set up by its name.
    const CStdStr& GetDisplayName() const { return m_displayName; }

protected:
    CStdStr m_displayName;
};
