/*
 * Extends the communication search to node ids and limits it to the names the caller fixed. It
 * brings its own worker, which reports progress separately from the candidate index and delivers
 * the node id with the finished message. The dialog's rows and bar are touched just in the shown
 * mode; the search itself runs in either case.
 */
#include "api/SearchCommunicationWholeCanIdRangeDlg.h"

#include "api/SearchCommunicationWholeCanIdRangeThread.h"

#include <algorithm>

namespace
{
// The rows the dialog keeps room for at least, beside the open levels' rows.
constexpr int kRowsKept = 6;
}

CSearchCommunicationWholeCanIdRangeDlg::CSearchCommunicationWholeCanIdRangeDlg()
    : CSearchCommunicationDlg(std::make_unique<CSearchCommunicationWholeCanIdRangeThread>())
{
}

CSearchCommunicationWholeCanIdRangeDlg::~CSearchCommunicationWholeCanIdRangeDlg() = default;

void CSearchCommunicationWholeCanIdRangeDlg::OnInitDialog()
{
    // The direct base's version is bypassed because it would scale the bar by candidates and start
    // the worker itself.
    CSearchViewModel::OnInitDialog();
    BuildCandidates();
    if (IsShownMode())
    {
        int range = 0;
        for (const CCommunicationSetting& candidate : GetCandidates())
        {
            // A candidate on the kCanOpenStack stack counts one step for each node id, others one
            // step: one such candidate and two others give kHighestNodeId + 2.
            range += candidate.stackName == kCanOpenStack ? kHighestNodeId : 1;
        }
        SetProgressRange(kProgressBar, 0, range);
        ShowCandidate(0);
        // Two open levels make 4 rows, so the dialog shrinks by 2; four open levels make 6 and it
        // keeps its size.
        const int shown = 2 + CountOpenLevels();
        if (shown < kRowsKept)
        {
            ShrinkBy((kRowsKept - shown) * kPixelsPerRow);
        }
    }
    StartWorker();
}

void CSearchCommunicationWholeCanIdRangeDlg::OnMessage(const SDvxMessage& message)
{
    switch (message.message)
    {
    case kCandidateMessage:
        if (IsShownMode())
        {
            ShowCandidate(static_cast<size_t>(message.wParam));
        }
        break;
    case kProgressMessage:
        if (IsShownMode())
        {
            SetProgress(kProgressBar, std::min(static_cast<int>(message.wParam), Control(kProgressBar).rangeHigh));
        }
        break;
    case kFinishedMessage:
        if (IsShownMode())
        {
            SetProgress(kProgressBar, Control(kProgressBar).rangeHigh);
        }
        // The node id is stored before Finish, which may end the dialog, and so is kept after a
        // cancel too.
        m_nodeId = static_cast<uint16_t>(message.lParam);
        Finish(static_cast<int>(message.wParam));
        break;
    default:
        break;
    }
}

void CSearchCommunicationWholeCanIdRangeDlg::OrderBaudRates(std::vector<uint32_t>& baudrates,
                                                            uint32_t preferred) const
{
    // No sort follows, unlike in the base class, so the other rates are not put in descending
    // order.
    MoveValueToFront(baudrates, preferred);
}

bool CSearchCommunicationWholeCanIdRangeDlg::IsExcluded(const CCommunicationSetting& candidate) const
{
    const CCommunicationSetting& search = GetSearchSetting();
    // An empty name matches everything. With only an interface given, candidates on other
    // interfaces are dropped whatever their device or port.
    const auto differs = [](const CStdStr& wanted, const CStdStr& name) { return !wanted.empty() && wanted != name; };
    return differs(search.virtualDeviceName, candidate.virtualDeviceName) ||
           differs(search.deviceName, candidate.deviceName) || differs(search.stackName, candidate.stackName) ||
           differs(search.interfaceName, candidate.interfaceName) ||
           differs(search.portName, candidate.portName) ||
           (search.baudrate != 0 && search.baudrate != candidate.baudrate);
}
