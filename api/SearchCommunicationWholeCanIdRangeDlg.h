// CSearchCommunicationWholeCanIdRangeDlg: the communication search that also finds a device's
// node id. Its candidates are those of the communication search that match every name of the
// search setting exactly (the baud rates in the manager's order, the start setting's first); its
// worker runs the test command once per candidate, and on a "CANopen" candidate once per node id
// from 1 to 127, and takes a candidate only when the device then names itself as the handle's
// device. The results are the found flag, the handle open at the end and the node id.
#pragma once

#include "api/SearchCommunicationDlg.h"

#include <cstdint>

class CSearchCommunicationWholeCanIdRangeDlg : public CSearchCommunicationDlg
{
public:
    // Before each candidate and each node id tried: the running progress count.
    static constexpr uint32_t kProgressMessage = 1027;
    // The protocol stack whose candidates are tried at every node id (exactly so).
    static constexpr const char* kCanOpenStack = "CANopen";
    static constexpr int kHighestNodeId = 127;

    CSearchCommunicationWholeCanIdRangeDlg();
    ~CSearchCommunicationWholeCanIdRangeDlg() override;

    // After the modal loop: the node id found (or last tried).
    uint16_t GetNodeId() const { return m_nodeId; }

    void OnInitDialog() override;
    void OnMessage(const SDvxMessage& message) override;

protected:
    // The start setting's rate first, the others in the manager's order.
    void OrderBaudRates(std::vector<uint32_t>& baudrates, uint32_t preferred) const override;
    // A name of the search setting that is given and differs (exactly) from the candidate's.
    bool IsExcluded(const CCommunicationSetting& candidate) const override;

private:
    uint16_t m_nodeId = 0;
};
