// The Dekt and Prax2 gateways: which gateway each device makes for each stack, the Dekt gateway's
// requests and answer checks against a scripted ZeltoSerialV2 layer (answers of bytes that no
// serial line carries, since it counts in words, included), and the Prax2 gateways, which carry the
// Brel commands only, under the Brel names.
#include "core/error/ErrorCodes.h"
#include "device/Command_DCS_Brel.h"
#include "device/Command_DCS_Dekt.h"
#include "device/DeviceFactory.h"
#include "device/DeviceFamilies.h"
#include "device_gateways/canopen/GatewayBrelToCANopen.h"
#include "device_gateways/canopen/GatewayPrax2ToCANopen.h"
#include "device_gateways/serial_canopen/GatewayBrelToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayDektToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayPrax2ToZeltoSerialV2.h"
#include "support/StandardOutputLogSettings.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/device_gateways/CommandValues.h"
#include "tests/device_gateways/ScriptedCanOpenLayer.h"
#include "tests/device_gateways/ScriptedSerialLayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <typeindex>
#include <unistd.h>

namespace
{
// Handle passed to Execute with the scripted serial layer. The CANopen test passes
// CScriptedCanOpenLayer::kPsHandle instead, so a serial handle never reaches that layer.
constexpr uint32_t kPsHandle = CScriptedSerialLayer::kPsHandle;
constexpr uint32_t kBadDataSize = ErrorCode::kV2BadDataSizeReceived;
constexpr uint32_t kBadParameter = ErrorCode::kBadParameter;
constexpr uint32_t kNotSupported = ErrorCode::kFunctionNotSupported;
// Expected from the gateway itself: no script in this file sends this code, so a case that ends
// with it shows that the gateway checked the toggle bit. kObjectMissing works the other way round:
// the script sends it and it must come back unchanged.
constexpr uint32_t kToggleError = 0x05030000;
constexpr uint32_t kObjectMissing = 0x06020000;
constexpr const char* kSerialV2 = "ZELTO SERIAL V2";
constexpr const char* kCanOpen = "CANopen";

// Bytes 1, 2, 3 and so on, so that a lost or shifted byte shows in a comparison and payload
// differs from zero padding. The value wraps after 255: Count(256) ends in 0.
Bytes Count(size_t count)
{
    Bytes bytes(count);
    for (size_t position = 0; position < count; ++position)
    {
        bytes[position] = static_cast<uint8_t>(position + 1);
    }
    return bytes;
}

// Ties the command straight to a gateway, with no device or manager between them. The gateway is
// handed over by address and stays with the caller, so it has to outlive the command.
std::unique_ptr<CCommandRoot> Dekt(CGateway& gateway, uint32_t id)
{
    auto command = std::make_unique<CCommand_DCS_Dekt>(id);
    command->SetGateway(&gateway);
    return command;
}

std::unique_ptr<CCommandRoot> Brel(CGateway& gateway, uint32_t id)
{
    auto command = std::make_unique<CCommand_DCS_Brel>(id);
    command->SetGateway(&gateway);
    return command;
}
}

// A case without a gateway type expects InitGateway to return false and to leave the device with
// no gateway. The lower-case stack name expects the same gateway as the upper-case one, so the
// name is matched without regard to case.
TEST(DektAndPrax2Registration, EachDeviceMakesItsFamilysGateways)
{
    const struct
    {
        const char* device;
        const char* stack;
        std::optional<std::type_index> gateway;
    } cases[] = {
        {"DEKT", kSerialV2, typeid(CGatewayDektToZeltoSerialV2)},
        {"DEKT", kCanOpen, std::nullopt},
        {"PRAX2", kSerialV2, typeid(CGatewayPrax2ToZeltoSerialV2)},
        {"PRAX2", "zelto serial v2", typeid(CGatewayPrax2ToZeltoSerialV2)},
        {"PRAX2", kCanOpen, typeid(CGatewayPrax2ToCANopen)},
        {"BREL", kSerialV2, typeid(CGatewayBrelToZeltoSerialV2)},
        {"BREL", kCanOpen, typeid(CGatewayBrelToCANopen)},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(std::string(item.device) + " " + item.stack);
        std::unique_ptr<CDeviceBase> device;
        ASSERT_TRUE(CDeviceFactory::CreateDeviceByName(item.device, device));
        EXPECT_EQ(device->InitGateway(item.stack), item.gateway.has_value());
        if (!item.gateway)
        {
            EXPECT_EQ(device->GetGateway(), nullptr);
            continue;
        }
        ASSERT_NE(device->GetGateway(), nullptr);
        // typeid of the dereferenced pointer gives the class of the object itself, and the
        // comparison is exact: a Brel gateway made for a PRAX2 device would fail here even if the
        // two classes are related.
        EXPECT_EQ(std::type_index(typeid(*device->GetGateway())), *item.gateway);
        // A handle's clone of the device, and a clone of the gateway, keep the class.
        const std::unique_ptr<CDeviceBase> clone = device->Clone();
        EXPECT_EQ(std::type_index(typeid(*clone)), std::type_index(typeid(*device)));
        // InitGateway is not called on the clone, so its gateway has to come from Clone itself.
        ASSERT_NE(clone->GetGateway(), nullptr);
        EXPECT_EQ(std::type_index(typeid(*clone->GetGateway())), *item.gateway);
        EXPECT_EQ(std::type_index(typeid(*device->GetGateway()->Clone())), *item.gateway);
    }
}

namespace
{
// The length of value is the length handed to SetParameterData, so a two-byte input needs U16 and
// a one-byte input a single element.
struct SInput
{
    int index;
    Bytes value;
};

// One Dekt command against the scripted layer, after an initiated read of 600 bytes when it is a
// segment command: what goes out (nothing, or the opcode and the request), and the outcome.
struct SDektCase
{
    const char* name;
    uint32_t id;
    std::vector<SInput> inputs;
    // Without a value no answer is queued for the command.
    std::optional<Bytes> answer;
    // Without a value the command must send no request, and sent is not compared.
    std::optional<uint8_t> opCode;
    Bytes sent;
    // Zero also means that Execute must succeed; any other value means that it must fail with this
    // code.
    uint32_t code;
    // The return checked by index, when given.
    int returnIndex = -1;
    // Compared with its length: a count of 255 returned as a 32-bit number is Le32(255), four
    // bytes, not one.
    Bytes returned = {};
};

// Low byte first: 0x1000 becomes 00 10 and 0x201 becomes 01 02.
Bytes U16(uint16_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}

// Object 0x1000 as the requests carry it: the index in the two middle bytes, low byte first,
// between zeros for the node and the sub-index, neither of which the cases set.
const Bytes kObject = {0x00, 0x00, 0x10, 0x00};

// Each scripted answer of four bytes or more starts with the device's 32-bit code, zero for
// success. ReadObject needs 4 + 4 = 8 bytes, so 4 + 3 and 4 + 5 both fail on size. An initiated
// read adds the object's size, a count byte and the data: a count of 5 before 3 bytes fails. A
// segment request starts with its length in one byte, which 256 does not fit. With toggle 1 sent,
// a write answer of the code alone must end as a toggle error, not as a bad size.
const SDektCase kDektCases[] = {
    {"ReadObject of exactly 8 bytes", 0x70010, {{0, U16(0x1000)}}, Concat({Le32(0), Le32(0x192)}), 0x60, kObject, 0,
     1, Le32(0x192)},
    {"ReadObject answered with 7 bytes", 0x70010, {{0, U16(0x1000)}}, Concat({Le32(0), {1, 2, 3}}), 0x60, kObject,
     kBadDataSize, 0, Le32(0)},
    {"ReadObject answered with 9 bytes", 0x70010, {{0, U16(0x1000)}}, Concat({Le32(0), Count(5)}), 0x60, kObject,
     kBadDataSize},
    {"ReadObject answered with a device code", 0x70010, {{0, U16(0x1000)}}, Concat({Le32(kObjectMissing), Le32(0)}),
     0x60, kObject, kObjectMissing, 0, Le32(kObjectMissing)},
    {"InitiateSegmentedRead answered without its count", 0x70011, {{0, U16(0x1000)}}, Concat({Le32(0), Le32(3)}),
     0x81, kObject, kBadDataSize},
    {"InitiateSegmentedRead counting more than it carries", 0x70011, {{0, U16(0x1000)}},
     Concat({Le32(0), Le32(300), {5}, Count(3)}), 0x81, kObject, kBadDataSize},
    {"SegmentedRead counting more than it carries", 0x70012, {{0, {0x00}}}, Concat({Le32(0), {9, 0x00}, Count(4)}),
     0x62, {0x00, 0x00}, kBadDataSize},
    {"SegmentedRead answered with the code alone", 0x70012, {{0, {0x00}}}, Le32(0), 0x62, {0x00, 0x00},
     kBadDataSize},
    {"SegmentedWrite of 256 bytes is refused", 0x70015, {{0, {0x00}}, {1, Count(256)}}, std::nullopt, std::nullopt,
     {}, kBadParameter},
    {"SegmentedWrite of 255 bytes", 0x70015, {{0, {0x00}}, {1, Count(255)}}, Concat({Le32(0), {255, 0x00}}), 0x6A,
     Concat({{255, 0x00}, Count(255)}), 0, 2, Le32(255)},
    {"SegmentedWrite answered with the code alone, toggle 1", 0x70015, {{0, {0x01}}, {1, Count(2)}}, Le32(0), 0x6A,
     {0x02, 0x01, 1, 2}, kToggleError},
    {"SendLSSFrame of 3 bytes", 0x70040, {{0, Count(3)}}, Le32(0), 0x7A, Concat({Count(3), Bytes(5, 0)}), 0},
    {"SendLSSFrame answered with 2 bytes", 0x70040, {{0, Count(8)}}, Bytes{0, 0}, 0x7A, Count(8), kBadDataSize},
    {"ReadLSSFrame answered with 4 frame bytes", 0x70041, {{0, U16(10)}}, Concat({Le32(0), Count(4)}), 0x7B,
     {0x0A, 0x00}, kBadDataSize},
    {"SendCANFrame is not carried", 0x70030, {{0, U16(0x201)}, {1, U16(1)}, {2, {1}}}, std::nullopt, std::nullopt, {},
     kNotSupported},
    {"RequestCANFrame is not carried", 0x70031, {}, std::nullopt, std::nullopt, {}, kNotSupported},
    {"ReadCANFrame is not carried", 0x70032, {}, std::nullopt, std::nullopt, {}, kNotSupported},
};

class DektToZeltoSerialV2Test : public ::testing::TestWithParam<SDektCase>
{
};
}

TEST_P(DektToZeltoSerialV2Test, RequestAndAnswerChecks)
{
    const SDektCase& item = GetParam();
    CScriptedSerialLayer layer;
    // Without a "NodeId" setting the requests carry node 0.
    CGatewayDektToZeltoSerialV2 gateway;
    // Segment commands are carried only inside an open transfer; without the initiate below they
    // would be refused before the check under test.
    const bool segment = item.id == 0x70012 || item.id == 0x70015;
    if (segment)
    {
        const uint32_t initiate = item.id == 0x70012 ? 0x70011 : 0x70014;
        // The read announces 600 bytes and delivers 2, so 598 are outstanding and the transfer
        // stays open. The write's initiate is answered with the code alone.
        layer.m_answers.push_back({true, item.id == 0x70012 ? Concat({Le32(0), Le32(600), {2}, Count(2)}) : Le32(0)});
        auto open = Dekt(gateway, initiate);
        ASSERT_TRUE(open->Execute(&layer, kPsHandle, 0));
        // The lock must outlast Execute. The initiate command is destroyed at the end of this
        // block, so the open transfer has to live on in the gateway for the segment that follows.
        ASSERT_TRUE(gateway.CheckLock(open.get()));
    }
    // Marks where the initiate's traffic ends, so that only what the tested command sends is
    // examined.
    const size_t sentBefore = layer.m_sent.size();
    if (item.answer)
    {
        layer.m_answers.push_back({true, *item.answer});
    }
    auto command = Dekt(gateway, item.id);
    for (const SInput& input : item.inputs)
    {
        ASSERT_TRUE(command->SetParameterData(input.index, input.value.data(),
                                              static_cast<uint32_t>(input.value.size())));
    }
    // Execute returns nonzero on success, so its outcome has to agree with whether the case
    // expects code 0.
    EXPECT_EQ(command->Execute(&layer, kPsHandle, 0) != 0, item.code == 0);
    EXPECT_EQ(ErrorCodeOf(*command), item.code) << std::hex << ErrorCodeOf(*command);
    // These are the codes that the gateway raises from its own checks, so it must name itself as
    // producer. Device codes and unsupported commands are left out of this check.
    if (item.code == kBadDataSize || item.code == kBadParameter || item.code == kToggleError)
    {
        EXPECT_EQ(ErrorProducerOf(*command), "GatewayDektToZeltoSerialV2");
    }
    const std::vector<SSent> sent(layer.m_sent.begin() + static_cast<long>(sentBefore), layer.m_sent.end());
    // Counts only the commands that carry a request, so other commands to the layer, such as those
    // that end a transfer, do not count as one.
    const auto requests = std::count_if(sent.begin(), sent.end(), [](const SSent& one) {
        return one.commandId == CScriptedSerialLayer::kV2Process;
    });
    EXPECT_EQ(requests, item.opCode ? 1 : 0);
    // One counted request means that the list is not empty, so front() is valid; the request is
    // also expected to come first in it.
    if (item.opCode && requests == 1)
    {
        EXPECT_EQ(sent.front().opCode, *item.opCode);
        EXPECT_EQ(sent.front().data, item.sent);
    }
    if (item.returnIndex >= 0)
    {
        EXPECT_EQ(ReturnedBytes(*command, item.returnIndex), item.returned);
    }
    // A failed segment ends the transfer: the abort frees the locks below, and the gateway's.
    if (segment && item.code != 0)
    {
        // Exactly one abort, also for the segment of 256 bytes, which fails before any request
        // goes out.
        EXPECT_EQ(layer.AbortsSent(), 1u);
        EXPECT_FALSE(gateway.CheckLock(command.get()));
    }
}

INSTANTIATE_TEST_SUITE_P(Dekt, DektToZeltoSerialV2Test, ::testing::ValuesIn(kDektCases),
                         [](const ::testing::TestParamInfo<SDektCase>& info) {
                             // GoogleTest does not accept spaces or commas in a parameter name, so
                             // only letters and digits are kept: "ReadObject of exactly 8 bytes"
                             // becomes "ReadObjectofexactly8bytes". Names of new cases must still
                             // differ after this, since duplicates are rejected.
                             std::string name;
                             for (const char* letter = info.param.name; *letter != '\0'; ++letter)
                             {
                                 // isalnum is undefined for negative values, which a plain char
                                 // can hold, hence the cast.
                                 if (std::isalnum(static_cast<unsigned char>(*letter)))
                                 {
                                     name += *letter;
                                 }
                             }
                             return name;
                         });

// The Prax2 gateways carry the Brel ids only; their errors name the Brel gateways.
TEST(Prax2Gateways, CarryTheBrelCommandsOnly)
{
    // The serial gateways of the Kora4 command set share their translators, not their ids.
    CScriptedSerialLayer other;
    CGatewayDektToZeltoSerialV2 dekt;
    EXPECT_EQ(Brel(dekt, 0x90010)->Execute(&other, kPsHandle, 0), 0);
    EXPECT_TRUE(other.m_sent.empty());

    CScriptedSerialLayer serial;
    CGatewayPrax2ToZeltoSerialV2 serialGateway;
    auto foreign = Dekt(serialGateway, 0x70010);
    EXPECT_EQ(foreign->Execute(&serial, kPsHandle, 0), 0);
    EXPECT_EQ(ErrorCodeOf(*foreign), kNotSupported);
    EXPECT_TRUE(serial.m_sent.empty());
    // Queued only after the Dekt command was refused, so the Brel read is the one that takes it.
    // Its 4 + 3 = 7 bytes are one short of the 8 that a read needs.
    serial.m_answers.push_back({true, Concat({Le32(0), {1, 2, 3}})});
    auto read = Brel(serialGateway, 0x90010);
    EXPECT_EQ(read->Execute(&serial, kPsHandle, 0), 0);
    EXPECT_EQ(ErrorCodeOf(*read), kBadDataSize);
    EXPECT_EQ(ErrorProducerOf(*read), "GatewayBrelToZeltoSerialV2");
    // Exactly one entry for both commands together: the refused one added nothing.
    ASSERT_EQ(serial.m_sent.size(), 1u);
    EXPECT_EQ(serial.m_sent[0].opCode, 0x60);

    CScriptedCanOpenLayer can;
    CGatewayPrax2ToCANopen canGateway;
    EXPECT_EQ(Dekt(canGateway, 0x70010)->Execute(&can, CScriptedCanOpenLayer::kPsHandle, 0), 0);
    EXPECT_TRUE(can.m_sent.empty());
    // Without a node id the read is refused before anything goes out, under the Brel producer.
    auto unaddressed = Brel(canGateway, 0x90010);
    EXPECT_EQ(unaddressed->Execute(&can, CScriptedCanOpenLayer::kPsHandle, 0), 0);
    EXPECT_EQ(ErrorProducerOf(*unaddressed), "GatewayBrelToCANopen");
    EXPECT_TRUE(can.m_sent.empty());
    const uint8_t node = 5;
    // The entry is added to the parameter set first, then given its value through the gateway; the
    // next read can then be addressed.
    ASSERT_TRUE(canGateway.GetParameterSet()->AddEntry("NodeId", &node, 1));
    ASSERT_TRUE(canGateway.SetParameterValue("NodeId", &node, 1));
    auto addressed = Brel(canGateway, 0x90010);
    EXPECT_NE(addressed->Execute(&can, CScriptedCanOpenLayer::kPsHandle, 0), 0) << std::hex << ErrorCodeOf(*addressed);
    ASSERT_FALSE(can.m_sent.empty());
    // CANopen sends an SDO request to a node on 0x600 plus the node id: 0x600 + 5 = 0x605.
    EXPECT_EQ(can.m_sent[0].cobIdRequest, 0x605u);
}

// The trace lines of the Prax2 gateways name the Brel gateways. The process log is set up once, so
// the check runs in a fresh process whose log sends the "DCS" lines to standard output, which goes
// to the standard error that the check reads.
TEST(Prax2GatewaysTrace, TraceUnderTheBrelClassNames)
{
    // The threadsafe style runs the test binary again for the child instead of continuing from a
    // fork, so the child does not inherit a log that earlier tests have already set up.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in the child. The inner block ends before std::exit because exit does not destroy local
    // objects, and the temporary settings root has to be cleaned up by its destructor.
    const auto traceOf = [](auto run) {
        {
            CTemporarySettingsRoot root;
            if (!WriteStandardOutputLogSettings("DCS"))
            {
                // Any status but 0 fails the ExitedWithCode(0) checks below, so a failed log setup
                // is not mistaken for a missing trace line.
                std::exit(2);
            }
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
            run();
        }
        // EXPECT_EXIT requires the statement to end the process. std::exit also flushes the C
        // streams, so buffered output still reaches the redirected descriptor.
        std::exit(0);
    };
    EXPECT_EXIT(traceOf([] {
                    CScriptedSerialLayer layer;
                    // A complete 8-byte answer, so the read is not cut short by the size check.
                    // The outcome is not examined: only the trace line counts, and [^;]* in the
                    // pattern skips the one field that may vary.
                    layer.m_answers.push_back({true, Concat({Le32(0), Le32(0)})});
                    CGatewayPrax2ToZeltoSerialV2 gateway;
                    Brel(gateway, 0x90010)->Execute(&layer, kPsHandle, 0);
                }),
                ::testing::ExitedWithCode(0), "Cmd;IN;[^;]*;CGatewayBrelToZeltoSerialV2;ReadObject");
    EXPECT_EXIT(traceOf([] {
                    CScriptedCanOpenLayer layer;
                    CGatewayPrax2ToCANopen gateway;
                    // No node id is set, so this read is refused before anything is sent; the
                    // incoming trace line is expected all the same.
                    Brel(gateway, 0x90010)->Execute(&layer, CScriptedCanOpenLayer::kPsHandle, 0);
                }),
                ::testing::ExitedWithCode(0), "Cmd;IN;[^;]*;CGatewayBrelToCANopen;ReadObject");
}
