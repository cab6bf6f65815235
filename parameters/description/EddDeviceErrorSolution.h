// CEddDeviceErrorSolution: which wizard ("deviceErrorSolution": 1 diagnostic, 2 tuning, 0 none)
// helps with which enumerated errors (the uniqueIDs of their enumeration entries).
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <vector>

class CEddDeviceErrorSolution
{
public:
    static constexpr int32_t kNoWizard = 0;
    static constexpr int32_t kDiagnosticWizard = 1;
    static constexpr int32_t kTuningWizard = 2;

    CEddDeviceErrorSolution();
    virtual ~CEddDeviceErrorSolution();
    virtual CEddDeviceErrorSolution* Clone() const;
    CEddDeviceErrorSolution(const CEddDeviceErrorSolution&) = delete;
    CEddDeviceErrorSolution& operator=(const CEddDeviceErrorSolution&) = delete;

    // The wizard type text: "diagnostic" 1, "tuning" 2 (exactly), any other 0.
    void SetWizardKind(const CStdStr& type);
    void AddEnumEntry(const CStdStr& uniqueIDRef) { m_enumEntries.push_back(uniqueIDRef); }

    int32_t GetWizardKind() const { return m_wizardKind; }
    const std::vector<CStdStr>& GetEnumEntries() const { return m_enumEntries; }

private:
    int32_t m_wizardKind = kNoWizard;
    std::vector<CStdStr> m_enumEntries;
};
