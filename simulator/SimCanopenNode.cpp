/*
 * Turns each arriving frame into the frames the node sends back. Handle drops what the node cannot
 * hear, lets the device catch up with the clock and passes the frame to the NMT, LSS or SDO part
 * by its identifier. These parts share the node id, the NMT state and the device's reset count; a
 * changed count after an SDO request leads to Restart, as an NMT reset does. Silence runs no
 * timer: it is a deadline that later frames are compared with.
 */
#include "simulator/SimCanopenNode.h"

#include "core/platform/DvxClock.h"

namespace
{
constexpr uint32_t kNmtCobId = 0x000;
constexpr uint32_t kSdoRequestBase = 0x600;
constexpr uint32_t kSdoAnswerBase = 0x580;
constexpr uint32_t kBootUpBase = 0x700;
constexpr uint16_t kIdentityIndex = 0x1018;

std::unique_ptr<CSimCanopenRemoteNetworks> MakeRemote(const CSimNetworkNodes* networks)
{
    return networks == nullptr ? nullptr : std::make_unique<CSimCanopenRemoteNetworks>(*networks);
}

// Vendor id, product code, revision number and serial number from 0x1018 (0 where missing).
std::array<uint32_t, 4> ReadIdentity(const CSimDevice& device)
{
    std::array<uint32_t, 4> identity{};
    for (uint8_t sub = 1; sub <= identity.size(); ++sub)
    {
        std::vector<uint8_t> value;
        if (device.ReadObject(kIdentityIndex, sub, value) == 0)
        {
            for (size_t i = 0; i < value.size() && i < 4; ++i)
            {
                // The low byte comes first, so the bytes 34 12 give 0x1234; bytes after the fourth
                // are ignored.
                identity[sub - 1] |= static_cast<uint32_t>(value[i]) << (8 * i);
            }
        }
    }
    return identity;
}

SSimCanFrame MakeFrame(uint32_t identifier, uint8_t dlc, const std::array<uint8_t, 8>& data)
{
    SSimCanFrame frame;
    frame.identifier = identifier;
    frame.dlc = dlc;
    frame.data = data;
    return frame;
}
}

// The initialisers read m_device and m_networks, so these must stay declared before m_remote,
// m_sdo and m_lss. The remote networks keep a reference to the nodes, and the server one to the
// device.
CSimCanopenNode::CSimCanopenNode(uint8_t nodeId, std::unique_ptr<CSimDevice> device,
                                 std::unique_ptr<CSimNetworkNodes> networks, uint32_t resetMilliseconds,
                                 SSimSdoServerOptions sdoOptions)
    : m_nodeId(nodeId), m_device(std::move(device)), m_networks(std::move(networks)),
      m_remote(MakeRemote(m_networks.get())), m_sdo(*m_device, m_remote.get(), std::move(sdoOptions)),
      m_lss(ReadIdentity(*m_device), nodeId), m_resetCount(m_device->GetResetCount()),
      m_resetMicroseconds(static_cast<uint64_t>(resetMilliseconds) * 1000)
{
}

void CSimCanopenNode::Start(std::vector<SSimCanFrame>& sent)
{
    if (IsConfigured())
    {
        sent.push_back(MakeFrame(kBootUpBase + m_nodeId, 1, {}));
    }
}

void CSimCanopenNode::Restart(std::vector<SSimCanFrame>& sent)
{
    // An id configured by LSS takes effect here, before Start builds the boot-up identifier from
    // it.
    m_nodeId = m_lss.GetPendingNodeId();
    m_state = ESimNmtState::PreOperational;
    m_sdo.Reset();
    // A reset of the node is followed by its silence; a reset of communication is not.
    const bool nodeReset = m_device->GetResetCount() != m_resetCount;
    // Taking over the new count keeps the next SDO request from seeing the same reset again and
    // restarting twice.
    m_resetCount = m_device->GetResetCount();
    if (m_resetMicroseconds == 0 || !nodeReset)
    {
        Start(sent);
        return;
    }
    m_silentUntil = CDvxClock::NowMicroseconds() + m_resetMicroseconds;
    m_bootUpPending = true;
}

void CSimCanopenNode::Handle(const SSimCanFrame& frame, std::vector<SSimCanFrame>& sent)
{
    if ((frame.flags & (SSimCanFrame::kExtendedFlag | SSimCanFrame::kRemoteFlag)) != 0)
    {
        return;
    }
    const uint64_t now = CDvxClock::NowMicroseconds();
    // Frames that arrive during the silence are lost, not queued.
    if (now < m_silentUntil)
    {
        return;
    }
    // The first frame heard after the silence brings out the boot-up message, whatever it is
    // addressed to, and ahead of any answer to it.
    if (m_bootUpPending)
    {
        m_bootUpPending = false;
        Start(sent);
    }
    // The request acts at the time it arrives; what runs by itself in the device catches up first.
    m_device->Advance(now);
    const bool addressed = frame.data[1] == 0 || (IsConfigured() && frame.data[1] == m_nodeId);
    if (frame.identifier == kNmtCobId && frame.dlc >= 2 && addressed)
    {
        if (ApplySimNmtCommand(frame.data[0], *m_device, m_state) == ESimNmtResult::Reset)
        {
            Restart(sent);
        }
    }
    else if (frame.identifier == CSimCanopenLssSlave::kRequestCobId && frame.dlc == 8)
    {
        if (const auto answer = m_lss.Handle(frame.data, m_nodeId))
        {
            sent.push_back(MakeFrame(CSimCanopenLssSlave::kAnswerCobId, 8, *answer));
        }
    }
    else if (IsConfigured() && frame.identifier == kSdoRequestBase + m_nodeId && frame.dlc == 8 &&
             IsSimSdoServed(m_state))
    {
        if (const auto answer = m_sdo.Handle(frame.data))
        {
            sent.push_back(MakeFrame(kSdoAnswerBase + m_nodeId, 8, *answer));
        }
        // A write of 0x1F51 resets the node after its answer.
        if (m_device->GetResetCount() != m_resetCount)
        {
            Restart(sent);
        }
        // A device that restarts a part of itself (or whose link is cut) hears nothing for the time it
        // asked, after its answer.
        if (const uint32_t silence = m_device->TakeRestartSilence(); silence > 0)
        {
            // This silence does not set m_bootUpPending, so on its own it ends without a boot-up
            // message.
            m_silentUntil = now + static_cast<uint64_t>(silence) * 1000;
        }
    }
}
