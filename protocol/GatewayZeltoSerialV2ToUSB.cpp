/*
 * Chooses between the plain exchange and a repeating one by the port's driver name, which is kept
 * after the first successful query. The repeating exchange settles the line once, then writes and
 * listens until an answer, a final error or the last attempt. What it learns about unreliable
 * write results goes into one atomic flag shared by all gateways of the process.
 */
#include "protocol/GatewayZeltoSerialV2ToUSB.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "interface/Command_I_USB.h"
#include "interface/InterfaceManager.h"

#include <atomic>

namespace
{
constexpr const char* kFtdiDriverName = "FTD2xx";

std::atomic<int> g_ftdiAnswerFlag{0};
}

CGatewayZeltoSerialV2ToUSB::CGatewayZeltoSerialV2ToUSB()
    : CTransportBoundGateway(std::make_unique<CCommand_I_USB>(CCommand_I_USB::kWriteData),
                             std::make_unique<CCommand_I_USB>(CCommand_I_USB::kReadData), "GatewayZeltoSerialV2ToUSB")
{
}

std::unique_ptr<CGateway> CGatewayZeltoSerialV2ToUSB::Clone() const
{
    return CloneAs<CGatewayZeltoSerialV2ToUSB>();
}

int CGatewayZeltoSerialV2ToUSB::GetFtdiAnswerFlag()
{
    return g_ftdiAnswerFlag.load();
}

bool CGatewayZeltoSerialV2ToUSB::ProcessProtocol(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                                 uint32_t interfaceHandle, uintptr_t transactionHandle)
{
    // An empty name means not yet known, so a gateway whose query failed runs this request through
    // the plain exchange.
    if (interfaceManager != nullptr && m_driverName.empty() &&
        !interfaceManager->GetDeviceFilter(interfaceHandle, &m_driverName, &m_deviceFilter, nullptr))
    {
        // Asked again by the next request.
        m_driverName.clear();
    }
    if (interfaceManager != nullptr && m_driverName == kFtdiDriverName)
    {
        return ProcessProtocolFtdi(command, interfaceManager, interfaceHandle, transactionHandle);
    }
    return CGatewayZeltoSerialV2ToI::ProcessProtocol(command, interfaceManager, interfaceHandle, transactionHandle);
}

bool CGatewayZeltoSerialV2ToUSB::ProcessProtocolFtdi(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                                     uint32_t interfaceHandle, uintptr_t transactionHandle)
{
    if (command == nullptr || interfaceManager == nullptr || !Lock(command))
    {
        return false;
    }
    ReadRequest(*command, m_ftdiRequest);
    const uint32_t timeout = command->GetTimeout();
    CErrorInfo resultError;
    SAnswer answer;
    bool result = false;
    // The attempts repeat one request, whose late answer may be taken for a later attempt's; once
    // a request has been sent twice, the answer of the other attempt may still come.
    int attempt = 0;
    // A line that does not settle skips the loop: resultError keeps that failure, nothing is sent,
    // and the results and the lock are still handled below.
    const bool settled = SettleLine(interfaceManager, interfaceHandle, transactionHandle, &resultError);
    for (; settled && attempt < kFtdiAttempts; ++attempt)
    {
        CErrorInfo writeError;
        CErrorInfo readError;
        const bool written =
            WriteRequest(m_ftdiRequest, interfaceManager, interfaceHandle, transactionHandle, &writeError);
        if (writeError.GetErrorCode() == ErrorCode::kBadParameter)
        {
            // A request no frame can carry: nothing was sent, and no attempt would send it.
            resultError.Assign(writeError);
            break;
        }
        // The answer is awaited even after a failed write, because the device may have received
        // the request all the same; only such an answer sets the flag to 1.
        const bool received = ReceiveFrame(interfaceManager, interfaceHandle, transactionHandle,
                                           m_ftdiRequest.expectedDataSize, answer, timeout, &readError);
        if (received)
        {
            g_ftdiAnswerFlag = written ? 0 : 1;
            resultError.Assign(readError);
            result = true;
            break;
        }
        NoteUnsettled(timeout);
        resultError.Assign(written ? readError : writeError);
        // With the flag at 0 a good write without an answer is final; with 1 it is repeated, so a
        // time-out of 500 can cost three waits of 500 ms.
        if (written && g_ftdiAnswerFlag == 0)
        {
            break;
        }
        CDvxClock::Sleep(kFtdiRetryDelay);
    }
    // The break on success skips the increment: an answer to the first try leaves attempt at 0,
    // one to the second leaves 1 and makes the next request settle the line first.
    if (result && attempt > 0)
    {
        NoteUnsettled(timeout);
    }
    command->SetResult(result, &resultError);
    WriteResults(*command, m_ftdiRequest, result ? &answer : nullptr);
    ReleaseLock(*command, m_ftdiRequest.keepLock);
    return result;
}
