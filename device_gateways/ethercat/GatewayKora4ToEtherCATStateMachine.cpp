// The state-machine and register commands of CGatewayKora4ToEtherCAT.
#include "device_gateways/ethercat/GatewayKora4ToEtherCAT.h"

#include "core/error/ErrorCodes.h"
#include "core/log/Log.h"
#include "device_gateways/ethercat/EtherCatCommandFields.h"

#include <algorithm>

namespace
{
using EtherCatCommandFields::Input;
using EtherCatCommandFields::Return;

constexpr int kDeviceLogLayerType = 1;
// Covers the four state bits of the AL status and the error indication in bit 4. Keeping bit 4
// makes a slave at 0x14 differ from a requested 0x04.
constexpr uint16_t kStateBits = 0x1F;

void LogText(const char* text)
{
    Log(LogTypeInfo, CCommunicationMessageLevel(kDeviceLogLayerType), CStdStr(text));
}
}

// Checks the configuration before the gateway's own state machine is touched. Accepted or refused,
// the command goes on to BuildEsm, which gets a null machine on refusal.
bool CGatewayKora4ToEtherCAT::InitEsm(CCommandRoot& command, const SEtherCatTarget&)
{
    if (!Lock(&command))
    {
        return false;
    }
    SEtherCatEsmInputs inputs = EsmInputs(command);
    inputs.eepromBootStrap = Input<uint64_t>(command, 9);

    bool ok = false;
    if (inputs.vendorId != 0 && inputs.productCode != 0 && inputs.revisionNo != 0)
    {
        // Mailboxes that no datagram can carry are refused before they are adopted.
        CKora4EtherCatStateMachine probe;
        // The throwaway machine works out the boot mailboxes from the same inputs, so their
        // lengths can be tested along with the standard ones. One length above kLargestMailbox
        // refuses the whole configuration.
        probe.SetBootMailboxConfiguration(inputs.smMBoxOut, inputs.smMBoxIn, inputs.eepromBootStrap);
        const uint64_t lengths[] = {MailboxLength(inputs.smMBoxOut), MailboxLength(inputs.smMBoxIn),
                                    MailboxLength(probe.GetBootWriteMailbox()),
                                    MailboxLength(probe.GetBootReadMailbox())};
        ok = std::all_of(std::begin(lengths), std::end(lengths),
                         [](uint64_t length) { return length <= CEtherCatSdoExchange::kLargestMailbox; });
    }
    // Created only for accepted inputs and reused by later calls. A refused first "Init ESM"
    // therefore leaves the pointer null, and ChangeEsmState keeps returning false.
    if (ok && !m_stateMachine)
    {
        m_stateMachine = std::make_unique<CKora4EtherCatStateMachine>();
    }
    return BuildEsm(command, ok ? m_stateMachine.get() : nullptr, inputs);
}

// Reads the state from the slave, not from m_esmState, and leaves m_esmState unchanged.
bool CGatewayKora4ToEtherCAT::GetEsmState(CCommandRoot& command, const SEtherCatTarget& target)
{
    LogText("Begin Command: GetEsmState\n");
    // Before any accepted "Init ESM" the command succeeds with state 0 and error 0, without taking
    // the lock or sending a datagram.
    if (!m_stateMachine)
    {
        CErrorInfo none;
        LogText("End Command: GetEsmState");
        command.SetResult(1, &none);
        Return<uint16_t>(command, 0, 0);
        Return<uint32_t>(command, 1, 0);
        return true;
    }
    if (!Lock(&command))
    {
        return false;
    }
    uint16_t position = 0;
    CEtherCatEscRegisterRequests::GetPositionAddr(*this, &command, &position);
    uint16_t status = 0;
    CErrorInfo errorInfo;
    const bool ok = m_executor.ReadAlStatus(target, position, status, errorInfo);
    LogText("End Command: GetEsmState");
    command.SetResult(ok ? 1 : 0, &errorInfo);
    // A failed read shows no state: its bytes would be those that went out.
    Return<uint16_t>(command, 0, ok ? status : uint16_t{0});
    Return<uint32_t>(command, 1, ok ? 0 : errorInfo.GetErrorCode());
    Unlock(&command);
    return ok;
}

bool CGatewayKora4ToEtherCAT::ChangeEsmState(CCommandRoot& command, const SEtherCatTarget& target)
{
    // The machine is tested before the lock is taken, so neither early return leaves a lock
    // behind. From here on each path must reach the Unlock at the end.
    if (!m_stateMachine || !Lock(&command))
    {
        return false;
    }
    LogText("Begin Command: ChangeEsmState\n");
    uint16_t position = 0;
    uint16_t station = 0;
    CEtherCatEscRegisterRequests::GetPositionAddr(*this, &command, &position);
    CEtherCatEscRegisterRequests::GetStationId(*this, &command, &station);
    const auto requested = Input<uint16_t>(command, 0);
    CErrorInfo errorInfo;
    bool ok = false;
    uint16_t status = 0;
    // A value that is no ESM state is refused before anything is sent to the slave.
    if (!IsEsmState(requested))
    {
        SetGatewayFailure(ErrorCode::kBadParameter, errorInfo);
    }
    else if (m_executor.ReadAlStatus(target, position, status, errorInfo))
    {
        ok = true;
        // A slave already in the requested state succeeds without a transition. The status is
        // compared unmasked, so 0x14 against a requested 0x04 still runs a path.
        if (status != requested)
        {
            std::vector<uint16_t> path;
            // The path starts from the state just read, so it fits even if the slave has changed
            // state since the last command.
            m_stateMachine->BuildTransitionPath(status, requested, path);
            ok = m_executor.RunPath(*m_stateMachine, path, target, GetProducer(), errorInfo);
            // The slave must show the state, without its error indication.
            if (ok &&
                (!m_executor.ReadAlStatus(target, position, status, errorInfo) || (status & kStateBits) != requested))
            {
                ok = false;
                // A failed read brings its own error code; this one is for a read that worked but
                // showed another state or the error indication.
                if (errorInfo.GetErrorCode() == 0)
                {
                    SetGatewayFailure(ErrorCode::kBadDeviceState, errorInfo);
                }
            }
        }
    }
    LogText("End Command: ChangeEsmState");
    command.SetResult(ok ? 1 : 0, &errorInfo);
    Return<uint32_t>(command, 0, ok ? 0 : errorInfo.GetErrorCode());
    // Recorded only on success, because RefreshMailboxConfiguration picks the boot or standard
    // mailboxes by it. After a confirmed change to BOOT the next exchange uses the boot mailboxes;
    // a failed change keeps the earlier choice.
    if (ok)
    {
        m_esmState = requested;
    }
    Unlock(&command);
    return ok;
}
