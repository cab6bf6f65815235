/*
 * Serves the data recorder commands of a Kora device from one constant table. DispatchCommand
 * hands the table to the shared dispatcher, where a row leads either to a list of object accesses
 * or to a member function; of those functions only ActivateChannel is defined here. A command
 * without a row stays Idle and goes on to the drive table of the base class. The recorder's state
 * is kept in the device's objects, not in this class.
 */
#include "family_gateways/kora/GatewayDrive2ToKora.h"

#include "core/command/KmxCommandIds.h"
#include "family_gateways/torv/TorvDriveHandlers.h"

#include <iterator>

namespace
{
constexpr const char* kProducerName = "GatewayDrive2ToKora";

using D2 = CGatewayDrive2ToKora;
using Row = D2::Row;
using H = CTorvDriveHandlers;

constexpr auto R = Kora2Read;
constexpr auto W = Kora2Write;
constexpr auto C = Kora2Constant;

// The recorder: control 0x2010 (1 start, 0 stop, 2 force the trigger; bit 1 the forced trigger),
// trigger configuration 0x2011, sampling period 0x2012, preceding samples 0x2013, sampled
// channels 0x2014, channel objects 0x2015 and 0x2016 (sub = channel), status 0x2017 (bit 0
// running, bit 1 triggered), channel vector size 0x2018.
constexpr uint16_t kSampledChannels = 0x2014;
constexpr uint16_t kChannelIndex = 0x2015;
constexpr uint16_t kChannelSubIndex = 0x2016;

constexpr SKora2Object kRecorderParameterReads[] = {R(0x2012, 0, 2), R(0x2013, 0, 2)};
constexpr SKora2Object kRecorderParameterWrites[] = {W(0x2012, 0, 2), W(0x2013, 0, 2)};
// These rows clear bits instead of storing whole values: a control word of 3 becomes 1, so a
// running recorder keeps running while its forced trigger is taken back.
constexpr SKora2Object kDisableAllTrigger[] = {Kora2Bits(0x2011, 0, 0x000F, false),
                                               Kora2Bits(0x2010, 0, 0x0002, false)};
// The sampled channels are listed first, so that none is in use while the object entries of
// channels 1 to 4 are cleared.
constexpr SKora2Object kDeactivateAllChannels[] = {
    C(kSampledChannels, 0, 2, 0), C(kChannelIndex, 1, 2, 0), C(kChannelSubIndex, 1, 2, 0),
    C(kChannelIndex, 2, 2, 0),    C(kChannelSubIndex, 2, 2, 0), C(kChannelIndex, 3, 2, 0),
    C(kChannelSubIndex, 3, 2, 0), C(kChannelIndex, 4, 2, 0),    C(kChannelSubIndex, 4, 2, 0)};
constexpr SKora2Object kStartRecorder[] = {C(0x2010, 0, 2, 1)};
constexpr SKora2Object kStopRecorder[] = {C(0x2010, 0, 2, 0)};
constexpr SKora2Object kForceTrigger[] = {C(0x2010, 0, 2, 2)};
constexpr SKora2Object kRecorderRunningRead[] = {Kora2BitRead(0x2017, 0, 2, 0)};
constexpr SKora2Object kRecorderTriggeredRead[] = {Kora2BitRead(0x2017, 0, 2, 1)};
constexpr SKora2Object kChannelVectorSizeRead[] = {R(0x2018, 0, 2)};

constexpr Row Objects(uint32_t commandId, std::span<const SKora2Object> objects)
{
    return {commandId, nullptr, objects};
}
// Method is auto because the table also names inherited members: the type of &D2::EnableTrigger
// belongs to the base class that declares it, not to D2.
template <auto Method>
constexpr Row Handler(uint32_t commandId)
{
    return {commandId, &Kora2Handler<D2, Method>};
}

using namespace KmxCommandId;

constexpr Row kRows[] = {
    Objects(DataRecorder::kSetRecorderParameter, kRecorderParameterWrites),
    Objects(DataRecorder::kGetRecorderParameter, kRecorderParameterReads),
    Handler<&D2::EnableTrigger>(DataRecorder::kEnableTrigger),
    Objects(DataRecorder::kDisableAllTrigger, kDisableAllTrigger),
    Handler<&D2::ActivateChannel>(DataRecorder::kActivateChannel),
    Objects(DataRecorder::kDeactivateAllChannels, kDeactivateAllChannels),
    Objects(DataRecorder::kStartRecorder, kStartRecorder),
    Objects(DataRecorder::kStopRecorder, kStopRecorder),
    Objects(DataRecorder::kForceTrigger, kForceTrigger),
    Objects(DataRecorder::kIsRecorderRunning, kRecorderRunningRead),
    Objects(DataRecorder::kIsRecorderTriggered, kRecorderTriggeredRead),
    Objects(DataRecorder::kReadChannelVectorSize, kChannelVectorSizeRead),
    Handler<&D2::ReadDataBuffer>(DataRecorder::kReadDataBuffer),
};
// A new row has to go in at the place of its id, and the count below has to rise with it, or the
// build stops.
static_assert(IsKora2TableAscending(kRows), "the table must be in ascending id order without repeats");
static_assert(std::size(kRows) == 13, "the Kora Drive 2 table serves 13 ids");
}

// The base constructor has already stamped its own name, so this stamp must come after it.
CGatewayDrive2ToKora::CGatewayDrive2ToKora()
{
    StampProducer(kProducerName);
}

// Without this override a clone would be a CGatewayDriveToKora and would lose the recorder table.
std::unique_ptr<CGateway> CGatewayDrive2ToKora::Clone() const
{
    return CloneAs<CGatewayDrive2ToKora>();
}

bool CGatewayDrive2ToKora::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

std::span<const CGatewayDrive2ToKora::Row> CGatewayDrive2ToKora::Rows()
{
    return kRows;
}

int CGatewayDrive2ToKora::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return DispatchFrom(*this, std::span<const Row>(kRows), command, dcsManager, dcsHandle, transactionHandle);
}

int CGatewayDrive2ToKora::ActivateChannel(CCommandRoot& command, const SKora2Call& call)
{
    const auto channel = static_cast<uint8_t>(H::Input(command, 0));
    const auto index = static_cast<uint16_t>(H::Input(command, 1));
    const auto subIndex = static_cast<uint8_t>(H::Input(command, 2));
    CErrorInfo errorInfo;
    // Channel 2 with object 0x6064 sub 0 writes 0x6064 to 0x2015 sub 2, 0 to 0x2016 sub 2, then 2
    // to 0x2014. The first failure ends the chain, so 0x2014 never names a channel whose entry was
    // not written.
    const int ok = WriteObjectUInt16(call.route, call.nodeId, kChannelIndex, channel, index, &errorInfo) &&
                   WriteObjectUInt16(call.route, call.nodeId, kChannelSubIndex, channel, subIndex, &errorInfo) &&
                   WriteObjectUInt16(call.route, call.nodeId, kSampledChannels, 0, channel, &errorInfo);
    return Finish(command, ok, errorInfo);
}
