// Parameter store and restore of the Kora4 family base, and the device reset with the wait for
// the device to come back.
#include "family_gateways/kora4/GatewayKMXtoKora4.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "device/DeviceCommandSetManager.h"

#include <algorithm>
#include <array>

namespace
{
// The answer of a reset that the reset itself cut off: no answer, or a time-out, on any route.
constexpr std::array<uint32_t, 5> kNoAnswerCodes = {
    ErrorCode::kTimeout,
    0x05040000,  // the device's "SDO timeout"
    ErrorCode::kSdoResponseNotReceived,
    ErrorCode::kV2FrameNotReceived,
    ErrorCode::kEtherCatFrameNotReceived,
};

// Milliseconds. The limit is tested between polls only, so a poll that itself waits long for its
// answer can carry the whole wait beyond 8000.
constexpr uint32_t kRebootTimeout = 8000;
constexpr uint32_t kRebootPollInterval = 10;
constexpr int kPreOperationalRepeats = 10;
constexpr uint32_t kParameterTimeout = 5000;

// Sent least significant byte first, these two values spell "save" and "load" in ASCII, the
// signatures that CiA 301 demands before 0x1010 stores or 0x1011 restores anything.
constexpr uint32_t kSignatureSave = 0x65766173;
constexpr uint32_t kSignatureLoad = 0x64616F6C;

constexpr uint16_t kNmtResetNode = 0x81;
constexpr uint16_t kNmtEnterPreOperational = 0x80;
constexpr uint16_t kEsmPreOperational = 2;

constexpr const char* kStackCanOpen = "CANopen";
constexpr const char* kStackEtherCat = "EtherCAT-CoE";

bool IsNoAnswer(uint32_t code)
{
    return std::find(kNoAnswerCodes.begin(), kNoAnswerCodes.end(), code) != kNoAnswerCodes.end();
}

// The protocol-stack time-out of a handle, changed for the length of one operation and put back
// by the destructor; a handle whose settings cannot be read is left alone.
class CTemporaryStackTimeout
{
public:
    CTemporaryStackTimeout(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uint32_t timeout)
        : m_dcsManager(dcsManager), m_dcsHandle(dcsHandle)
    {
        // The null test comes first, since StoreAllParameters builds this guard without a check of
        // its own. m_saved alone then decides whether the destructor has anything to put back.
        m_saved = m_dcsManager != nullptr &&
                  m_dcsManager->GetProtocolStackSettings(m_dcsHandle, &m_baudrate, &m_timeout, nullptr);
        if (m_saved)
        {
            // The call sets baud rate and time-out together, so the rate just read is handed back
            // unchanged.
            m_dcsManager->SetProtocolStackSettings(m_dcsHandle, m_baudrate, timeout, true, nullptr);
        }
    }
    CTemporaryStackTimeout(const CTemporaryStackTimeout&) = delete;
    CTemporaryStackTimeout& operator=(const CTemporaryStackTimeout&) = delete;
    ~CTemporaryStackTimeout()
    {
        if (m_saved)
        {
            m_dcsManager->SetProtocolStackSettings(m_dcsHandle, m_baudrate, m_timeout, true, nullptr);
        }
    }

private:
    CDeviceCommandSetManager* m_dcsManager;
    uint32_t m_dcsHandle;
    uint32_t m_baudrate = 0;
    uint32_t m_timeout = 0;
    bool m_saved = false;
};

// The device's interface time-out object changed for one operation: set only when it could be
// read, and then always put back.
class CTemporaryInterfaceTimeout
{
public:
    CTemporaryInterfaceTimeout(CGatewayKMXtoKora4& gateway, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                               uintptr_t transactionHandle, uint16_t timeout)
        : m_gateway(gateway), m_dcsManager(dcsManager), m_dcsHandle(dcsHandle), m_transactionHandle(transactionHandle)
    {
        m_saved = m_gateway.ReadInterfaceTimeout(m_dcsManager, m_dcsHandle, m_transactionHandle, &m_value) != 0;
        if (m_saved)
        {
            m_gateway.WriteInterfaceTimeout(m_dcsManager, m_dcsHandle, m_transactionHandle, timeout);
        }
    }
    CTemporaryInterfaceTimeout(const CTemporaryInterfaceTimeout&) = delete;
    CTemporaryInterfaceTimeout& operator=(const CTemporaryInterfaceTimeout&) = delete;
    ~CTemporaryInterfaceTimeout()
    {
        if (m_saved)
        {
            m_gateway.WriteInterfaceTimeout(m_dcsManager, m_dcsHandle, m_transactionHandle, m_value);
        }
    }

private:
    CGatewayKMXtoKora4& m_gateway;
    CDeviceCommandSetManager* m_dcsManager;
    uint32_t m_dcsHandle;
    uintptr_t m_transactionHandle;
    uint16_t m_value = 0;
    bool m_saved = false;
};
}

int CGatewayKMXtoKora4::StoreAllParameters(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    // Held until the return, so the device gets up to 5000 ms to answer the save request before
    // the old time-out comes back.
    CTemporaryStackTimeout stackTimeout(dcsManager, dcsHandle, kParameterTimeout);
    return WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x1010, 1, kSignatureSave, errorInfo);
}

int CGatewayKMXtoKora4::RestoreDefaultParameters(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                 uintptr_t transactionHandle, bool factory, CErrorInfo* errorInfo)
{
    if (dcsManager == nullptr)
    {
        return 0;
    }
    // The stack time-out is changed first because destructors run in reverse: the old interface
    // time-out is then written to the device while the longer stack time-out still holds.
    CTemporaryStackTimeout stackTimeout(dcsManager, dcsHandle, kParameterTimeout);
    CTemporaryInterfaceTimeout interfaceTimeout(*this, dcsManager, dcsHandle, transactionHandle, kParameterTimeout);
    return WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x1011, factory ? 4 : 1, kSignatureLoad,
                             errorInfo);
}

// Sends the reset by NMT or through object 0x1F51 and judges it by the answer: success or one of
// kNoAnswerCodes gives 1 with an empty error, anything else gives 0 with the error of the request.
// The outcome of the wait does not enter the result, so a caller that must know the device is back
// has to call WaitForDeviceReboot itself.
int CGatewayKMXtoKora4::ResetDevice(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                    uintptr_t transactionHandle, bool useNmt, bool waitForReboot,
                                    uint32_t milliseconds, CErrorInfo* errorInfo)
{
    if (dcsManager == nullptr)
    {
        return 0;
    }
    CErrorInfo local;
    int result = 0;
    {
        // The inner block ends both guards only after the wait, so the old interface time-out is
        // written once the reboot has been waited for, and the polls of that wait still run under
        // this stack time-out.
        CTemporaryStackTimeout stackTimeout(dcsManager, dcsHandle, milliseconds);
        // The interface time-out has 16 bits: 70000 is limited to 65535, where a bare cast would
        // wrap it to 4464.
        CTemporaryInterfaceTimeout interfaceTimeout(*this, dcsManager, dcsHandle, transactionHandle,
                                                    static_cast<uint16_t>(std::min<uint32_t>(milliseconds, 0xFFFF)));
        if (useNmt)
        {
            // In CANopen NMT, node 0 addresses all nodes on the bus, not just one device.
            result = DcsSendNmtService(dcsManager, dcsHandle, transactionHandle, 0, kNmtResetNode, &local);
        }
        else
        {
            const uint8_t reset = 2;
            result = WriteObject(dcsManager, dcsHandle, transactionHandle, 0x1F51, 1, &reset, sizeof(reset), &local);
        }
        CDvxClock::Sleep(milliseconds);
        // A device that resets before it answers leaves the request without an answer; any other
        // failure means that the reset may never have reached it.
        if (result != 0 || IsNoAnswer(local.GetErrorCode()))
        {
            // A time-out caused by the reset must not reach the caller next to a result of 1.
            local = CErrorInfo();
            if (waitForReboot)
            {
                WaitForDeviceReboot(command, dcsManager, dcsHandle, 0, nullptr);
            }
            result = 1;
        }
    }
    AssignErrorInfo(local, errorInfo);
    return result;
}

// Polls the device with one small read per pass until a read succeeds or kRebootTimeout has
// passed. The value read is ignored, as only the answer counts, and the result and error returned
// are those of the last poll.
int CGatewayKMXtoKora4::WaitForDeviceReboot(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                            uint32_t dcsHandle, uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    if (dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    CLayerParameterStack savedStack;
    // What StripStationId stores here goes back into m_readRegister below. Both exits of the loop
    // pass that point; a new early return after this line would skip it.
    StripStationId(&savedStack);
    CStdStr stackName;
    dcsManager->GetProtocolStackName(dcsHandle, &stackName, nullptr);
    // With a stack name other than these two, the device is polled through object 0x1001 and gets
    // no state commands.
    const bool canOpen = stackName == kStackCanOpen;
    const bool etherCat = stackName == kStackEtherCat;
    CErrorInfo local;
    int result = 0;
    const uint32_t start = CDvxClock::GetTickCount();
    for (;;)
    {
        // Cleared on each pass, so failures from before the device came back are not reported on
        // success.
        local = CErrorInfo();
        if (etherCat)
        {
            std::array<uint8_t, 2> value{};
            uint16_t lengthRead = 0;
            result = DcsReadRegister(dcsManager, dcsHandle, transactionHandle, 0x0134, 2, value.data(), &lengthRead,
                                     &local);
        }
        else
        {
            uint8_t errorRegister = 0;
            result = DcsReadObject(dcsManager, dcsHandle, transactionHandle, 0x1001, 0, &errorRegister, 1, &local);
        }
        if (result != 0)
        {
            if (etherCat)
            {
                DcsChangeEsmState(dcsManager, dcsHandle, transactionHandle, kEsmPreOperational, nullptr);
            }
            break;
        }
        uint8_t nodeId = 0;
        if (canOpen && GetNodeId(this, command, dcsManager, dcsHandle, nodeId, nullptr))
        {
            // NMT commands are not confirmed in CANopen, so a lost one goes unnoticed; each failed
            // poll therefore sends the command ten times.
            for (int repeat = 0; repeat < kPreOperationalRepeats; ++repeat)
            {
                DcsSendNmtService(dcsManager, dcsHandle, transactionHandle, nodeId, kNmtEnterPreOperational, nullptr);
            }
        }
        const uint32_t elapsed = CDvxClock::TicksSince(start);
        CDvxClock::Sleep(kRebootPollInterval);
        if (elapsed >= kRebootTimeout)
        {
            break;
        }
    }
    if (m_readRegister != nullptr)
    {
        m_readRegister->SetLayerParameterStack(savedStack);
    }
    AssignErrorInfo(local, errorInfo);
    return result;
}
