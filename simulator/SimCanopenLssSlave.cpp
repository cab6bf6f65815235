/*
 * Decides from one request frame what the slave answers and how its state changes. The switch
 * commands are looked at in both states, the others are ignored until the slave is configuring.
 * The selective switch and the identity inquiries index the same identity array. A new node id is
 * only kept as pending here; the code that resets the communication has to fetch it.
 */
#include "simulator/SimCanopenLssSlave.h"

#include "simulator/SimBytes.h"

namespace
{
constexpr uint8_t kSwitchStateGlobal = 0x04;
constexpr uint8_t kConfigureNodeId = 0x11;
constexpr uint8_t kConfigureBitTiming = 0x13;
constexpr uint8_t kActivateBitTiming = 0x15;
constexpr uint8_t kStoreConfiguration = 0x17;
constexpr uint8_t kSwitchSelectiveVendor = 0x40;
constexpr uint8_t kSwitchSelectiveSerial = 0x43;
constexpr uint8_t kSwitchSelectiveAnswer = 0x44;
constexpr uint8_t kInquireVendor = 0x5A;
constexpr uint8_t kInquireSerial = 0x5D;
constexpr uint8_t kInquireNodeId = 0x5E;
constexpr uint8_t kMaxNodeId = 127;
constexpr uint8_t kErrorOutOfRange = 1;

uint32_t GetLong(const uint8_t* bytes)
{
    return static_cast<uint32_t>(GetSimLittleEndian(bytes, 4));
}

// The indexes of bit timing table 0 (index 5 is reserved).
bool IsStandardBitTiming(uint8_t index)
{
    return index <= 8 && index != 5;
}
}

CSimCanopenLssSlave::CSimCanopenLssSlave(const std::array<uint32_t, 4>& identity, uint8_t nodeId)
    : m_identity(identity), m_pendingNodeId(nodeId)
{
}

std::optional<CSimCanopenLssSlave::SFrameData> CSimCanopenLssSlave::Handle(const SFrameData& request,
                                                                          uint8_t activeNodeId)
{
    const uint8_t command = request[0];
    if (command == kSwitchStateGlobal)
    {
        // Other mode values change nothing; a switch to either state drops a half-finished
        // selection.
        if (request[1] <= 1)
        {
            m_configuring = request[1] == 1;
            m_selected = 0;
        }
        return std::nullopt;
    }
    if (command >= kSwitchSelectiveVendor && command <= kSwitchSelectiveSerial)
    {
        // The four fields must come in order, each matching; any other breaks the sequence.
        const auto field = static_cast<uint8_t>(command - kSwitchSelectiveVendor);
        // 0x40 to 0x43 map to fields 0 to 3. After two matches only 0x42 with the right value
        // continues; a second 0x40 at that point resets the count to 0 and is not taken as a new
        // first field.
        m_selected = field == m_selected && GetLong(request.data() + 1) == m_identity[field] ? field + 1 : 0;
        if (m_selected == 4)
        {
            m_selected = 0;
            m_configuring = true;
            return SFrameData{kSwitchSelectiveAnswer};
        }
        return std::nullopt;
    }
    if (!m_configuring)
    {
        return std::nullopt;
    }
    switch (command)
    {
    case kConfigureNodeId:
    {
        const uint8_t nodeId = request[1];
        // 0 and 128 to 254 are refused with code 1 and leave the pending id as it was.
        const bool valid = (nodeId >= 1 && nodeId <= kMaxNodeId) || nodeId == kUnconfiguredNodeId;
        if (valid)
        {
            m_pendingNodeId = nodeId;
        }
        return SFrameData{kConfigureNodeId, valid ? uint8_t{0} : kErrorOutOfRange};
    }
    case kConfigureBitTiming:
    {
        const bool valid = request[1] == 0 && IsStandardBitTiming(request[2]);
        return SFrameData{kConfigureBitTiming, valid ? uint8_t{0} : kErrorOutOfRange};
    }
    case kActivateBitTiming:
        return std::nullopt;
    case kStoreConfiguration:
        return SFrameData{kStoreConfiguration, 0};
    case kInquireNodeId:
        // The active id, not the pending one: after configuring 12 the old id is reported until
        // the reset.
        return SFrameData{kInquireNodeId, activeNodeId};
    default:
        break;
    }
    if (command >= kInquireVendor && command <= kInquireSerial)
    {
        // 0x5C picks entry 2, sent low byte first like the values the selective switch compares.
        const uint32_t value = m_identity[command - kInquireVendor];
        return SFrameData{command, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    }
    return std::nullopt;
}
