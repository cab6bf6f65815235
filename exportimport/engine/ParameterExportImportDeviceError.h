// CParameterExportImportDeviceError: the report's record of a device that could not save its
// parameters (kind 1) or restore them (kind 2), with the device's code for it (0 for none).
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CParameterExportImportDeviceError
{
public:
    CParameterExportImportDeviceError(int kind = 1, CStdStr description = CStdStr(), uint32_t errorCode = 0);
    virtual ~CParameterExportImportDeviceError();

    int GetKind() const { return m_kind; }
    const CStdStr& GetDescription() const { return m_description; }
    uint32_t GetErrorCode() const { return m_errorCode; }
    // The library's code for a kind whose device gave none: "Parameter Store Error" (1) or
    // "Parameter Restore Error" (2).
    static uint32_t CauseCode(int kind);
    // "Error Saving Parameters" (kind 1) or "Error Restoring Parameters" (kind 2); false for
    // another kind.
    bool GetTitle(CStdStr* title) const;

private:
    int m_kind;
    CStdStr m_description;
    uint32_t m_errorCode;
};
