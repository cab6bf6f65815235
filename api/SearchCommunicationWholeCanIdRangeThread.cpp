/*
 * Tries the candidate settings on the handle one after another until a device answers and names
 * itself as the expected one. Run applies a candidate, lets it settle and hands each try to
 * TestAtNode, which prepares the test command's layer settings, executes it and then lets
 * IsExpectedDevice compare the names. Candidates, manager, test command and dialog have to be set
 * before the thread starts; if one is missing, no candidate is tried. The dialog gets its result
 * through SetResult before the finished message is posted, so the result is there when that
 * message is handled.
 */
#include "api/SearchCommunicationWholeCanIdRangeThread.h"

#include "api/GatewayNodeAccess.h"
#include "api/SearchCommunicationWholeCanIdRangeDlg.h"
#include "core/command/Command_KMX_Scanning.h"
#include "core/command/KmxCommandIds.h"
#include "core/platform/DvxClock.h"
#include "kmx/VirtualCommandSet_Manager.h"

#include <cstring>
#include <vector>

namespace
{
using Dlg = CSearchCommunicationWholeCanIdRangeDlg;
}

CSearchCommunicationWholeCanIdRangeThread::CSearchCommunicationWholeCanIdRangeThread() = default;

CSearchCommunicationWholeCanIdRangeThread::~CSearchCommunicationWholeCanIdRangeThread()
{
    // Run is this class's override and uses its members, so the thread has to end here; in the
    // base destructor this part of the object would already be gone.
    Stop();
}

uint32_t CSearchCommunicationWholeCanIdRangeThread::Run()
{
    SetState(kStateRunning);
    int found = 0;
    uint8_t nodeId = 0;
    if (m_candidates != nullptr && m_manager != nullptr && m_testCommand && m_dialog != nullptr)
    {
        // The command's own layer settings, put back before every try without a node id and at
        // the end, so that no node id of an earlier try stays on it.
        CLayerParameterStack ownLayers;
        if (const CLayerParameterStack* layers = m_testCommand->GetLayerParameterStack())
        {
            ownLayers.AssignStack(*layers);
        }
        ReadSettingInForce();
        // previous is what the next ApplySetting is told, and it turns null after a failed one.
        // lastApplied keeps the last success for the report when nothing is found.
        const CCommunicationSetting* previous = m_settingInForce.get();
        const CCommunicationSetting* lastApplied = m_settingInForce.get();
        // A "CANopen" candidate tried at all its node ids takes 128 counts, another candidate one.
        // If the first candidate is such a one, it posts 0, its nodes post 1 to 127 and the next
        // candidate posts 128.
        uint64_t count = 0;
        for (size_t i = 0; i < m_candidates->size() && found == 0 && !IsStopRequested(); ++i)
        {
            const CCommunicationSetting& candidate = (*m_candidates)[i];
            Post(Dlg::kProgressMessage, count, 0);
            Post(Dlg::kCandidateMessage, i, 0);
            const bool applied = ApplySetting(candidate, previous);
            if (applied)
            {
                lastApplied = &candidate;
                CDvxClock::Sleep(kSettleMilliseconds);
                if (candidate.stackName != Dlg::kCanOpenStack)
                {
                    nodeId = 0;
                    found = TestAtNode(0, ownLayers) ? 1 : 0;
                }
                else
                {
                    for (int node = 1; node <= Dlg::kHighestNodeId && found == 0 && !IsStopRequested(); ++node)
                    {
                        nodeId = static_cast<uint8_t>(node);
                        Post(Dlg::kProgressMessage, ++count, 0);
                        found = TestAtNode(nodeId, ownLayers) ? 1 : 0;
                    }
                }
                if (found != 0)
                {
                    // Only a "CANopen" hit has a node id to store; it goes onto the handle before
                    // SetResult passes that handle on.
                    if (nodeId != 0)
                    {
                        m_manager->SetLayerParameter(Layer::Device, m_handle, "NodeId", &nodeId, sizeof(nodeId),
                                                     nullptr);
                    }
                    m_dialog->SetResult(&candidate, m_handle);
                }
            }
            previous = applied ? &candidate : nullptr;
            ++count;
        }
        m_testCommand->SetLayerParameterStack(ownLayers);
        // A stop request ends up here too, so an aborted search also goes back to the setting in
        // force.
        if (found == 0)
        {
            RestoreSettingInForce();
            m_dialog->SetResult(lastApplied, m_handle);
        }
    }
    if (m_dialog != nullptr)
    {
        // Without a hit this carries the last node id tried, for example 127 after a full
        // "CANopen" pass, or 0 if the last candidate applied was of another stack.
        Post(Dlg::kFinishedMessage, static_cast<uint64_t>(found), nodeId);
    }
    SetState(kStateStopped);
    return 0;
}

bool CSearchCommunicationWholeCanIdRangeThread::TestAtNode(uint8_t nodeId, const CLayerParameterStack& ownLayers)
{
    if (nodeId == 0)
    {
        m_testCommand->SetLayerParameterStack(ownLayers);
    }
    else
    {
        CGatewayNodeAccess::PutNodeId(*m_testCommand, nodeId, ownLayers.GetLockOwner());
    }
    // The name is only read once the test command has succeeded, so a silent node costs one
    // command, not two.
    return ExecuteTestCommand() && IsExpectedDevice(nodeId);
}

// Any failure counts as "not the device": no name known for the handle, a command that fails, or
// an empty answer.
bool CSearchCommunicationWholeCanIdRangeThread::IsExpectedDevice(uint8_t nodeId)
{
    CStdStr expected;
    if (!m_manager->GetDeviceName(m_handle, &expected, nullptr))
    {
        return false;
    }
    CCommand_KMX_Scanning command(KmxCommandId::Scanning::kReadDeviceName);
    if (nodeId != 0)
    {
        CGatewayNodeAccess::PutNodeId(command, nodeId);
    }
    if (!m_manager->ExecuteCommand(&command, m_handle, 0) || command.GetStatus() != CommandStatus::Successful)
    {
        return false;
    }
    const uint32_t size = command.GetReturnParameterLength(0);
    // An empty answer is refused before the comparison, so it can't match an expected name that is
    // empty as well.
    if (size == 0)
    {
        return false;
    }
    // strnlen stops at size, so a name that fills the whole answer without a zero byte is taken
    // complete.
    std::vector<char> bytes(size);
    command.GetReturnParameterData(0, bytes.data(), size);
    // The name ends at its first zero byte, if any.
    return CStdStr(std::string(bytes.data(), strnlen(bytes.data(), size))) == expected;
}
