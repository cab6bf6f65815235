// CParameterExportImportDeviceError: the report's record of a device that could not save its
// parameters (kind 1) or restore them (kind 2).
#pragma once

#include "core/text/StdStr.h"

class CParameterExportImportDeviceError
{
public:
    CParameterExportImportDeviceError(int kind = 1, CStdStr description = CStdStr());
    virtual ~CParameterExportImportDeviceError();

    int GetKind() const { return m_kind; }
    const CStdStr& GetDescription() const { return m_description; }
    // "Error Saving Parameters" (kind 1) or "Error Restoring Parameters" (kind 2); false for
    // another kind.
    bool GetTitle(CStdStr* title) const;

private:
    int m_kind;
    CStdStr m_description;
};
