/*
 * Prepares and reports the search for a node behind a gateway, while a worker thread does the
 * probing. Setup has to come first, because it stores the node access that the dialog reads
 * through and that the worker copies. OnInitDialog then reads the gateway's name, node id, bit
 * rate and time-out, builds the lists of codes and node ids, and starts the worker with them. From
 * then on the worker's messages drive the rows and the progress bar, and its finished message sets
 * the results and closes the dialog.
 */
#include "api/SearchSubCommunicationDlg.h"

#include "api/SearchSubCommunicationThread.h"
#include "kmx/VirtualCommandSet_Manager.h"

#include <algorithm>

namespace
{
// The codes tried, from the fastest rate down; 5 (no rate), 8 (10 kbit/s) and 9 (automatic)
// never are.
constexpr uint32_t kTriedCodes[] = {0, 1, 2, 3, 4, 6, 7};
// The index is the bit-rate code, so the empty text at 5 has to stay: it keeps code 6 at "50
// kbit/s" and code 7 at "20 kbit/s".
constexpr const char* kBitRateTexts[] = {"1000 kbit/s", "800 kbit/s", "500 kbit/s", "250 kbit/s", "125 kbit/s",
                                         "",            "50 kbit/s",  "20 kbit/s",  "10 kbit/s",  "Automatic bit rate"};
constexpr int kLastNodeId = 127;
// The Exit button moves up and the window gets shorter by two rows.
constexpr int kShrinkPixels = 30;
constexpr const char* kGatewayStack = "CANopen-Gateway";
constexpr const char* kSubDeviceStack = "CANopen";
}

CSearchSubCommunicationDlg::CSearchSubCommunicationDlg()
    : m_worker(std::make_unique<CSearchSubCommunicationThread>())
{
}

CSearchSubCommunicationDlg::~CSearchSubCommunicationDlg()
{
    // The worker holds a pointer to this dialog's message queue, so it has to end before the queue
    // is destroyed.
    m_worker->Stop();
}

void CSearchSubCommunicationDlg::Setup(CVirtualCommandSet_Manager* manager, uint32_t gatewayHandle,
                                       const CStdStr& statusText, int displayMode)
{
    m_access = CGatewayNodeAccess(manager, gatewayHandle);
    SetStatusText(statusText);
    SetDisplayMode(displayMode);
    // The worker takes a copy of the access, so this has to follow the assignment to m_access
    // above.
    m_worker->SetTarget(&GetMessageQueue(), m_access);
}

bool CSearchSubCommunicationDlg::ReadDeviceName(CStdStr* name)
{
    // Before the finished message m_nodeId is still the gateway's own id, so a call during the
    // search asks for the gateway's name.
    return m_access.ReadDeviceName(m_nodeId, name);
}

CStdStr CSearchSubCommunicationDlg::BitRateText(int code)
{
    return code >= 0 && code < static_cast<int>(std::size(kBitRateTexts)) ? CStdStr(kBitRateTexts[code]) : CStdStr();
}

void CSearchSubCommunicationDlg::OnInitDialog()
{
    CSearchViewModel::OnInitDialog();
    if (CVirtualCommandSet_Manager* manager = m_access.GetManager())
    {
        manager->GetDeviceName(m_access.GetGatewayHandle(), &m_gatewayDeviceName, nullptr);
    }
    BuildBitRateList();
    uint32_t ownNodeId = 0;
    // The gateway is addressed as node 0 here, since its real id is only now being read. If that
    // fails on a new dialog, m_nodeId stays 0 and the list below holds all 127 ids instead of 126.
    if (m_access.ReadNodeValue(0, CGatewayNodeAccess::kOwnNodeIdObject, 1, &ownNodeId))
    {
        m_nodeId = static_cast<uint8_t>(ownNodeId);
    }
    m_nodeIds.clear();
    for (int node = 1; node <= kLastNodeId; ++node)
    {
        if (node != m_nodeId)
        {
            m_nodeIds.push_back(static_cast<uint8_t>(node));
        }
    }
    // No rate has been set yet; -1 has no text, so the Baudrate row starts with an empty value.
    ShowGatewaySetting(-1);
    if (IsShownMode())
    {
        ShrinkBy(kShrinkPixels);
        SetProgressRange(kProgressBar, 0, static_cast<uint16_t>(m_nodeIds.size() * m_bitRates.size()));
    }
    // The worker runs on its own copies of the lists, which have to be in place before Start.
    m_worker->SetLists(m_bitRates, m_nodeIds, m_nodeId, m_gatewayCode);
    m_worker->Start();
}

void CSearchSubCommunicationDlg::OnMessage(const SDvxMessage& message)
{
    switch (message.message)
    {
    case kBitRateMessage:
        if (IsShownMode())
        {
            SetProgress(kProgressBar, static_cast<int>(message.wParam));
            // This rewrites every row and so empties the Node-ID value until the next probe
            // message fills it.
            ShowGatewaySetting(static_cast<int>(message.lParam));
        }
        break;
    case kNodeProbeMessage:
        // Kept in the hidden modes too, because BuildResultText reads the bit rate and the node id
        // line from it. After a hit it equals the node found, as that was the last one probed.
        m_triedNodeId = static_cast<uint8_t>(message.lParam);
        if (IsShownMode())
        {
            SetProgress(kProgressBar, static_cast<int>(message.wParam));
            ShowRow(kNodeIdRow, "Node-ID", FormatNumber("%i", m_triedNodeId));
        }
        break;
    case kFinishedMessage:
        if (IsShownMode())
        {
            // The search may end at an early node or by Exit, so the bar is filled whatever the
            // count.
            SetProgress(kProgressBar, Control(kProgressBar).rangeHigh);
        }
        m_found = static_cast<int>(message.wParam);
        m_nodeId = static_cast<uint8_t>(message.lParam);
        // The results are stored before this check, so the getters are right even if the dialog
        // has already ended.
        if (HasEnded())
        {
            break;
        }
        if (ShowsResultMessage())
        {
            ShowResultMessage(m_found != 0 ? BuildResultText() : CStdStr(kNothingFoundText), kResultTitle);
        }
        // The base version is called on purpose: this class's OnOK only stops the worker and would
        // leave the dialog open.
        CSearchViewModel::OnOK();
        break;
    default:
        break;
    }
}

void CSearchSubCommunicationDlg::OnDestroy()
{
    m_worker->Stop();
}

// Asks the node found again, through the gateway, for its name and bit rate; a value that can't be
// read simply loses its line. It also fills m_foundDeviceName, which therefore stays empty in
// display modes without a result message.
CStdStr CSearchSubCommunicationDlg::BuildResultText()
{
    CStdStr text = kFoundText;
    text += "\n\n";
    if (ReadDeviceName(&m_foundDeviceName))
    {
        text += kDeviceLine + m_foundDeviceName + "\n";
    }
    text += CStdStr(kProtocolLine) + kSubDeviceStack + "\n";
    uint32_t code = 0;
    if (m_access.ReadNodeValue(m_triedNodeId, CGatewayNodeAccess::kBitRateObject, CGatewayNodeAccess::kSettingWidth,
                               &code))
    {
        text += kBaudrateLine + BitRateText(static_cast<int>(code)) + "\n";
    }
    if (m_triedNodeId != 0)
    {
        text += kNodeIdLine + FormatNumber("%i", m_triedNodeId) + "\n";
    }
    return text;
}

void CSearchSubCommunicationDlg::OnOK()
{
    m_worker->Stop();
}

void CSearchSubCommunicationDlg::BuildBitRateList()
{
    m_bitRates.clear();
    // The empty list, not the code, tells the worker to leave the gateway alone, since 0 is itself
    // a valid code (1000 kbit/s).
    if (!m_access.ReadNodeValue(0, CGatewayNodeAccess::kBitRateObject, CGatewayNodeAccess::kSettingWidth,
                                &m_gatewayCode))
    {
        m_gatewayCode = 0;
        return;
    }
    CStdStr interfaceName;
    m_access.GetManager()->GetInterfaceName(m_access.GetGatewayHandle(), &interfaceName, nullptr);
    // The time-out sits in a different object for each interface. It is only read for display, and
    // on any other interface the row shows 0 ms.
    const uint16_t timeoutObject = interfaceName.CompareNoCase("USB") == 0     ? CGatewayNodeAccess::kUsbTimeoutObject
                                   : interfaceName.CompareNoCase("RS232") == 0 ? CGatewayNodeAccess::kRs232TimeoutObject
                                                                               : 0;
    if (timeoutObject != 0)
    {
        m_access.ReadNodeValue(0, timeoutObject, CGatewayNodeAccess::kSettingWidth, &m_frameTimeout);
    }
    m_bitRates.assign(std::begin(kTriedCodes), std::end(kTriedCodes));
    // With gateway code 3 the order becomes 3, 0, 1, 2, 4, 6, 7, so the first pass needs no rate
    // change. A code outside the list, such as 9, leaves the order as it is, but is still the one
    // restored at the end.
    MoveValueToFront(m_bitRates, m_gatewayCode);
}

void CSearchSubCommunicationDlg::ShowGatewaySetting(int code)
{
    if (!HasWindow() || !IsShownMode())
    {
        return;
    }
    CStdStr device;
    // m_nodeId is still the gateway's here, because only the finished message replaces it.
    device.Format("%s (Node %i)", m_gatewayDeviceName.c_str(), static_cast<int>(m_nodeId));
    ShowRow(0, "Device", device);
    ShowRow(1, "ProtocolStack", kGatewayStack);
    ShowRow(2, "Baudrate", BitRateText(code));
    ShowRow(3, "Timeout", FormatNumber("%i ms", static_cast<int>(m_frameTimeout)));
    ShowRow(kNodeIdRow, "Node-ID", CStdStr());
    // Rows 5 and 6 are hidden by their empty labels; they are the two rows of 15 pixels that
    // kShrinkPixels takes off the window.
    ShowRow(5, CStdStr(), CStdStr());
    ShowRow(6, CStdStr(), CStdStr());
}
