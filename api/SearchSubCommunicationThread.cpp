/*
 * Moves a gateway through a list of bit rates and probes the listed nodes at each, until one
 * answers. SetTarget and SetLists fill the members that Run reads without a lock, so both have to
 * be called before the thread is started. SetGatewayBitRate makes each change and also the final
 * restore. However the search ends, Run posts a finished message as long as it has a queue.
 */
#include "api/SearchSubCommunicationThread.h"

#include "api/SearchSubCommunicationDlg.h"
#include "core/platform/DvxClock.h"

CSearchSubCommunicationThread::CSearchSubCommunicationThread() = default;

CSearchSubCommunicationThread::~CSearchSubCommunicationThread()
{
    Stop();
}

void CSearchSubCommunicationThread::SetTarget(CDvxMessageQueue* queue, const CGatewayNodeAccess& access)
{
    m_queue = queue;
    m_access = access;
}

void CSearchSubCommunicationThread::SetLists(const std::vector<uint32_t>& bitRates,
                                             const std::vector<uint8_t>& nodeIds, uint8_t gatewayNodeId,
                                             uint32_t startCode)
{
    m_bitRates = bitRates;
    m_nodeIds = nodeIds;
    m_gatewayNodeId = gatewayNodeId;
    m_startCode = startCode;
}

uint32_t CSearchSubCommunicationThread::Run()
{
    SetState(kStateRunning);
    int found = 0;
    uint8_t node = 0;
    // Without a bit-rate list (the gateway's code could not be read) the gateway is not touched.
    if (m_access.GetManager() != nullptr && m_queue != nullptr && !m_bitRates.empty())
    {
        uint64_t count = 0;
        for (const uint32_t code : m_bitRates)
        {
            // A rate that can't be set ends the whole search instead of being skipped, and the
            // start code is then restored below.
            if (IsStopRequested() || !SetGatewayBitRate(code))
            {
                break;
            }
            CDvxClock::Sleep(kSettleMilliseconds);
            // Both kinds of message share one count. With 126 nodes the first rate posts 0, its
            // nodes post 1 to 126 and the second rate posts 127.
            Post(CSearchSubCommunicationDlg::kBitRateMessage, count++, code);
            for (const uint8_t nodeId : m_nodeIds)
            {
                if (IsStopRequested())
                {
                    break;
                }
                Post(CSearchSubCommunicationDlg::kNodeProbeMessage, count++, nodeId);
                // Remembered before the answer is known, so the finished message names the last
                // node probed even without a hit, or 0 if none was.
                node = nodeId;
                uint32_t deviceType = 0;
                // Any successful read is a hit; the value itself isn't looked at.
                if (m_access.ReadNodeValue(nodeId, CGatewayNodeAccess::kDeviceTypeObject, 4, &deviceType))
                {
                    found = 1;
                    break;
                }
            }
            if (found != 0)
            {
                break;
            }
        }
        // Reached after a full pass, a stop request or a failed rate change. If the gateway still
        // has its start code, nothing is written.
        if (found == 0)
        {
            SetGatewayBitRate(m_startCode);
        }
    }
    if (m_queue != nullptr)
    {
        Post(CSearchSubCommunicationDlg::kFinishedMessage, static_cast<uint64_t>(found), node);
    }
    SetState(kStateStopped);
    return 0;
}

bool CSearchSubCommunicationThread::SetGatewayBitRate(uint32_t code)
{
    uint32_t current = 0;
    if (!m_access.ReadNodeValue(m_gatewayNodeId, CGatewayNodeAccess::kBitRateObject,
                                CGatewayNodeAccess::kSettingWidth, &current))
    {
        return false;
    }
    // A gateway already at the code is left alone, so it isn't reset needlessly. Otherwise each
    // step runs only if the one before succeeded: after a failed store there is no reset.
    return current == code || (m_access.WriteBitRateObject(m_gatewayNodeId, code) &&
                               m_access.StoreNode(m_gatewayNodeId) && m_access.ResetNode(m_gatewayNodeId));
}

void CSearchSubCommunicationThread::Post(uint32_t message, uint64_t wParam, int64_t lParam)
{
    // Does not check the queue; Run makes sure it is set before each call.
    m_queue->Post(SDvxMessage{message, wParam, lParam});
}
