/*
 * Gives the base gateway the Lumo2 family table and adds the network indication and Read CAN
 * Frame. NetworkIndication stores a network and node in m_indication and returns with the lock
 * still held. When the same owner goes on, LockTransfer stops the hold from running out,
 * ResolveAddress takes the stored target instead of the setting and the COB-ID, and
 * ReleaseTransfer drops it. m_indicationMutex guards m_indication, because the waits of other
 * owners look at it and can end it.
 */
#include "device_gateways/gateway_device/GatewayCANopenToLumo2.h"

#include "core/error/ErrorCodes.h"
#include "device/Command_DCS_Lumo2.h"
#include "protocol/Command_PS_CANopen.h"

namespace
{
using G = CGatewayPStoDCS;

// The first row names no interface, so it matches a CANopen stack on whatever interface; the
// serial stack needs the interface to choose between its two objects.
constexpr G::STimeoutObject kTimeoutObjects[] = {
    {"CANopen", nullptr, 0x2007}, {"ZELTO SERIAL V2", "RS232", 0x2005}, {"ZELTO SERIAL V2", "USB", 0x2006}};

constexpr G::SFamily kLumo2 = {
    .className = "CGatewayCANopenToLumo2",
    .makeCommand = G::MakeCommand<CCommand_DCS_Lumo2>,
    .commandIds = {0x30011, 0x30013, 0x30015, 0x30010, 0x30012, 0x30014, 0x30016, 0x3000E, 0x30021, 0x30020, 0x30022,
                   0x30030, 0x30031},
    .objectLayout = {true, G::ENodeAt::BeforeObject, 1},
    .abortLayout = {true, G::ENodeAt::BeforeObject, 1},
    .prefix = G::EPrefix::RemoteNetwork,
    .checkedCobId = true,
    .nodeInLayerParameter = false,
    .sizedObjectCommands = false,
    .nmtValueSize = 1,
    .segmentProtocol = G::ESegmentProtocol::Lumo2,
    .deviceSegmentSize = 255,
    .downloadChecksMode = true,
    .uploadFallback = G::EUploadFallback::Always,
    .uploadReportsSize = true,
    .segmentedRequiredOpensUpload = true,
    .cleanup = G::ECleanup::None,
    .plainTrace = false,
    .timeoutNeedsOwnNodeId = true,
    .timeoutObjects = kTimeoutObjects,
};
}

CGatewayCANopenToLumo2::CGatewayCANopenToLumo2()
    : CGatewayPStoDCS(kLumo2)
{
}

std::unique_ptr<CGateway> CGatewayCANopenToLumo2::Clone() const
{
    return CloneAs<CGatewayCANopenToLumo2>();
}

int CGatewayCANopenToLumo2::SetLayerParameterStack(CCommandRoot* command)
{
    // The mutex is held over both the lock check and the copying. Otherwise the indication could
    // run out in between, and this owner would overwrite the parameters of the next one.
    const std::lock_guard<std::mutex> guard(m_indicationMutex);
    if (command == nullptr || !m_lock || !m_lock->IsLockedBy(LockOwnerOf(*command)))
    {
        return 0;
    }
    return CGatewayPStoDCS::SetLayerParameterStack(command);
}

bool CGatewayCANopenToLumo2::ServeOwnCommand(CCommandRoot& command, const STarget& target)
{
    switch (command.GetCommandId())
    {
    case CCommand_PS_CANopen::kNetworkIndication:
        return NetworkIndication(command);
    // The base Dispatch has no case for this command, so it arrives here and uses the base
    // ReadFrame with its own role.
    case CCommand_PS_CANopen::kReadCanFrame:
        return ReadFrame(command, target, ReadCanFrame);
    default:
        return false;
    }
}

bool CGatewayCANopenToLumo2::IsIndicationPendingForOther(uint32_t owner)
{
    const std::lock_guard<std::mutex> guard(m_indicationMutex);
    // Expiry comes first, so that the owner test below does not revive a hold whose time is
    // already up.
    m_indication.hold.ExpireIfDue(m_lock.get());
    if (m_indication.hold.GetOwner() == owner && !m_indication.hold.HasExpired())
    {
        // The owner goes on in time: its hold no longer runs out, least of all under the command
        // it runs now.
        m_indication.hold.Follow();
    }
    return m_indication.hold.KeepsOut(owner);
}

bool CGatewayCANopenToLumo2::LockTransfer(CCommandRoot& command)
{
    const uint32_t owner = LockOwnerOf(command);
    // While the command waits, another owner's indication ends when its time is up; the wait
    // itself ends with the command's time-out.
    if (LockWithin(&command, command.GetTimeout(), [this, owner] { return !IsIndicationPendingForOther(owner); }))
    {
        return true;
    }
    // The handlers return at once when the lock is not gained, so the error has to be put into the
    // command here.
    CErrorInfo errorInfo;
    SetGatewayError(ErrorCode::kTimeout, &errorInfo);
    command.SetResult(0, &errorInfo);
    return false;
}

void CGatewayCANopenToLumo2::ReleaseTransfer(CCommandRoot& command)
{
    {
        // The indication is dropped before the lock is given up, so the next owner does not find a
        // stale hold. The inner block ends the guard, and Unlock runs without the mutex.
        const std::lock_guard<std::mutex> guard(m_indicationMutex);
        if (m_indication.hold.GetOwner() == LockOwnerOf(command))
        {
            m_indication = SIndication();
        }
    }
    Unlock(&command);
}

// Network Indication: inputs COB-IDs (0, 1), targetNetworkId (2), targetNodeId (3); returns the
// COB-ID (0), the target (1, 2), abortCode (3).
bool CGatewayCANopenToLumo2::NetworkIndication(CCommandRoot& command)
{
    if (!LockTransfer(command))
    {
        return false;
    }
    const uint16_t network = Input<uint16_t>(command, 2);
    const uint8_t node = Input<uint8_t>(command, 3);
    {
        const std::lock_guard<std::mutex> guard(m_indicationMutex);
        // A new indication replaces an earlier one of the same owner whole, including its expired
        // state. The lock is not released on this path; the owner's next transfer does that.
        m_indication = SIndication();
        m_indication.hold.Begin(LockOwnerOf(command), command.GetTimeout());
        m_indication.network = network;
        m_indication.node = node;
    }
    const uint32_t serverToClient = Input<uint32_t>(command, 1);
    const uint32_t abortCode = 0;
    command.SetReturnParameterData(0, &serverToClient, sizeof(serverToClient));
    command.SetReturnParameterData(1, &network, sizeof(network));
    command.SetReturnParameterData(2, &node, sizeof(node));
    command.SetReturnParameterData(3, &abortCode, sizeof(abortCode));
    command.SetResult(1, nullptr);
    return true;
}

bool CGatewayCANopenToLumo2::GetRemoteNetworkId(CCommandRoot& command, const STarget& target, uint16_t& network,
                                                CErrorInfo& errorInfo)
{
    return GetDeviceSetting(&command, target, "RemoteNetworkId", &network, sizeof(network), errorInfo);
}

bool CGatewayCANopenToLumo2::ResolveAddress(CCommandRoot& command, const STarget& target, EUse use,
                                            SAddress& address, CErrorInfo& errorInfo)
{
    switch (use)
    {
    case EUse::DownloadSegment:
    case EUse::UploadSegment:
        // The device's segment commands carry no address.
        return true;
    case EUse::SendFrame:
        return GetRemoteNetworkId(command, target, address.network, errorInfo);
    case EUse::ReadFrame:
        // Reading a frame does without the setting: network 0 is sent and the error is cleared, so
        // that it does not show up in the command's result.
        if (!GetRemoteNetworkId(command, target, address.network, errorInfo))
        {
            address.network = 0;
            errorInfo = CErrorInfo();
        }
        return true;
    case EUse::Initiate:
    case EUse::Abort:
    case EUse::NmtService:
        break;
    }
    {
        const std::lock_guard<std::mutex> guard(m_indicationMutex);
        m_indication.hold.ExpireIfDue(m_lock.get());
        if (m_indication.hold.GetOwner() == LockOwnerOf(command))
        {
            // The expired indication is removed as it is reported, so it fails one transfer; the
            // one after that is addressed by setting and COB-ID again.
            if (m_indication.hold.HasExpired())
            {
                m_indication = SIndication();
                errorInfo.SetError(ErrorCode::kTimeout);
                return false;
            }
            address.network = m_indication.network;
            address.node = m_indication.node;
            return true;
        }
    }
    if (!GetRemoteNetworkId(command, target, address.network, errorInfo))
    {
        return false;
    }
    // The node of an NMT service comes from the command's own input, so the network is all it
    // needs here.
    if (use == EUse::NmtService)
    {
        return true;
    }
    const uint32_t cobId = Input<uint32_t>(command, 0);
    if (!IsSdoRequestCobId(cobId))
    {
        errorInfo.SetError(ErrorCode::kBadParameter);
        return false;
    }
    address.node = NodeIdFromCobId(cobId);
    return true;
}
