// The diagnosis of a device description ("deviceDiagnosis"): CEddDeviceDiagnosisHistory, where the
// device keeps its diagnosis messages, with the wizard solutions of the diagnosis; CDeviceDiagnosis,
// the histories in document order.
#pragma once

#include "parameters/description/EddDeviceHistory.h"

#include <memory>
#include <vector>

// References: the maximum number of messages ("paramMaximumMessages"), the newest
// ("paramNewestMessage") and last ("paramLastMessage") message, and the first message buffer
// ("paramFirstMessageBuffer").
class CEddDeviceDiagnosisHistory : public CEddDeviceHistory<4>
{
public:
    CEddDeviceDiagnosisHistory();
    ~CEddDeviceDiagnosisHistory() override;
    virtual CEddDeviceDiagnosisHistory* Clone() const;

    CParameterReference& GetMaximumMessages() { return m_references[0]; }
    CParameterReference& GetNewestMessage() { return m_references[1]; }
    CParameterReference& GetLastMessage() { return m_references[2]; }
    CParameterReference& GetFirstMessageBuffer() { return m_references[3]; }
};

class CDeviceDiagnosis
{
public:
    CDeviceDiagnosis();
    virtual ~CDeviceDiagnosis();
    CDeviceDiagnosis(const CDeviceDiagnosis&) = delete;
    CDeviceDiagnosis& operator=(const CDeviceDiagnosis&) = delete;

    void CopyFrom(const CDeviceDiagnosis& other);

    std::vector<std::unique_ptr<CEddDeviceDiagnosisHistory>>& Histories() { return m_histories; }
    const std::vector<std::unique_ptr<CEddDeviceDiagnosisHistory>>& Histories() const { return m_histories; }

private:
    std::vector<std::unique_ptr<CEddDeviceDiagnosisHistory>> m_histories;
};
