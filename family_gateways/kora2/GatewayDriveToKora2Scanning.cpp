// The reset, reboot wait, device error, identity, node id, transfer rate and identification
// handlers of the Kora2 drive table.
#include "family_gateways/kora2/GatewayDriveToKora2.h"

#include "core/platform/DvxClock.h"
#include "family_gateways/torv/TorvDriveHandlers.h"

#include <array>
#include <cstring>

namespace
{
using H = CTorvDriveHandlers;

constexpr uint32_t kRevisionMask = 0xFFFF0000;
// The last revision, with its lower half filled with ones, for which identification is reported as
// not supported.
constexpr uint32_t kLastRevisionWithoutIdentify = 0x210FFFFF;

constexpr uint16_t kNmtStopRemoteNode = 0x02;
constexpr uint16_t kNmtEnterPreOperational = 0x80;
constexpr uint16_t kAllNodes = 0;
constexpr uint8_t kLssSwitchStateGlobal = 0x04;
constexpr uint8_t kLssSwitchStateSelective = 0x40;
constexpr uint8_t kLssSelectiveAnswer = 0x44;
constexpr uint16_t kLssDrainTimeout = 10;
// Bounds the draining in StartIdentify, which would not end on a bus that keeps delivering frames.
constexpr int kLssMostQueuedFrames = 128;
constexpr uint32_t kLssAnswerDelay = 100;

using LssFrame = std::array<uint8_t, 8>;

// Puts the specifier in byte 0 and the value in bytes 1 to 4, low byte first; the rest stays 0.
// Specifier 0x40 with 0x12345678 gives 40 78 56 34 12 00 00 00.
LssFrame MakeFrame(uint8_t specifier, uint32_t value)
{
    LssFrame frame{};
    frame[0] = specifier;
    for (size_t position = 0; position < sizeof(value); ++position)
    {
        frame[1 + position] = static_cast<uint8_t>(value >> (8 * position));
    }
    return frame;
}
}

int CGatewayDriveToKora2::IsIdentifySupported(CCommandRoot& command, const SKora2Call&)
{
    const auto revision = static_cast<uint32_t>(H::Input(command, 1));
    // The mask drops the lower half of the revision: 0x21101234 becomes 0x21100000 and gives 1,
    // while 0x210F5678 becomes 0x210F0000 and gives 0.
    return Finish(command, 1, CErrorInfo(), {(revision & kRevisionMask) > kLastRevisionWithoutIdentify ? 1U : 0U});
}

// Selects one node by its LSS address: stops the nodes, empties the queue, sends four frames and
// waits for the selective answer. StopIdentify ends this condition.
int CGatewayDriveToKora2::StartIdentify(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    if (call.route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, &errorInfo);
        return Finish(command, 0, errorInfo);
    }
    DcsSendNMTService(call.route, kAllNodes, kNmtStopRemoteNode, nullptr);
    // Frames still queued from earlier would be taken for the answer.
    LssFrame frame{};
    int queued = 0;
    while (DcsReadLSSFrame(call.route, kLssDrainTimeout, frame.data(), nullptr))
    {
        if (++queued >= kLssMostQueuedFrames)
        {
            return Finish(command, 0, errorInfo);
        }
        CDvxClock::Sleep(0);
    }
    int ok = 1;
    // The specifiers 0x40 to 0x43 carry inputs 1 to 4 in the CiA 305 order: vendor, product,
    // revision and serial number. A node answers after the fourth matching part, so the order
    // matters.
    for (int part = 0; ok && part < 4; ++part)
    {
        const LssFrame request = MakeFrame(static_cast<uint8_t>(kLssSwitchStateSelective + part),
                                           static_cast<uint32_t>(H::Input(command, 1 + part)));
        ok = DcsSendLSSFrame(call.route, request.data(), static_cast<uint32_t>(request.size()), &errorInfo);
    }
    if (ok)
    {
        CDvxClock::Sleep(kLssAnswerDelay);
        frame.fill(0);
        // Having received a frame is not enough: one with another specifier counts as no match.
        ok = DcsReadLSSFrame(call.route, static_cast<uint16_t>(H::Input(command, 5)), frame.data(), &errorInfo) &&
             frame[0] == kLssSelectiveAnswer;
    }
    return Finish(command, ok, errorInfo);
}

int CGatewayDriveToKora2::StopIdentify(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    if (call.route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, &errorInfo);
        return Finish(command, 0, errorInfo);
    }
    LssFrame frame{};
    frame[0] = kLssSwitchStateGlobal;
    frame[1] = static_cast<uint8_t>(H::Input(command, 1));
    // The LSS mode is switched first, and the nodes stopped by StartIdentify are set to
    // pre-operational after that succeeded.
    const int ok = DcsSendLSSFrame(call.route, frame.data(), static_cast<uint32_t>(frame.size()), &errorInfo) &&
                   DcsSendNMTService(call.route, kAllNodes, kNmtEnterPreOperational, &errorInfo);
    return Finish(command, ok, errorInfo);
}
