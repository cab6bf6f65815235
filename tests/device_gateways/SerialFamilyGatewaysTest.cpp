// The serial device gateways of the Brel, Torv, Vinto, Kora2, Kora3, Soriv, Lumo2 and Prax
// families over ZeltoSerialV2, of Kora and Kora2 over ZeltoSerialV1 and of Lumo over
// InfoteamSerial against a scripted protocol stack layer: the request bytes each family sends, the
// answers it accepts and refuses with which error code, what it hands back, and whether a
// segmented transfer stays open, as one table; then the Lumo2 transfer kept by a ReadObject.
#include "core/command/LayerParameterStack.h"
#include "core/error/ErrorCodes.h"
#include "device/Command_DCS_Brel.h"
#include "device/Command_DCS_Kora.h"
#include "device/Command_DCS_Kora2.h"
#include "device/Command_DCS_Kora3.h"
#include "device/Command_DCS_Lumo.h"
#include "device/Command_DCS_Lumo2.h"
#include "device/Command_DCS_Prax.h"
#include "device/Command_DCS_Soriv.h"
#include "device/Command_DCS_Torv.h"
#include "device/Command_DCS_Vinto.h"
#include "device_gateways/serial_canopen/GatewayBrelToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayKora2ToZeltoSerialV1.h"
#include "device_gateways/serial_canopen/GatewayKora2ToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayKora3ToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayKoraToZeltoSerialV1.h"
#include "device_gateways/serial_canopen/GatewayLumo2ToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayLumoToInfoteamSerial.h"
#include "device_gateways/serial_canopen/GatewayPraxToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewaySorivToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayTorvToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayVintoToZeltoSerialV2.h"
#include "tests/device_gateways/GatewayFactories.h"
#include "tests/device_gateways/ScriptedSerialLayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace
{
// A family's gateway and command class, and the protocol-stack commands that carry its requests:
// the process command and the stack's command for requests of another kind (0 for none).
struct SFamily
{
    // A factory and not a gateway, so each case gets a fresh one with no lock or transfer left
    // over from another case.
    MakeGateway gateway;
    MakeCommand command;
    // The test compares the id of the first request with this one and with other, and takes either
    // of them.
    uint32_t process;
    uint32_t other;
};
constexpr uint32_t kV2 = CScriptedSerialLayer::kV2Process;
// Brel refuses NMT and LSS commands with kNotSupported before anything is sent, where Torv sends
// them on to the device.
const SFamily kBrel{Gateway<CGatewayBrelToZeltoSerialV2>, Command<CCommand_DCS_Brel>, kV2, 0};
// Stricter than its neighbours about short answers: a segment announcing 9 bytes but holding 4 is
// refused with kBadDataSize, where Kora2 and Prax cut the count. A segment write answered with the
// code alone is refused as well.
const SFamily kTorv{Gateway<CGatewayTorvToZeltoSerialV2>, Command<CCommand_DCS_Torv>, kV2, 0};
// Uses the same command ids as Torv but puts node 0 in the request even when the layer's NodeId is
// 5. It also accepts a segment write answered with the code alone and keeps the transfer open.
const SFamily kVinto{Gateway<CGatewayVintoToZeltoSerialV2>, Command<CCommand_DCS_Vinto>, kV2, 0};
// The request's own control byte decides how much a segment write sends: 0x45 is toggle 1 and
// count 5, so five of the nine bytes given go out. With 0x82 the transfer stays open although the
// answer is 0x02.
const SFamily kKora2{Gateway<CGatewayKora2ToZeltoSerialV2>, Command<CCommand_DCS_Kora2>, kV2, 0};
// The gateway builds the control byte from separate inputs: toggle 1, more 1 and size 10 make 0x40
// | 0x80 | 0x0A = 0xCA. Six bits are left for the size, so 64 bytes are refused and the initiated
// write answers a maximum of 63.
const SFamily kKora3{Gateway<CGatewayKora3ToZeltoSerialV2>, Command<CCommand_DCS_Kora3>, kV2, 0};
// Takes the same segment inputs as Kora3 but sends length and flags as two bytes, 0A 03 for toggle
// 1, more 1 and size 10, so its maximum is 255.
const SFamily kSoriv{Gateway<CGatewaySorivToZeltoSerialV2>, Command<CCommand_DCS_Soriv>, kV2, 0};
// Network and node lead the request: network 0, node 3, index 0x2000 and subindex 1 become 00 00
// 03 00 20 01.
const SFamily kLumo2{Gateway<CGatewayLumo2ToZeltoSerialV2>, Command<CCommand_DCS_Lumo2>, kV2, 0};
// A segment announcing 10 bytes but holding 6 is accepted with the length cut to 6. An answer
// whose toggle differs from the request's is refused with kToggleError, and the transfer closes.
const SFamily kPrax{Gateway<CGatewayPraxToZeltoSerialV2>, Command<CCommand_DCS_Prax>, kV2, 0};
// Besides the Kora commands this family has the word transfer, ids 0x0A and 0x0C, which counts in
// 16-bit words. Kora2 over the same stack refuses 0x2000A with kNotSupported.
const SFamily kKoraV1{Gateway<CGatewayKoraToZeltoSerialV1>, Command<CCommand_DCS_Kora>,
                      CScriptedSerialLayer::kV1Process, CScriptedSerialLayer::kV1SendFrame};
const SFamily kKora2V1{Gateway<CGatewayKora2ToZeltoSerialV1>, Command<CCommand_DCS_Kora2>,
                       CScriptedSerialLayer::kV1Process, CScriptedSerialLayer::kV1SendFrame};
// Has two stack commands, since device control such as Login goes out as raw chunks and the other
// commands as typed ones. The cases with opcode 0 are the raw ones.
const SFamily kLumo{Gateway<CGatewayLumoToInfoteamSerial>, Command<CCommand_DCS_Lumo>,
                    CScriptedSerialLayer::kInfoteamProcess, CScriptedSerialLayer::kInfoteamChunk};

struct SInput
{
    int index;
    // The raw bytes handed to the command, low byte first; their number is the length of the
    // input.
    Bytes value;
};

Bytes U8(uint8_t value)
{
    return {value};
}
Bytes U16(uint16_t value)
{
    // Low byte first, as the requests carry it: 0x1008 becomes 08 10.
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}
Bytes Count(size_t count, uint8_t first = 1)
{
    Bytes bytes(count);
    for (size_t position = 0; position < count; ++position)
    {
        // Starting at 1 keeps the data apart from zero filling. The cast wraps, so in Count(510)
        // the byte at position 255 is 0.
        bytes[position] = static_cast<uint8_t>(first + position);
    }
    return bytes;
}

// Stands for an answer of the wrong length whose device code is 0. A ReadObject wants 8 bytes, the
// code and four of data, so 10 bytes fail. When a device code other than 0 comes alone, that code
// is reported and not this one.
constexpr uint32_t kBadDataSize = ErrorCode::kV2BadDataSizeReceived;
// For commands or options a family does not handle; these cases expect no request to the device.
constexpr uint32_t kNotSupported = ErrorCode::kFunctionNotSupported;
// Mostly raised before anything is sent, as for a WriteObject of 5 bytes where 4 is the limit. The
// V1 word read also raises it on an answer: 20 words are 40 bytes, more than the 20 asked for.
constexpr uint32_t kBadParameter = ErrorCode::kBadParameter;
// Expected when the answer's toggle differs from the request's. It is checked after the device
// code: an answer with both a code and another toggle reports the code.
constexpr uint32_t kToggleError = 0x05030000;
constexpr uint32_t kObjectMissing = 0x06020000;
constexpr uint32_t kNoLssSlave = 0x05040000;
// An unanswered NMT request normally fails with this code, as the start command 0x01 does. The
// resets 0x81 and 0x82 count as successful, because a device that restarts may not answer.
constexpr uint32_t kLineTimeout = ErrorCode::kV2FrameNotReceived;
// The counterpart of kBadDataSize on the V1 stack: the same 10-byte ReadObject answer gives this
// code there.
constexpr uint32_t kV1BadData = ErrorCode::kV1BadData;
// The same for Lumo: an answer of code 0 alone, or of 6 bytes, is refused with this code, while a
// device code alone is passed up.
constexpr uint32_t kInfoteamBadData = ErrorCode::kInfoteamBadData;
// The device's error word 5 in the device error range.
constexpr uint32_t kErrorWord5 = 0x0F000005;

// Builds the requests and answers of the Kora V1 word transfer. Writing 3 bytes takes 2 words, so
// the request ends 01 02 83 and one filling byte: FF for a signed value, since 0x83 has its top
// bit set, and 00 for an unsigned one. Of 100 bytes, or 50 words, the first request takes 27
// words, which is 54 bytes.
Bytes Words(std::initializer_list<uint16_t> words)
{
    Bytes bytes;
    for (uint16_t word : words)
    {
        bytes.push_back(static_cast<uint8_t>(word));
        bytes.push_back(static_cast<uint8_t>(word >> 8));
    }
    return bytes;
}

// One command through one family's gateway. An open transfer is first begun with the initiating
// command and its answer; the command then runs with its scripted answers.
struct SCase
{
    // Becomes the test's name once everything but letters and digits is dropped, so two names must
    // not differ only in blanks or punctuation.
    const char* name;
    // A reference to one of the constants above. They are defined earlier in the same file, so
    // they are initialized before the table and live as long as it does.
    const SFamily& family;
    uint32_t id;
    // Only the inputs named here are set; the rest stay as the command was created, which is why
    // many cases leave out the subindex.
    std::vector<SInput> inputs;
    // Used in this order. Cases refused before sending leave it empty, and an answer with false as
    // its first value stands for a failed exchange with the error code that follows.
    std::vector<SAnswer> answers;
    // What goes to the device: nothing, or the opcode and the request data.
    std::optional<uint8_t> opCode;
    // Compared in full, padding included: a Kora2 write of AA BB goes out as AA BB 00 00, and a
    // CAN frame of length 2 still fills all eight data bytes.
    Bytes sent;
    bool ok;
    // Compared on success too, where 0 is expected. In the refused Login it is 5, the second byte
    // of the answer.
    uint32_t code;
    // A return checked by index, when given.
    int returnIndex = -1;
    // When an index is given and this is left empty, the return itself must be empty, as for the
    // OpcsHistGetRangeResult that is answered short.
    Bytes returned = {};
    // An initiating command run before, with its answer; 0 for none.
    uint32_t openWith = 0;
    // Queued and used up before the case's own answers, so it must fit the initiating command of
    // the family: Prax expects a size after the code, Kora2 takes the code alone.
    SAnswer openAnswer = {};
    // Whether the transfer is still open afterwards.
    bool staysOpen = false;
    // A layer-3 "NodeId" on the command; 0 for none.
    uint8_t layerNodeId = 0;
};

// The rows fill SCase by position, so a value left out in the middle shifts the rest. Take the
// Kora2 SegmentRead with a count above the bytes held: a transfer is opened first, then control
// byte 0x00 goes out as 00 00 with opcode 0x14. The answer is code 0, then 85 01 02 03: more
// segments, count 5, but only three bytes. The gateway cuts the count, so return 1 is 0x83, the
// command succeeds, and the more bit keeps the transfer open.
const SCase kCases[] = {
    // Kora2: the Kora command set.
    {"Kora2 ReadObject", kKora2, CGatewayKora2ToZeltoSerialV2::kReadObject,
     {{0, U16(0x1000)}, {1, U8(0)}, {2, U8(1)}}, {{true, Concat({Le32(0), {0x92, 0x01, 0x02, 0x00}})}}, 0x10,
     {0x00, 0x10, 0x00, 0x01}, true, 0, 1, {0x92, 0x01, 0x02, 0x00}},
    {"Kora2 ReadObject answered with 10 bytes", kKora2, CGatewayKora2ToZeltoSerialV2::kReadObject,
     {{0, U16(0x1000)}, {2, U8(1)}}, {{true, Concat({Le32(0), Count(6)})}}, 0x10, {0x00, 0x10, 0x00, 0x01}, false,
     kBadDataSize},
    {"Kora2 ReadObject of a missing object", kKora2, CGatewayKora2ToZeltoSerialV2::kReadObject,
     {{0, U16(0x2999)}, {2, U8(1)}}, {{true, Concat({Le32(kObjectMissing), Le32(0)})}}, 0x10,
     {0x99, 0x29, 0x00, 0x01}, false, kObjectMissing, 0, Le32(kObjectMissing)},
    {"Kora2 WriteObject of 2 bytes", kKora2, CGatewayKora2ToZeltoSerialV2::kWriteObject,
     {{0, U16(0x2200)}, {1, U8(1)}, {2, U8(1)}, {3, {0xAA, 0xBB}}, {4, Le32(2)}}, {{true, Le32(0)}}, 0x11,
     {0x00, 0x22, 0x01, 0x01, 0xAA, 0xBB, 0x00, 0x00}, true, 0},
    {"Kora2 WriteObject of 5 bytes is refused", kKora2, CGatewayKora2ToZeltoSerialV2::kWriteObject,
     {{0, U16(0x2200)}, {3, Count(5)}, {4, Le32(5)}}, {}, std::nullopt, {}, false, kBadParameter},
    {"Kora2 InitiateSegmentedRead answered with 8 bytes", kKora2, CGatewayKora2ToZeltoSerialV2::kInitiateSegmentedRead,
     {{0, U16(0x1008)}, {2, U8(1)}}, {{true, Concat({Le32(0), Le32(0)})}}, 0x12, {0x08, 0x10, 0x00, 0x01}, false,
     kBadDataSize},
    {"Kora2 SegmentRead: a count above the bytes held is cut, the transfer stays open", kKora2,
     CGatewayKora2ToZeltoSerialV2::kSegmentRead, {{1, U8(0x00)}}, {{true, Concat({Le32(0), {0x85, 1, 2, 3}})}}, 0x14,
     {0x00, 0x00}, true, 0, 1, {0x83}, CGatewayKora2ToZeltoSerialV2::kInitiateSegmentedRead, {true, Le32(0)}, true},
    {"Kora2 SegmentRead with a device code and another toggle reports the code", kKora2,
     CGatewayKora2ToZeltoSerialV2::kSegmentRead, {{1, U8(0x00)}},
     {{true, Concat({Le32(kObjectMissing), {0xC0}})}}, 0x14, {0x00, 0x00}, false, kObjectMissing, -1, {},
     CGatewayKora2ToZeltoSerialV2::kInitiateSegmentedRead, {true, Le32(0)}},
    {"Kora2 SegmentRead with another toggle", kKora2, CGatewayKora2ToZeltoSerialV2::kSegmentRead, {{1, U8(0x00)}},
     {{true, Concat({Le32(0), {0xC1, 9}})}}, 0x14, {0x00, 0x00}, false, kToggleError, -1, {},
     CGatewayKora2ToZeltoSerialV2::kInitiateSegmentedRead, {true, Le32(0)}},
    {"Kora2 SegmentRead answered with the code alone", kKora2, CGatewayKora2ToZeltoSerialV2::kSegmentRead,
     {{1, U8(0x40)}}, {{true, Le32(0)}}, 0x14, {0x40, 0x00}, false, kBadDataSize, -1, {},
     CGatewayKora2ToZeltoSerialV2::kInitiateSegmentedRead, {true, Le32(0)}},
    {"Kora2 SegmentWrite sends the control byte and its count of bytes", kKora2,
     CGatewayKora2ToZeltoSerialV2::kSegmentWrite, {{1, U8(0x45)}, {2, Count(9)}}, {{true, Concat({Le32(0), {0x45, 0}})}},
     0x15, Concat({{0x45}, Count(5)}), true, 0, 1, {0x45}, CGatewayKora2ToZeltoSerialV2::kInitiateSegmentedWrite,
     {true, Le32(0)}},
    {"Kora2 SegmentWrite: the request's more-segments bit keeps the transfer open", kKora2,
     CGatewayKora2ToZeltoSerialV2::kSegmentWrite, {{1, U8(0x82)}, {2, {7, 8}}},
     {{true, Concat({Le32(0), {0x02, 0}})}}, 0x15, {0x82, 7, 8}, true, 0, -1, {},
     CGatewayKora2ToZeltoSerialV2::kInitiateSegmentedWrite, {true, Le32(0)}, true},
    {"Kora2 ReadCANFrame of length 12 asks for 8 bytes with the request's opcode", kKora2,
     CGatewayKora2ToZeltoSerialV2::kReadCANFrame, {{0, U16(0x181)}, {1, U16(12)}, {2, Le32(500)}},
     {{true, Concat({Le32(0), Count(8)})}}, 0x21, {0x81, 0x01, 0x08, 0x00}, true, 0, 1, Count(8)},
    {"Kora2 RequestCANFrame answered without the frame", kKora2, CGatewayKora2ToZeltoSerialV2::kRequestCANFrame,
     {{0, U16(0x181)}, {1, U16(8)}}, {{true, Le32(0)}}, 0x21, {0x81, 0x01, 0x08, 0x00}, false, kBadDataSize},
    {"Kora2 SendCANFrame", kKora2, CGatewayKora2ToZeltoSerialV2::kSendCANFrame,
     {{0, U16(0x201)}, {1, U16(2)}, {2, {0x11, 0x22, 0x33}}}, {{true, Le32(0)}}, 0x20,
     {0x01, 0x02, 0x02, 0x00, 0x11, 0x22, 0, 0, 0, 0, 0, 0}, true, 0},
    {"Kora2 ReadLSSFrame answered with a device code alone", kKora2, CGatewayKora2ToZeltoSerialV2::kReadLSSFrame,
     {{0, U16(10)}}, {{true, Le32(kNoLssSlave)}}, 0x31, {0x0A, 0x00}, false, kNoLssSlave, 0, Le32(kNoLssSlave)},
    {"Kora2 ReadLSSFrame answered with code 0 alone", kKora2, CGatewayKora2ToZeltoSerialV2::kReadLSSFrame,
     {{0, U16(10)}}, {{true, Le32(0)}}, 0x31, {0x0A, 0x00}, false, kBadDataSize},
    {"Kora2 NMT reset communication unanswered", kKora2, CGatewayKora2ToZeltoSerialV2::kSendNMTService,
     {{0, U16(1)}, {1, U16(0x82)}}, {{false, {}, kLineTimeout}}, 0x0E, {0x01, 0x00, 0x82, 0x00}, true, 0},
    {"Kora2 NMT reset node unanswered", kKora2, CGatewayKora2ToZeltoSerialV2::kSendNMTService,
     {{0, U16(1)}, {1, U16(0x81)}}, {{false, {}, kLineTimeout}}, 0x0E, {0x01, 0x00, 0x81, 0x00}, true, 0},
    {"Kora2 NMT start unanswered", kKora2, CGatewayKora2ToZeltoSerialV2::kSendNMTService,
     {{0, U16(1)}, {1, U16(0x01)}}, {{false, {}, kLineTimeout}}, 0x0E, {0x01, 0x00, 0x01, 0x00}, false, kLineTimeout},

    // Kora3 and Soriv.
    {"Kora3 ReadObject", kKora3, CGatewayKora3ToZeltoSerialV2::kReadObject, {{0, U16(0x6064)}, {1, U8(0)}},
     {{true, Concat({Le32(0), Le32(1234)})}}, 0x10, {0x64, 0x60, 0x00, 0x00}, true, 0, 1, Le32(1234)},
    {"Soriv ReadObject", kSoriv, CGatewaySorivToZeltoSerialV2::kReadObject, {{0, U16(0x6064)}, {1, U8(0)}},
     {{true, Concat({Le32(0), Le32(1234)})}}, 0x60, {0x00, 0x64, 0x60, 0x00}, true, 0, 1, Le32(1234)},
    {"Soriv ReadObject with complete access", kSoriv, CGatewaySorivToZeltoSerialV2::kReadObject,
     {{0, U16(0x6064)}, {3, Le32(1)}}, {}, std::nullopt, {}, false, kNotSupported},
    {"Kora3 SegmentWrite builds its control byte", kKora3, CGatewayKora3ToZeltoSerialV2::kSegmentWrite,
     {{0, Le32(1)}, {1, Le32(1)}, {2, Le32(10)}, {3, Count(10)}}, {{true, Concat({Le32(0), {0xCA, 0}})}}, 0x15,
     Concat({{0xCA}, Count(10)}), true, 0, 1, Le32(10), CGatewayKora3ToZeltoSerialV2::kInitiateSegmentedWrite,
     {true, Le32(0)}, true},
    {"Soriv SegmentWrite builds its length and flags", kSoriv, CGatewaySorivToZeltoSerialV2::kSegmentWrite,
     {{0, Le32(1)}, {1, Le32(1)}, {2, Le32(10)}, {3, Count(10)}}, {{true, Concat({Le32(0), {10, 0x01}})}}, 0x6A,
     Concat({{0x0A, 0x03}, Count(10)}), true, 0, 1, Le32(10), CGatewaySorivToZeltoSerialV2::kInitiateSegmentedWrite,
     {true, Le32(0)}, true},
    {"Kora3 SegmentWrite of 64 bytes is refused", kKora3, CGatewayKora3ToZeltoSerialV2::kSegmentWrite,
     {{2, Le32(64)}, {3, Count(64)}}, {}, std::nullopt, {}, false, kBadParameter, -1, {},
     CGatewayKora3ToZeltoSerialV2::kInitiateSegmentedWrite, {true, Le32(0)}},
    {"Kora3 SegmentRead asks for its size", kKora3, CGatewayKora3ToZeltoSerialV2::kSegmentRead,
     {{0, Le32(1)}, {1, Le32(63)}}, {{true, Concat({Le32(0), {0x42, 5, 6}})}}, 0x14, {0x7F, 0x00}, true, 0, 1,
     Le32(0), CGatewayKora3ToZeltoSerialV2::kInitiateSegmentedRead, {true, Le32(0)}},
    {"Soriv SegmentRead of the last segment", kSoriv, CGatewaySorivToZeltoSerialV2::kSegmentRead, {{0, Le32(0)}},
     {{true, Concat({Le32(0), {2, 0x02, 5, 6}})}}, 0x62, {0x00, 0x00}, true, 0, 3, {5, 6},
     CGatewaySorivToZeltoSerialV2::kInitiateSegmentedRead, {true, Concat({Le32(0), Le32(300), {0}})}},
    {"Kora3 InitiateSegmentedWrite answers dataSizeMax 63", kKora3,
     CGatewayKora3ToZeltoSerialV2::kInitiateSegmentedWrite, {{0, U16(0x2201)}, {2, Le32(1000)}}, {{true, Le32(0)}},
     0x13, Concat({{0x01, 0x22, 0x00, 0x00}, Le32(1000)}), true, 0, 1, Le32(63), 0, {}, true},
    {"Soriv InitiateSegmentedWrite answers dataSizeMax 255", kSoriv,
     CGatewaySorivToZeltoSerialV2::kInitiateSegmentedWrite, {{0, U16(0x2201)}, {2, Le32(1000)}}, {{true, Le32(0)}},
     0x69, Concat({{0x00, 0x01, 0x22, 0x00}, Le32(1000)}), true, 0, 1, Le32(255), 0, {}, true},
    {"Soriv InitiateSegmentedRead with the whole object", kSoriv, CGatewaySorivToZeltoSerialV2::kInitiateSegmentedRead,
     {{0, U16(0x1008)}}, {{true, Concat({Le32(0), Le32(4), {4}, Count(4)})}}, 0x61, {0x01, 0x08, 0x10, 0x00}, true,
     0, 3, Count(4)},
    {"Soriv InitiateSegmentedRead with the first of 300 bytes", kSoriv,
     CGatewaySorivToZeltoSerialV2::kInitiateSegmentedRead, {{0, U16(0x1008)}},
     {{true, Concat({Le32(0), Le32(300), {100}, Count(100)})}}, 0x61, {0x01, 0x08, 0x10, 0x00}, true, 0, 2,
     Le32(100), 0, {}, true},

    // Lumo2: network and node in the request.
    {"Lumo2 ReadObject", kLumo2, CGatewayLumo2ToZeltoSerialV2::kReadObject,
     {{0, U16(0)}, {1, U8(3)}, {2, U16(0x2000)}, {3, U8(1)}}, {{true, Concat({Le32(0), Le32(7)})}}, 0x40,
     {0x00, 0x00, 0x03, 0x00, 0x20, 0x01}, true, 0, 1, Le32(7)},
    {"Lumo2 ReadLSSFrame answered with a device code alone", kLumo2, CGatewayLumo2ToZeltoSerialV2::kReadLSSFrame,
     {{0, U16(2)}, {1, U16(10)}}, {{true, Le32(kNoLssSlave)}}, 0x55, {0x02, 0x00, 0x0A, 0x00}, false, kNoLssSlave},
    {"Lumo2 OpcsHistGetRange", kLumo2, CGatewayLumo2ToZeltoSerialV2::kOpcsHistGetRange,
     {{0, U16(3)}, {1, {1, 0, 2, 0, 3, 0}}}, {{true, Concat({Le32(0), Le32(100)})}}, 0x80,
     {0x03, 0x00, 1, 0, 2, 0, 3, 0}, true, 0, 1, Le32(100)},
    {"Lumo2 OpcsHistGetRange of 255 elements is refused", kLumo2, CGatewayLumo2ToZeltoSerialV2::kOpcsHistGetRange,
     {{0, U16(255)}, {1, Count(510)}}, {}, std::nullopt, {}, false, kBadParameter},
    {"Lumo2 OpcsHistGetRangeResult answered short", kLumo2, CGatewayLumo2ToZeltoSerialV2::kOpcsHistGetRangeResult,
     {{0, Le32(0)}, {1, U16(100)}, {2, U8(0)}}, {{true, Concat({Le32(0), Count(40)})}}, 0x81,
     Concat({Le32(0), {100, 0, 0}}), false, kBadDataSize, 1, {}},
    {"Lumo2 NMT reset node unanswered", kLumo2, CGatewayLumo2ToZeltoSerialV2::kSendNMTService,
     {{0, U16(1)}, {1, U8(5)}, {2, U8(0x81)}}, {{false, {}, kLineTimeout}}, 0x4B, {0x01, 0x00, 0x05, 0x81}, true, 0},

    // Prax: the node id from the command.
    {"Prax ReadObject", kPrax, CGatewayPraxToZeltoSerialV2::kReadObject, {{0, U8(1)}, {1, U16(0x6064)}, {2, U8(0)}},
     {{true, Concat({Le32(0), Le32(5)})}}, 0x60, {0x01, 0x64, 0x60, 0x00}, true, 0, 1, Le32(5)},
    {"Prax SegmentRead: a length above the bytes held is cut", kPrax, CGatewayPraxToZeltoSerialV2::kSegmentRead,
     {{0, U8(0x01)}, {1, U8(0)}}, {{true, Concat({Le32(0), {10, 0x01}, Count(6)})}}, 0x62, {0x01, 0x00}, true, 0, 1,
     {6}, CGatewayPraxToZeltoSerialV2::kInitiateSegmentedRead, {true, Concat({Le32(0), Le32(100)})}, true},
    {"Prax SegmentRead with another toggle", kPrax, CGatewayPraxToZeltoSerialV2::kSegmentRead,
     {{0, U8(0x01)}, {1, U8(0)}}, {{true, Concat({Le32(0), {1, 0x02, 9}})}}, 0x62, {0x01, 0x00}, false, kToggleError,
     -1, {}, CGatewayPraxToZeltoSerialV2::kInitiateSegmentedRead, {true, Concat({Le32(0), Le32(100)})}},
    {"Prax SegmentWrite of the last segment", kPrax, CGatewayPraxToZeltoSerialV2::kSegmentWrite,
     {{0, U8(3)}, {1, U8(0x02)}, {2, {7, 8, 9}}}, {{true, Concat({Le32(0), {3, 0x02}})}}, 0x6A, {0x03, 0x02, 7, 8, 9},
     true, 0, 1, {3}, CGatewayPraxToZeltoSerialV2::kInitiateSegmentedWrite, {true, Le32(0)}},
    {"Prax InitiateSegmentedRead answered with the code alone", kPrax,
     CGatewayPraxToZeltoSerialV2::kInitiateSegmentedRead, {{0, U8(1)}, {1, U16(0x1008)}}, {{true, Le32(0)}}, 0x61,
     {0x01, 0x08, 0x10, 0x00}, false, kBadDataSize},

    // Brel, Torv and Vinto: the Kora4 translators.
    {"Torv ReadObject carries the NodeId", kTorv, 0x80010, {{0, U16(0x6064)}},
     {{true, Concat({Le32(0), Le32(0)})}}, 0x60, {0x05, 0x64, 0x60, 0x00}, true, 0, -1, {}, 0, {}, false, 5},
    {"Vinto ReadObject carries node 0", kVinto, 0x80010, {{0, U16(0x6064)}}, {{true, Concat({Le32(0), Le32(0)})}},
     0x60, {0x00, 0x64, 0x60, 0x00}, true, 0, -1, {}, 0, {}, false, 5},
    {"Torv NMT goes to the NodeId", kTorv, 0x80020, {{0, U16(0x01)}}, {{true, Le32(0)}}, 0x70,
     {0x05, 0x00, 0x01, 0x00}, true, 0, -1, {}, 0, {}, false, 5},
    {"Vinto NMT goes to node 0", kVinto, 0x80020, {{0, U16(0x01)}}, {{true, Le32(0)}}, 0x70,
     {0x00, 0x00, 0x01, 0x00}, true, 0, -1, {}, 0, {}, false, 5},
    {"Torv SendCANFrame of length 12 sends 8", kTorv, 0x80030, {{0, U16(0x201)}, {1, U16(12)}, {2, Count(12)}},
     {{true, Le32(0)}}, 0x71, Concat({{0x01, 0x02, 0x08, 0x00}, Count(8)}), true, 0},
    {"Torv ReadCANFrame", kTorv, 0x80032, {{0, U16(0x181)}, {1, U16(3)}}, {{true, Concat({Le32(0), Count(8)})}},
     0x72, {0x81, 0x01, 0x03, 0x00}, true, 0, 1, Count(3)},
    {"Torv ReadLSSFrame answered with a device code alone", kTorv, 0x80041, {{0, U16(10)}},
     {{true, Le32(kNoLssSlave)}}, 0x7B, {0x0A, 0x00}, false, kNoLssSlave},
    {"Torv SegmentedWrite answered with the code alone", kTorv, 0x80015, {{0, U8(0x00)}, {1, {1, 2}}},
     {{true, Le32(0)}}, 0x6A, {0x02, 0x00, 1, 2}, false, kBadDataSize, -1, {}, 0x80014, {true, Le32(0)}},
    {"Vinto SegmentedWrite answered with the code alone", kVinto, 0x80015, {{0, U8(0x00)}, {1, {1, 2}}},
     {{true, Le32(0)}}, 0x6A, {0x02, 0x00, 1, 2}, true, 0, -1, {}, 0x80014, {true, Le32(0)}, true},
    {"Torv SegmentedRead: dataRead is what the answer holds", kTorv, 0x80012, {{0, U8(0x00)}},
     {{true, Concat({Le32(0), {9, 0x02}, Count(4)})}}, 0x62, {0x00, 0x00}, false, kBadDataSize, -1, {}, 0x80011,
     {true, Concat({Le32(0), Le32(300), {0}})}},
    {"Brel NMT is not handled", kBrel, 0x90020, {{0, U16(1)}, {1, U16(1)}}, {}, std::nullopt, {}, false,
     kNotSupported},
    {"Brel SendLSSFrame is not handled", kBrel, 0x90040, {{0, Count(8)}}, {}, std::nullopt, {}, false, kNotSupported},
    {"Brel ReadObject", kBrel, 0x90010, {{0, U16(0x1000)}}, {{true, Concat({Le32(0), Le32(0x192)})}}, 0x60,
     {0x01, 0x00, 0x10, 0x00}, true, 0, 1, Le32(0x192), 0, {}, false, 1},

    // Kora and Kora2 over ZeltoSerialV1: the Kora command set, then the word transfer.
    {"Kora V1 ReadObject", kKoraV1, 0x10, {{0, U16(0x1000)}, {1, U8(0)}, {2, U8(1)}},
     {{true, Concat({Le32(0), Le32(0x192)})}}, 0x10, {0x00, 0x10, 0x00, 0x01}, true, 0, 1, Le32(0x192)},
    {"Kora V1 ReadObject answered with 10 bytes", kKoraV1, 0x10, {{0, U16(0x1000)}, {2, U8(1)}},
     {{true, Concat({Le32(0), Count(6)})}}, 0x10, {0x00, 0x10, 0x00, 0x01}, false, kV1BadData},
    {"Kora V1 SegmentRead answered with the code alone", kKoraV1, 0x14, {{1, U8(0x40)}}, {{true, Le32(0)}}, 0x14,
     {0x40, 0x00}, false, kV1BadData, -1, {}, 0x12, {true, Le32(0)}},
    {"Kora V1 SegmentWrite with more segments keeps the transfer open", kKoraV1, 0x15, {{1, U8(0x85)}, {2, Count(5)}},
     {{true, Concat({Le32(0), {0x05, 0}})}}, 0x15, Concat({{0x85}, Count(5)}), true, 0, -1, {}, 0x13,
     {true, Le32(0)}, true},
    {"Kora V1 WriteODObject of a signed odd value fills with the sign", kKoraV1, 0x0C,
     {{0, U16(1)}, {1, U16(0x2000)}, {2, U16(0)}, {3, U16(3)}, {5, {0x01, 0x02, 0x83}}, {6, Le32(1)}},
     {{true, Words({0, 0, 2})}}, 0x0C, Concat({Words({1, 0x2000, 0, 2, 2}), {0x01, 0x02, 0x83, 0xFF}}), true, 0, 2,
     Words({3})},
    {"Kora V1 WriteODObject of an unsigned odd value fills with 0", kKoraV1, 0x0C,
     {{0, U16(1)}, {1, U16(0x2000)}, {3, U16(3)}, {5, {0x01, 0x02, 0x83}}}, {{true, Words({0, 0, 2})}}, 0x0C,
     Concat({Words({1, 0x2000, 0, 2, 2}), {0x01, 0x02, 0x83, 0x00}}), true, 0},
    {"Kora V1 WriteODObject of 100 bytes sends 54 first", kKoraV1, 0x0C,
     {{0, U16(1)}, {1, U16(0x2001)}, {3, U16(100)}, {5, Count(100)}}, {{true, Words({0, 1, 27})}}, 0x0C,
     Concat({Words({1, 0x2001, 0, 50, 27}), Count(54)}), true, 0, 2, Words({54}), 0, {}, true},
    {"Kora V1 ReadODObject with an error word", kKoraV1, 0x0A, {{0, U16(1)}, {1, U16(0x2001)}, {3, U16(20)}},
     {{true, Words({5, 0, 0})}}, 0x0A, Words({1, 0x2001, 0}), false, kErrorWord5},
    {"Kora V1 ReadODObject of more than asked", kKoraV1, 0x0A, {{0, U16(1)}, {1, U16(0x2001)}, {3, U16(20)}},
     {{true, Concat({Words({0, 1, 20}), Count(40)})}}, 0x0A, Words({1, 0x2001, 0}), false, kBadParameter},
    {"Kora V1 ReadODObject of all that was asked keeps the transfer open", kKoraV1, 0x0A,
     {{0, U16(1)}, {1, U16(0x2001)}, {3, U16(40)}}, {{true, Concat({Words({0, 1, 20}), Count(40)})}}, 0x0A,
     Words({1, 0x2001, 0}), true, 0, 3, Count(40), 0, {}, true},
    {"Kora V1 ReadODObject of an odd count takes the filling byte away", kKoraV1, 0x0A,
     {{0, U16(1)}, {1, U16(0x2001)}, {3, U16(3)}}, {{true, Concat({Words({0, 0, 2}), Count(4)})}}, 0x0A,
     Words({1, 0x2001, 0}), true, 0, 3, Count(3)},
    {"Kora V1 NMT reset node goes unanswered", kKoraV1, 0x0E, {{0, U16(1)}, {1, U16(0x81)}},
     {{false, {}, ErrorCode::kV1NegativeAcknowledge}}, 0x0E, {0x01, 0x00, 0x81, 0x00}, true, 0},
    {"Kora V1 SendLSSFrame is not handled", kKoraV1, 0x30, {{0, Count(8)}}, {}, std::nullopt, {}, false,
     kNotSupported},
    {"Kora2 V1 SendLSSFrame of 5 bytes", kKora2V1, 0x20030, {{0, Count(5)}}, {}, 0x30,
     Concat({Count(5), {0, 0, 0}}), true, 0},
    {"Kora2 V1 ReadLSSFrame", kKora2V1, 0x20031, {{0, U16(10)}}, {{true, Concat({Le32(0), Count(8)})}}, 0x31,
     {0x0A, 0x00}, true, 0, 1, Count(8)},
    {"Kora2 V1 ReadLSSFrame answered with 8 bytes", kKora2V1, 0x20031, {{0, U16(10)}},
     {{true, Concat({Le32(0), Count(4)})}}, 0x31, {0x0A, 0x00}, false, kV1BadData},
    {"Kora2 V1 has no word transfer", kKora2V1, 0x2000A, {}, {{true, Le32(0)}}, std::nullopt, {}, false,
     kNotSupported},

    // Lumo over InfoteamSerial: one typed chunk per command; device control as raw chunks.
    {"Lumo ReadObject", kLumo, CGatewayLumoToInfoteamSerial::kReadObject,
     {{0, U8(1)}, {1, U16(0x6041)}, {2, U8(0)}, {3, U8(2)}}, {{true, Concat({Le32(0), Le32(0x237)})}}, 0x10,
     {0x01, 0x41, 0x60, 0x00, 0x02}, true, 0, 1, Le32(0x237)},
    {"Lumo ReadObject answered with code 0 alone", kLumo, CGatewayLumoToInfoteamSerial::kReadObject,
     {{0, U8(1)}, {1, U16(0x6041)}, {3, U8(2)}}, {{true, Le32(0)}}, 0x10, {0x01, 0x41, 0x60, 0x00, 0x02}, false,
     kInfoteamBadData},
    {"Lumo ReadObject answered with a device code alone", kLumo, CGatewayLumoToInfoteamSerial::kReadObject,
     {{0, U8(1)}, {1, U16(0x6041)}, {3, U8(2)}}, {{true, Le32(kObjectMissing)}}, 0x10,
     {0x01, 0x41, 0x60, 0x00, 0x02}, false, kObjectMissing},
    {"Lumo ReadObject answered with 6 bytes", kLumo, CGatewayLumoToInfoteamSerial::kReadObject,
     {{0, U8(1)}, {1, U16(0x6041)}, {3, U8(2)}}, {{true, Concat({Le32(0), {1, 2}})}}, 0x10,
     {0x01, 0x41, 0x60, 0x00, 0x02}, false, kInfoteamBadData},
    {"Lumo WriteObject of 5 bytes is refused", kLumo, CGatewayLumoToInfoteamSerial::kWriteObject,
     {{0, U8(1)}, {4, Count(5)}}, {}, std::nullopt, {}, false, kBadParameter},
    {"Lumo SegmentRead of a count above the bytes held", kLumo, CGatewayLumoToInfoteamSerial::kSegmentRead,
     {{0, U8(1)}}, {{true, Concat({Le32(0), {0x0A}, Count(6)})}}, 0x14, {0x01}, true, 0, 1, {0x06},
     CGatewayLumoToInfoteamSerial::kInitiateSegmentedRead, {true, Concat({Le32(0), Le32(100)})}, true},
    {"Lumo SegmentRead of the last segment", kLumo, CGatewayLumoToInfoteamSerial::kSegmentRead, {{0, U8(1)}},
     {{true, Concat({Le32(0), {0x8A}, Count(10)})}}, 0x14, {0x01}, true, 0, 2, Count(10),
     CGatewayLumoToInfoteamSerial::kInitiateSegmentedRead, {true, Concat({Le32(0), Le32(100)})}},
    {"Lumo SegmentWrite of the last segment", kLumo, CGatewayLumoToInfoteamSerial::kSegmentWrite,
     {{0, U8(1)}, {1, U8(0x83)}, {2, {0x11, 0x22, 0x33}}}, {{true, Le32(0)}}, 0x15, {0x01, 0x83, 0x11, 0x22, 0x33},
     true, 0, -1, {}, CGatewayLumoToInfoteamSerial::kInitiateSegmentedWrite, {true, Le32(0)}},
    {"Lumo RequestCANFrame of length 3", kLumo, CGatewayLumoToInfoteamSerial::kRequestCANFrame,
     {{0, U8(1)}, {1, U16(0x181)}, {2, U16(3)}}, {{true, Concat({Le32(0), Count(8)})}}, 0x21,
     Concat({{0x01, 0x81, 0x01, 0x03, 0x00}, Bytes(49, 0)}), true, 0, 1, Count(3)},
    {"Lumo ReadCANFrame names the frame and the time-out", kLumo, CGatewayLumoToInfoteamSerial::kReadCANFrame,
     {{0, U8(1)}, {1, U16(0x181)}, {2, U16(2)}, {3, Le32(500)}}, {{true, Concat({Le32(0), Count(2)})}}, 0x22,
     Concat({{0x01, 0x81, 0x01, 0x02, 0x00}, Le32(500)}), true, 0, 1, Count(2)},
    {"Lumo Login", kLumo, CGatewayLumoToInfoteamSerial::kLogin, {{0, U16(257)}}, {{true, {0x01, 0x00}}}, 0,
     {0x01, 0x01, 0x02, 0x01, 0x01}, true, 0},
    {"Lumo Login refused", kLumo, CGatewayLumoToInfoteamSerial::kLogin, {{0, U16(257)}}, {{true, {0x01, 0x05}}}, 0,
     {0x01, 0x01, 0x02, 0x01, 0x01}, false, 5, 0, {0x05}},
    {"Lumo Login answered with one byte", kLumo, CGatewayLumoToInfoteamSerial::kLogin, {{0, U16(257)}},
     {{true, {0x01}}}, 0, {0x01, 0x01, 0x02, 0x01, 0x01}, false, kInfoteamBadData},
    {"Lumo Logout", kLumo, CGatewayLumoToInfoteamSerial::kLogout, {}, {{true, {0x01, 0x00}}}, 0, {0x01, 0x01, 0x00},
     true, 0},
    {"Lumo SetState", kLumo, CGatewayLumoToInfoteamSerial::kSetState, {{0, U8(2)}}, {{true, {0x01, 0x00}}}, 0,
     {0x01, 0x07, 0x01, 0x02}, true, 0},
};

// Holds no state: layer, gateway and commands are locals of the test body, so no case can see
// another's lock or queue.
class SerialFamilyGatewaysTest : public ::testing::TestWithParam<SCase>
{
};

// The command is given only a pointer to the gateway, so the caller must keep the gateway alive
// for as long as it uses the command.
std::unique_ptr<CCommandRoot> MakeFor(const SFamily& family, CGateway& gateway, uint32_t id, uint8_t layerNodeId)
{
    std::unique_ptr<CCommandRoot> command = family.command(id);
    command->SetGateway(&gateway);
    // With 0 the command gets no parameter set of its own, which is also how the initiating
    // command is made.
    if (layerNodeId != 0)
    {
        auto set = std::make_unique<CLayerParameterSet>();
        set->SetLayer(Layer::Device);
        set->AddEntry("NodeId", &layerNodeId, 1);
        // The entry is added first and its value set after that, both with the one byte of the
        // node id. For Torv, 5 here turns up as the first byte of the request.
        set->SetValue("NodeId", &layerNodeId, 1);
        command->GetLayerParameterStack()->AddLayerParameterSet(std::move(set));
    }
    return command;
}

Bytes ReturnBytes(const CCommandRoot& command, int index)
{
    // A return of length 0 gives an empty vector, which is what a case with an index but no
    // expected bytes compares against.
    Bytes bytes(command.GetReturnParameterLength(index));
    if (!bytes.empty())
    {
        command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}
}

TEST_P(SerialFamilyGatewaysTest, RequestAnswerAndTransfer)
{
    const SCase& item = GetParam();
    CScriptedSerialLayer layer;
    const std::unique_ptr<CGateway> gateway = item.family.gateway();
    // A segment command needs a transfer that is already open on this gateway, so the initiating
    // command runs first on the same gateway and layer.
    if (item.openWith != 0)
    {
        layer.m_answers.push_back(item.openAnswer);
        auto open = MakeFor(item.family, *gateway, item.openWith, 0);
        // Stops the case here, because the checks below mean nothing if the transfer did not open.
        ASSERT_TRUE(open->Execute(&layer, CScriptedSerialLayer::kPsHandle, 0));
    }
    // Both counts are taken after the opening command, so its request is left out of the
    // comparisons below.
    const size_t sentBefore = layer.m_sent.size();
    const size_t abortsBefore = layer.AbortsSent();
    for (const SAnswer& answer : item.answers)
    {
        // Queued only now, after the initiating command has run, so that it could not take an
        // answer meant for the command under test.
        layer.m_answers.push_back(answer);
    }

    auto command = MakeFor(item.family, *gateway, item.id, item.layerNodeId);
    for (const SInput& input : item.inputs)
    {
        ASSERT_TRUE(command->SetParameterData(input.index, input.value.data(), static_cast<uint32_t>(input.value.size())))
            << input.index;
    }
    // Both directions are checked: a command that should be refused must also report failure, not
    // merely set a code.
    EXPECT_EQ(command->Execute(&layer, CScriptedSerialLayer::kPsHandle, 0) != 0, item.ok);
    uint32_t code = 0;
    command->GetErrorCode(&code);
    EXPECT_EQ(code, item.code) << std::hex << code;

    // What went out for this command alone. The first entry is its request; an abort that closes
    // the transfer may follow it.
    const std::vector<SSent> sent(layer.m_sent.begin() + static_cast<long>(sentBefore), layer.m_sent.end());
    if (item.opCode)
    {
        // Fatal, because front() on an empty vector is undefined.
        ASSERT_FALSE(sent.empty());
        EXPECT_TRUE(sent.front().commandId == item.family.process || sent.front().commandId == item.family.other)
            << std::hex << sent.front().commandId;
        EXPECT_EQ(sent.front().opCode, *item.opCode);
        EXPECT_EQ(sent.front().data, item.sent);
    }
    else
    {
        // The list need not be empty: a refused segment still closes the open transfer with an
        // abort, as the 64-byte Kora3 write does. Only the stack commands that carry requests must
        // be absent.
        EXPECT_TRUE(std::none_of(sent.begin(), sent.end(), [&item](const SSent& one) {
            return one.commandId == item.family.process || one.commandId == item.family.other;
        }));
    }
    if (item.returnIndex >= 0)
    {
        EXPECT_EQ(ReturnBytes(*command, item.returnIndex), item.returned);
    }
    // An open transfer keeps the gateway lock for this thread; a closed one sent the abort once.
    const bool transferExpected = item.openWith != 0 || item.staysOpen;
    // Cases that neither open a transfer nor leave one open have no abort to count and skip both
    // checks.
    if (transferExpected)
    {
        // This thread ran the commands, so the lock check passes only while the gateway still
        // holds the lock for its transfer.
        EXPECT_EQ(gateway->CheckLock(command.get()), item.staysOpen);
        // The difference to the count before the command: none while the transfer goes on, exactly
        // one when it ended, be it by the last segment or by an error.
        EXPECT_EQ(layer.AbortsSent() - abortsBefore, item.staysOpen ? 0u : 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, SerialFamilyGatewaysTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SCase>& info) {
                             std::string name;
                             for (const char* letter = info.param.name; *letter != '\0'; ++letter)
                             {
                                 // GoogleTest does not accept blanks or punctuation in these
                                 // names, so "Kora2 ReadObject" becomes Kora2ReadObject. The cast
                                 // is needed because isalnum is undefined for negative values of
                                 // char.
                                 if (std::isalnum(static_cast<unsigned char>(*letter)))
                                 {
                                     name += *letter;
                                 }
                             }
                             return name;
                         });

// A ReadObject that the device answers with "Segmented Transfer Required" keeps the gateway lock
// for the same thread's SegmentRead; another thread's ReadObject waits until the transfer ends.
TEST(Lumo2ToZeltoSerialV2, SegmentedTransferRequiredKeepsEveryLockForItsOwner)
{
    CScriptedSerialLayer layer;
    CGatewayLumo2ToZeltoSerialV2 gateway;
    // Each command is bound to the one gateway by reference, so the two threads below compete for
    // the same lock.
    auto command = [&gateway](uint32_t id) {
        auto made = std::make_unique<CCommand_DCS_Lumo2>(id);
        made->SetGateway(&gateway);
        return made;
    };
    // The device answers the plain read with a code that asks for a segmented transfer, in the
    // usual length of 8 bytes.
    layer.m_answers.push_back({true, Concat({Le32(CGatewayLumo2ToZeltoSerialV2::kSegmentedTransferRequired), Le32(0)})});
    auto read = command(CGatewayLumo2ToZeltoSerialV2::kReadObject);
    // The read itself still counts as failed, although it leaves a transfer open.
    EXPECT_FALSE(read->Execute(&layer, CScriptedSerialLayer::kPsHandle, 0));
    // The request asks the layer below to keep its lock too, so no other command can come between
    // the read and its segments.
    EXPECT_EQ(layer.m_sent.back().keepLock, 1);
    // An abort would end the transfer that the next segment is to continue.
    EXPECT_EQ(layer.AbortsSent(), 0u);

    std::promise<void> started;
    auto other = std::async(std::launch::async, [&] {
        auto second = command(CGatewayLumo2ToZeltoSerialV2::kReadObject);
        // Set just before Execute, as the call itself is expected to block and could not report
        // anything.
        started.set_value();
        return second->Execute(&layer, CScriptedSerialLayer::kPsHandle, 0) != 0;
    });
    started.get_future().wait();
    // A time-out is the wanted outcome: after 200 ms the second read must still be waiting for the
    // lock. It cannot fail early for want of an answer unless it got past that lock.
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);

    // The owner's segment passes the lock check and, as the last one, ends the transfer.
    layer.m_answers.push_front({true, Concat({Le32(0), {2, 0x02, 0xAB, 0xCD}})});
    // The answer for the waiting read goes to the back and is queued before the segment runs,
    // because the other thread may go on the moment the transfer ends.
    layer.m_answers.push_back({true, Concat({Le32(0), Le32(1)})});
    auto segment = command(CGatewayLumo2ToZeltoSerialV2::kSegmentRead);
    ASSERT_TRUE(segment->Execute(&layer, CScriptedSerialLayer::kPsHandle, 0));
    // The answer holds code 0, length 2, control byte 0x02 and the two bytes. Bit 1 marks the last
    // segment, and return 3 holds the bytes.
    EXPECT_EQ(ReturnBytes(*segment, 3), (Bytes{0xAB, 0xCD}));
    // With the transfer ended the lock is free, so the other thread's read must now come through;
    // the five seconds are only an upper limit.
    ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Success here means the second read got its own answer, with value 1, and not the one for the
    // segment.
    EXPECT_TRUE(other.get());
}

// Each Lumo command is one whole chunk: package and chunk size count the type and opcode bytes.
TEST(LumoToInfoteamSerial, ACommandIsOneTypedChunk)
{
    CScriptedSerialLayer layer;
    CGatewayLumoToInfoteamSerial gateway;
    CCommand_DCS_Lumo read(CGatewayLumoToInfoteamSerial::kReadObject);
    read.SetGateway(&gateway);
    const uint8_t port = 1;
    const uint16_t index = 0x6041;
    const uint8_t node = 2;
    read.SetParameterData(0, &port, 1);
    read.SetParameterData(1, &index, 2);
    // The node is input 3. Input 2, the subindex, is not set and goes out as 0 in the table's
    // matching request.
    read.SetParameterData(3, &node, 1);
    // A full answer of code and four data bytes; with the code alone the gateway would refuse it.
    layer.m_answers.push_back({true, Concat({Le32(0), Le32(0)})});
    ASSERT_TRUE(read.Execute(&layer, CScriptedSerialLayer::kPsHandle, 0));
    const SSent& sent = layer.LastRequest();
    EXPECT_EQ(sent.packageType, CGatewayLumoToInfoteamSerial::kPackageType);
    // The request data is five bytes, for port, two of index, subindex and node; with type and
    // opcode that makes 7.
    EXPECT_EQ(sent.packageSize, 7u);
    // Equal to the package size, because the package is not split.
    EXPECT_EQ(sent.chunkSize, 7u);
    // Being the only chunk, it is also the last one and must carry the flag.
    EXPECT_EQ(sent.lastChunkFlag, CGatewayLumoToInfoteamSerial::kLastChunk);
}
