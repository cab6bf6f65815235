// CSearchSubCommunicationThread: the worker of the sub-device search. For each bit-rate code of
// its list it sets the gateway's CAN bit rate, waits 500 ms and probes the nodes of its list
// (object 0x1000); it ends at the first node that answers, and otherwise gives the gateway back
// the code it had at the start. It tells the dialog each step through the dialog's queue.
#pragma once

#include "api/GatewayNodeAccess.h"
#include "core/platform/DvxThread.h"
#include "core/platform/DvxMessageQueue.h"

#include <cstdint>
#include <vector>

class CSearchSubCommunicationThread : public CDvxThread
{
public:
    // The wait after the gateway's bit rate was set, before the nodes are asked.
    static constexpr uint32_t kSettleMilliseconds = 500;

    CSearchSubCommunicationThread();
    ~CSearchSubCommunicationThread() override;

    // Where the messages go, and the gateway's node access.
    void SetTarget(CDvxMessageQueue* queue, const CGatewayNodeAccess& access);
    // The codes and node ids to try, the gateway's own node id and the code it had at the start.
    void SetLists(const std::vector<uint32_t>& bitRates, const std::vector<uint8_t>& nodeIds, uint8_t gatewayNodeId,
                  uint32_t startCode);

protected:
    uint32_t Run() override;

private:
    // Reads the gateway's code and, when it differs, writes the new one, stores it and resets
    // the gateway; false when a step fails.
    bool SetGatewayBitRate(uint32_t code);
    void Post(uint32_t message, uint64_t wParam, int64_t lParam);

    CDvxMessageQueue* m_queue = nullptr;
    CGatewayNodeAccess m_access;
    std::vector<uint32_t> m_bitRates;
    std::vector<uint8_t> m_nodeIds;
    uint8_t m_gatewayNodeId = 0;
    uint32_t m_startCode = 0;
};
