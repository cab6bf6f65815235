// CParameterCommError: one communication error of a device description ("communicationError"):
// its uniqueID, error code and labels. A conditional support that names it holds a copy.
// CCommErrors: the description's communication errors, in document order.
#pragma once

#include "parameters/model/Labels.h"

#include <cstdint>
#include <memory>
#include <vector>

class CArchive;

class CParameterCommError
{
public:
    CParameterCommError();
    virtual ~CParameterCommError();
    virtual CParameterCommError* Clone() const;
    CParameterCommError(const CParameterCommError&) = delete;
    CParameterCommError& operator=(const CParameterCommError&) = delete;

    void Reset();
    void CopyFrom(const CParameterCommError& other);
    // uniqueID, error code, labels; a load that fails leaves the error as after Reset.
    void Serialize(CArchive& archive);

    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    int32_t GetErrorCode() const { return m_errorCode; }
    void SetErrorCode(int32_t errorCode) { m_errorCode = errorCode; }
    CLabels& GetLabels() { return m_labels; }
    const CLabels& GetLabels() const { return m_labels; }

private:
    CStdStr m_uniqueID;
    int32_t m_errorCode = 0;
    CLabels m_labels;
};

class CCommErrors
{
public:
    CCommErrors();
    virtual ~CCommErrors();
    CCommErrors(const CCommErrors&) = delete;
    CCommErrors& operator=(const CCommErrors&) = delete;

    void CopyFrom(const CCommErrors& other);

    std::vector<std::unique_ptr<CParameterCommError>>& Errors() { return m_errors; }
    const std::vector<std::unique_ptr<CParameterCommError>>& Errors() const { return m_errors; }

private:
    std::vector<std::unique_ptr<CParameterCommError>> m_errors;
};
