// The device errors of a device description ("deviceErrors"): CEddDeviceError, one bit of an error
// register with its labels and wizards; CEddDeviceErrorBitfield, an error register, its warning
// mask and its bits; CEddDeviceErrorHistory, where the device keeps its stored errors; and
// CDeviceErrors, the bitfields and histories in document order.
#pragma once

#include "parameters/description/EddDeviceHistory.h"
#include "parameters/model/Labels.h"
#include "parameters/model/ParameterReference.h"

#include <cstdint>
#include <memory>
#include <vector>

class CEddDeviceError
{
public:
    static constexpr int32_t kDiagnosticWizard = 0;
    static constexpr int32_t kTuningWizard = 1;

    CEddDeviceError();
    virtual ~CEddDeviceError();
    virtual CEddDeviceError* Clone() const;
    CEddDeviceError(const CEddDeviceError&) = delete;
    CEddDeviceError& operator=(const CEddDeviceError&) = delete;

    // A wizard type text: "diagnostic" adds 0, "tuning" 1 (exactly); any other adds nothing: false.
    bool AddWizard(const CStdStr& type);

    int32_t GetBit() const { return m_bit; }
    void SetBit(int32_t bit) { m_bit = bit; }
    CLabels& GetLabels() { return m_labels; }
    const CLabels& GetLabels() const { return m_labels; }
    const std::vector<int32_t>& GetWizards() const { return m_wizards; }

private:
    int32_t m_bit = 0;
    CLabels m_labels;
    std::vector<int32_t> m_wizards;
};

class CEddDeviceErrorBitfield
{
public:
    CEddDeviceErrorBitfield();
    virtual ~CEddDeviceErrorBitfield();
    virtual CEddDeviceErrorBitfield* Clone() const;
    CEddDeviceErrorBitfield(const CEddDeviceErrorBitfield&) = delete;
    CEddDeviceErrorBitfield& operator=(const CEddDeviceErrorBitfield&) = delete;

    void CopyFrom(const CEddDeviceErrorBitfield& other);

    CParameterReference& GetErrorRegister() { return m_errorRegister; }
    CParameterReference& GetWarningMask() { return m_warningMask; }
    std::vector<std::unique_ptr<CEddDeviceError>>& Errors() { return m_errors; }
    const std::vector<std::unique_ptr<CEddDeviceError>>& Errors() const { return m_errors; }

private:
    CParameterReference m_errorRegister;
    CParameterReference m_warningMask;
    std::vector<std::unique_ptr<CEddDeviceError>> m_errors;
};

// References: the number of stored errors ("paramNumberOfErrors") and the first error buffer
// ("paramFirstErrorBuffer").
class CEddDeviceErrorHistory : public CEddDeviceHistory<2>
{
public:
    CEddDeviceErrorHistory();
    ~CEddDeviceErrorHistory() override;
    virtual CEddDeviceErrorHistory* Clone() const;

    CParameterReference& GetNumberOfErrors() { return m_references[0]; }
    CParameterReference& GetFirstErrorBuffer() { return m_references[1]; }
};

class CDeviceErrors
{
public:
    CDeviceErrors();
    virtual ~CDeviceErrors();
    CDeviceErrors(const CDeviceErrors&) = delete;
    CDeviceErrors& operator=(const CDeviceErrors&) = delete;

    void CopyFrom(const CDeviceErrors& other);
    void RemoveAll();

    std::vector<std::unique_ptr<CEddDeviceErrorBitfield>>& Bitfields() { return m_bitfields; }
    const std::vector<std::unique_ptr<CEddDeviceErrorBitfield>>& Bitfields() const { return m_bitfields; }
    std::vector<std::unique_ptr<CEddDeviceErrorHistory>>& Histories() { return m_histories; }
    const std::vector<std::unique_ptr<CEddDeviceErrorHistory>>& Histories() const { return m_histories; }

private:
    std::vector<std::unique_ptr<CEddDeviceErrorBitfield>> m_bitfields;
    std::vector<std::unique_ptr<CEddDeviceErrorHistory>> m_histories;
};
