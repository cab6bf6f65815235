/*
 * Turns CAN frame commands into calls of the leaf's driver operations and writes the outcome back
 * into the command. ProcessCommand picks Transmit or Receive by command id; the handler takes the
 * lock, reads its inputs by index, calls the leaf, stores the result and unlocks. A leaf reports
 * only true or false, since the error code is chosen here. Port modes are refused without reaching
 * the leaf.
 */
#include "drivers/gateways/GatewayCanBase.h"

#include "core/command/Command_I_CAN.h"
#include "core/error/ErrorCodes.h"

#include <algorithm>

namespace
{
constexpr uint32_t kTransmit = 0x10001;
constexpr uint32_t kReceive = 0x10002;
constexpr uint32_t kReceiveFiltered = 0x10003;
constexpr uint32_t kTransmitEx = 0x10004;
constexpr uint32_t kReceiveEx = 0x10005;
constexpr uint32_t kReceiveFilteredEx = 0x10006;
constexpr uint32_t kMaxData = 8;

// The CAN baud rates, fastest first.
const std::vector<int32_t>& CanBaudrates()
{
    // Built on the first call, so the list is ready even for a gateway constructed during the
    // static initialisation of another source file.
    static const std::vector<int32_t> baudrates = {1000000, 800000, 500000, 250000, 125000, 50000, 20000};
    return baudrates;
}
}

// Both names are kept as bare pointers, not copied, so the strings passed in must outlive the
// gateway, as string literals do.
CGatewayCanBase::CGatewayCanBase(const char* className, const char* producerName, bool handlesExtendedFrames)
    : m_className(className), m_producerName(producerName), m_handlesExtendedFrames(handlesExtendedFrames)
{
    StampProducer(producerName);
    SetBaudrateSelection(CanBaudrates());
    InitPortSettings(kDefaultBaudrate, kDefaultTimeout);
}

int CGatewayCanBase::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t, uintptr_t)
{
    return RunCommandFrame(command, lowerLayer, m_className, [this](CCommandRoot& current) {
        const uint32_t id = current.GetCommandId();
        // The ids 0x10004 to 0x10006 repeat the first three in the same order: 0x10005 sets
        // extended and then shares Receive with 0x10002. Without 29-bit support it leaves here,
        // before any lock or driver call.
        const bool extended = id >= kTransmitEx && id <= kReceiveFilteredEx;
        if (extended && !m_handlesExtendedFrames)
        {
            return false;
        }
        switch (id)
        {
        case kTransmit:
        case kTransmitEx:
            return Transmit(current, extended);
        case kReceive:
        case kReceiveEx:
            return Receive(current, extended, false);
        case kReceiveFiltered:
        case kReceiveFilteredEx:
            return Receive(current, extended, true);
        default:
            return false;
        }
    });
}

bool CGatewayCanBase::InitErrorHandling()
{
    StampProducer(m_producerName);
    return true;
}

bool CGatewayCanBase::IsPortName(const CStdStr& name)
{
    // A name shorter than three characters is compared as far as it goes, so "1" counts as having
    // no prefix and an empty name becomes plain "CAN".
    const CStdStr wanted = "CAN" + CStdStr(name.compare(0, 3, "CAN") == 0 ? name.substr(3) : std::string(name));
    return std::any_of(m_portNames.begin(), m_portNames.end(),
                       [&wanted](const CStdStr& portName) { return portName.CompareNoCase(wanted.c_str()) == 0; });
}

bool CGatewayCanBase::GetPortModes(std::vector<CStdStr>*, CErrorInfo* errorInfo)
{
    SetError(ErrorCode::kInternal, errorInfo);
    return false;
}

bool CGatewayCanBase::SetPortMode(uint16_t, CErrorInfo* errorInfo)
{
    SetError(ErrorCode::kInternal, errorInfo);
    return false;
}

bool CGatewayCanBase::GetPortMode(uint16_t*, CErrorInfo* errorInfo)
{
    SetError(ErrorCode::kInternal, errorInfo);
    return false;
}

uint32_t CGatewayCanBase::GetReceiveTimeout(const CCommandRoot& command) const
{
    return command.GetTimeout() == CCommandRoot::kNoTimeout ? m_currentTimeout : command.GetTimeout();
}

bool CGatewayCanBase::Transmit(CCommandRoot& command, bool extended)
{
    // A failed lock leaves without Unlock; once the lock is held, the code runs through to the
    // Unlock at the end, also when the driver fails.
    if (!Lock(&command))
    {
        return false;
    }
    // The values in the parameters' own sizes (the flags are 32-bit booleans).
    uint32_t cobId = 0;
    uint32_t remote = 0;
    uint8_t dlc = 0;
    command.GetParameterData(0, &cobId, sizeof(cobId));
    command.GetParameterData(1, &remote, sizeof(remote));
    command.GetParameterData(2, &dlc, sizeof(dlc));
    // Longer data is cut to the size of the buffer below: a stored length of 12 gives a byteCount
    // of 8. The dlc travels separately, as stored.
    const uint32_t byteCount = std::min(command.GetParameterLength(3), kMaxData);
    uint8_t data[kMaxData] = {};
    command.GetParameterData(3, data, byteCount);
    CErrorInfo errorInfo;
    // Without data the driver gets a null pointer together with a count of 0, not a pointer to the
    // zeroed buffer.
    const bool result = TransmitFrame(cobId, remote != 0, dlc, byteCount > 0 ? data : nullptr, byteCount, extended);
    if (!result)
    {
        SetError(ErrorCode::kCanTransmitFrame, &errorInfo);
    }
    command.SetResult(result, &errorInfo);
    Unlock(&command);
    return result;
}

bool CGatewayCanBase::Receive(CCommandRoot& command, bool extended, bool filtered)
{
    if (!Lock(&command))
    {
        return false;
    }
    uint32_t cobIdFilter = 0;
    uint32_t remoteFilter = 0;
    // An unfiltered receive reads no inputs; its filter values stay 0 and are not used further
    // down.
    if (filtered)
    {
        command.GetParameterData(0, &cobIdFilter, sizeof(cobIdFilter));
        command.GetParameterData(1, &remoteFilter, sizeof(remoteFilter));
    }
    const uint32_t timeout = GetReceiveTimeout(command);
    // The thread's own frame, whose data keeps its capacity: a receive allocates nothing after the
    // thread's first.
    thread_local SReceivedFrame frame;
    // The frame outlives the call, so whatever the thread's previous receive left in it must go
    // before the driver fills it.
    frame.Clear();
    const bool result = filtered ? ReceiveFilteredFrame(cobIdFilter, remoteFilter != 0, timeout, extended, frame)
                                 : ReceiveFrame(timeout, extended, frame);
    CErrorInfo errorInfo;
    if (!result)
    {
        SetError(ErrorCode::kCanReceiveFrame, &errorInfo);
        // Drops whatever the driver filled in before it failed. A failed plain receive therefore
        // answers identifier 0, remote 0, dlc 0 and no data, while a failed filtered one still
        // answers its filter's identifier and remote flag.
        frame.Clear();
    }
    command.SetResult(result, &errorInfo);
    // A filtered receive answers the filter's values, which a received frame matches.
    const uint32_t cobId = filtered ? cobIdFilter : frame.identifier;
    // The flag is widened to a 32-bit 0 or 1, the size in which the handlers also read it as an
    // input.
    const uint32_t remote = filtered ? remoteFilter : (frame.remote ? 1 : 0);
    command.SetReturnParameterData(0, &cobId, sizeof(cobId));
    command.SetReturnParameterData(1, &remote, sizeof(remote));
    command.SetReturnParameterData(2, &frame.dlc, sizeof(frame.dlc));
    command.SetReturnParameterData(3, frame.data.data(), static_cast<uint32_t>(frame.data.size()));
    Unlock(&command);
    return result;
}
