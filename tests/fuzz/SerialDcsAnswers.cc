// Fuzz target: the answers of the serial device gateways of every family (over ZeltoSerialV2,
// ZeltoSerialV1 and InfoteamSerial), as the protocol stack hands them up. The input picks a family
// and a run of its commands; each step gives the command up to two inputs and the answer: its
// payload, or a failure of the stack. Every call ends; a failed command carries an error code; the
// device code returned is 0 or the one the answer carries at its place; a data return of a
// success holds the answer's bytes at the offset the command's layout gives, and of a failure
// nothing, zeros or those same bytes. Where nothing came from the device (the stack failed or was
// not asked), a data return holds nothing but zeros.
#include "device/Command_DCS_Brel.h"
#include "device/Command_DCS_Dekt.h"
#include "device/Command_DCS_Kora.h"
#include "device/Command_DCS_Kora2.h"
#include "device/Command_DCS_Kora3.h"
#include "device/Command_DCS_Kora4.h"
#include "device/Command_DCS_Lumo.h"
#include "device/Command_DCS_Lumo2.h"
#include "device/Command_DCS_Prax.h"
#include "device/Command_DCS_Soriv.h"
#include "device/Command_DCS_Torv.h"
#include "device/Command_DCS_Vinto.h"
#include "device_gateways/serial_canopen/GatewayBrelToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayDektToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayKora2ToZeltoSerialV1.h"
#include "device_gateways/serial_canopen/GatewayKora2ToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayKora3ToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayKora4ToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayKoraToZeltoSerialV1.h"
#include "device_gateways/serial_canopen/GatewayLumo2ToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayLumoToInfoteamSerial.h"
#include "device_gateways/serial_canopen/GatewayPrax2ToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayPraxToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewaySorivToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayTorvToZeltoSerialV2.h"
#include "device_gateways/serial_canopen/GatewayVintoToZeltoSerialV2.h"
#include "tests/device_gateways/GatewayFactories.h"
#include "tests/device_gateways/ScriptedSerialLayer.h"
#include "tests/fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
// An input a step's argument byte goes to (zero-extended to its size); index -1 for none.
struct SArgument
{
    int index = -1;
    uint8_t size = 0;
};

// A return that holds device bytes: the answer's bytes from the offset on, as many as returned;
// and the return that counts them (-1 for none).
struct SPeerField
{
    int returnIndex;
    size_t offset;
    int countIndex = -1;
};

// One command of a family by the low word of its id: where the step's two argument bytes go, the
// input that gets the data a write sends (-1 for none), the returns that hold device bytes, and
// where the answer carries the device code that return 0 gives.
struct SShape
{
    uint32_t low;
    SArgument first = {};
    SArgument second = {};
    int dataInput = -1;
    std::vector<SPeerField> fields = {};
    size_t codeOffset = 0;
    size_t codeSize = 4;
};

struct SFamily
{
    MakeGateway gateway;
    MakeCommand command;
    // The high word of the family's command ids.
    uint32_t code;
    const std::vector<SShape>* shapes;
};

// The Kora4 command set (Kora4, Dekt, Brel, Prax2, Torv, Vinto).
const std::vector<SShape> kKora4Shapes = {
    {0x10, {}, {}, -1, {{1, 4}}},
    {0x11, {}, {}, -1, {{1, 4}, {3, 9, 2}}},
    {0x12, {0, 1}, {1, 4}, -1, {{3, 6, 2}}},
    {0x13, {3, 4}, {}, 2},
    {0x14, {2, 4}},
    {0x15, {0, 1}, {}, 1},
    {0x16},
    {0x20, {0, 2}, {1, 2}},
    {0x30, {1, 2}, {}, 2},
    {0x31, {1, 2}, {}, -1, {{1, 4}}},
    {0x32, {1, 2}, {}, -1, {{1, 4}}},
    {0x40, {}, {}, 0},
    {0x41, {}, {}, -1, {{1, 4}}},
};

// The Kora command set (Kora2 over V2 and V1, Kora over V1).
const std::vector<SShape> kKoraShapes = {
    {0x0E, {0, 2}, {1, 2}},
    {0x10, {}, {}, -1, {{1, 4}}},
    {0x11, {4, 4}, {}, 3},
    {0x12},
    {0x13, {3, 4}},
    {0x14, {1, 1}, {}, -1, {{2, 5}}},
    {0x15, {1, 1}, {}, 2},
    {0x16},
    {0x20, {1, 2}, {}, 2},
    {0x21, {1, 2}, {}, -1, {{1, 4}}},
    {0x22, {1, 2}, {}, -1, {{1, 4}}},
    {0x30, {}, {}, 0},
    {0x31, {}, {}, -1, {{1, 4}}},
};

// The Kora set with the word-counted object transfer of ZeltoSerialV1: the error word, the
// more-segments word and the word count, then the data.
const std::vector<SShape> kKoraV1Shapes = [] {
    std::vector<SShape> shapes = kKoraShapes;
    shapes.push_back({0x0A, {3, 2}, {}, -1, {{3, 6, 2}}, 0, 2});
    shapes.push_back({0x0B, {1, 2}, {}, -1, {{3, 6, 2}}, 0, 2});
    shapes.push_back({0x0C, {3, 2}, {6, 4}, 5, {}, 0, 2});
    shapes.push_back({0x0D, {1, 2}, {3, 4}, 2, {}, 0, 2});
    return shapes;
}();

const std::vector<SShape> kKora3Shapes = {
    {0x10, {}, {}, -1, {{1, 4}}},
    {0x11, {3, 4}, {}, 2},
    {0x12},
    {0x13, {2, 4}},
    {0x14, {0, 1}, {1, 4}, -1, {{3, 5, 2}}},
    {0x15, {1, 1}, {2, 4}, 3},
    {0x16},
};

const std::vector<SShape> kSorivShapes = {
    {0x10, {3, 4}, {}, -1, {{1, 4}}},
    {0x11, {3, 4}, {}, 2},
    {0x12, {3, 4}, {}, -1, {{1, 4}, {3, 9, 2}}},
    {0x13, {2, 4}},
    {0x14, {0, 1}, {}, -1, {{3, 6, 2}}},
    {0x15, {1, 1}, {2, 4}, 3},
    {0x16},
};

const std::vector<SShape> kPraxShapes = {
    {0x10, {}, {}, -1, {{1, 4}}},
    {0x11, {4, 4}, {}, 3},
    {0x12, {}, {}, -1, {{1, 4}}},
    {0x13, {3, 4}},
    {0x14, {0, 1}, {1, 1}, -1, {{3, 6, 1}}},
    {0x15, {0, 1}, {1, 1}, 2},
    {0x16},
};

const std::vector<SShape> kLumo2Shapes = {
    {0x0E, {2, 1}},
    {0x10, {}, {}, -1, {{1, 4}}},
    {0x11, {}, {}, 4},
    {0x12, {}, {}, -1, {{1, 4}}},
    {0x13, {4, 4}},
    {0x14, {0, 1}, {}, -1, {{3, 6, 1}}},
    {0x15, {0, 1}, {1, 1}, 2},
    {0x16},
    {0x20, {2, 2}, {}, 3},
    {0x21, {2, 2}, {}, -1, {{1, 4}}},
    {0x22, {2, 2}, {}, -1, {{1, 4}}},
    {0x30, {}, {}, 1},
    {0x31, {}, {}, -1, {{1, 4}}},
    {0x40, {0, 2}, {}, 1, {{1, 4}}},
    {0x41, {1, 2}, {}, -1, {{1, 4}}},
};

// Lumo over InfoteamSerial; its device-control answers are a status byte and a one-byte code.
const std::vector<SShape> kLumoShapes = {
    {0x0E, {2, 2}},
    {0x10, {}, {}, -1, {{1, 4}}},
    {0x11, {}, {}, 4},
    {0x12, {}, {}, -1, {{1, 4}}},
    {0x13, {4, 4}},
    {0x14, {}, {}, -1, {{2, 5}}},
    {0x15, {1, 1}, {}, 2},
    {0x16},
    {0x20, {2, 2}, {}, 3},
    {0x21, {2, 2}, {}, -1, {{1, 4}}},
    {0x22, {2, 2}, {}, -1, {{1, 4}}},
    {0x30, {}, {}, 1},
    {0x31, {}, {}, -1, {{1, 4}}},
    {0x40, {0, 2}, {}, -1, {}, 1, 1},
    {0x41, {}, {}, -1, {}, 1, 1},
    {0x42, {0, 1}, {}, -1, {}, 1, 1},
};

const SFamily kFamilies[] = {
    {Gateway<CGatewayKora4ToZeltoSerialV2>, Command<CCommand_DCS_Kora4>, 7, &kKora4Shapes},
    {Gateway<CGatewayDektToZeltoSerialV2>, Command<CCommand_DCS_Dekt>, 7, &kKora4Shapes},
    {Gateway<CGatewayBrelToZeltoSerialV2>, Command<CCommand_DCS_Brel>, 9, &kKora4Shapes},
    {Gateway<CGatewayPrax2ToZeltoSerialV2>, Command<CCommand_DCS_Brel>, 9, &kKora4Shapes},
    {Gateway<CGatewayTorvToZeltoSerialV2>, Command<CCommand_DCS_Torv>, 8, &kKora4Shapes},
    {Gateway<CGatewayVintoToZeltoSerialV2>, Command<CCommand_DCS_Vinto>, 8, &kKora4Shapes},
    {Gateway<CGatewayKora2ToZeltoSerialV2>, Command<CCommand_DCS_Kora2>, 2, &kKoraShapes},
    {Gateway<CGatewayKora3ToZeltoSerialV2>, Command<CCommand_DCS_Kora3>, 5, &kKora3Shapes},
    {Gateway<CGatewaySorivToZeltoSerialV2>, Command<CCommand_DCS_Soriv>, 6, &kSorivShapes},
    {Gateway<CGatewayLumo2ToZeltoSerialV2>, Command<CCommand_DCS_Lumo2>, 3, &kLumo2Shapes},
    {Gateway<CGatewayPraxToZeltoSerialV2>, Command<CCommand_DCS_Prax>, 4, &kPraxShapes},
    {Gateway<CGatewayKoraToZeltoSerialV1>, Command<CCommand_DCS_Kora>, 0, &kKoraV1Shapes},
    {Gateway<CGatewayKora2ToZeltoSerialV1>, Command<CCommand_DCS_Kora2>, 2, &kKoraV1Shapes},
    {Gateway<CGatewayLumoToInfoteamSerial>, Command<CCommand_DCS_Lumo>, 1, &kLumoShapes},
};

// The most steps one input runs.
constexpr size_t kMaxSteps = 12;
// The flags of a step: the stack fails the command, and says why (else nothing).
constexpr uint8_t kStackFails = 0x01;
constexpr uint8_t kStackSaysWhy = 0x02;
constexpr uint32_t kStackError = 0x34000002;
// A segment whose toggle bit was not echoed: the gateway still hands up what the answer held.
constexpr uint32_t kToggleError = 0x05030000;
// What a write sends; none of it may come back as data.
const Bytes kWriteData = {0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8};

Bytes ReturnBytes(const CCommandRoot& command, int index)
{
    Bytes bytes(command.GetReturnParameterLength(index));
    if (!bytes.empty())
    {
        command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}

uint32_t ReadLittleEndian(const Bytes& bytes, size_t offset, size_t size)
{
    uint32_t value = 0;
    for (size_t position = 0; position < size && position < 4; ++position)
    {
        value |= uint32_t{bytes[offset + position]} << (8 * position);
    }
    return value;
}

bool AllZero(const Bytes& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t byte) { return byte == 0; });
}

// Whether the bytes are the answer's from the offset on (nothing is, wherever the answer ends).
bool AtOffset(const Bytes& bytes, const Bytes& answer, size_t offset)
{
    return bytes.empty() || (offset <= answer.size() && bytes.size() <= answer.size() - offset &&
           std::equal(bytes.begin(), bytes.end(), answer.begin() + static_cast<std::ptrdiff_t>(offset)));
}

void SetArgument(CCommandRoot& command, const SArgument& argument, uint8_t value)
{
    if (argument.index >= 0)
    {
        const uint32_t wide = value;
        command.SetParameterData(argument.index, &wide, argument.size);
    }
}

// Runs one step and checks what the command returned against the answer the device gave.
void CheckStep(const SFamily& family, const SShape& shape, CGateway& gateway, CScriptedSerialLayer& layer,
               uint8_t flags, uint8_t first, uint8_t second, const Bytes& payload)
{
    std::unique_ptr<CCommandRoot> command = family.command((family.code << 16) | shape.low);
    command->SetGateway(&gateway);
    SetArgument(*command, shape.first, first);
    SetArgument(*command, shape.second, second);
    if (shape.dataInput >= 0)
    {
        command->SetParameterData(shape.dataInput, kWriteData.data(), static_cast<uint32_t>(kWriteData.size()));
    }
    SAnswer answer;
    answer.ok = (flags & kStackFails) == 0;
    answer.data = payload;
    answer.errorCode = !answer.ok && (flags & kStackSaysWhy) != 0 ? kStackError : 0;
    layer.m_answers.assign(1, answer);

    const bool ok = command->Execute(&layer, CScriptedSerialLayer::kPsHandle, 0) != 0;
    // The device's bytes are there only when the stack was asked and succeeded.
    const bool fromDevice = layer.m_answers.empty() && answer.ok;
    layer.m_answers.clear();
    uint32_t errorCode = 0;
    command->GetErrorCode(&errorCode);
    FuzzCheck(ok || errorCode != 0, "a failed command carries an error code");

    const Bytes code = ReturnBytes(*command, 0);
    const uint32_t returnedCode = ReadLittleEndian(code, 0, code.size());
    FuzzCheck(!ok || returnedCode == 0, "a success returns the device code 0");
    const bool codeHeld = fromDevice && payload.size() >= shape.codeOffset + shape.codeSize;
    FuzzCheck(returnedCode == 0 ||
                  (codeHeld && returnedCode == ReadLittleEndian(payload, shape.codeOffset, shape.codeSize)),
              "a device code returned is the answer's");

    // A failure hands up data only beside the device's own refusal or a toggle it did not echo.
    const bool dataBesideFailure =
        (codeHeld && ReadLittleEndian(payload, shape.codeOffset, shape.codeSize) != 0) || errorCode == kToggleError;
    for (const SPeerField& field : shape.fields)
    {
        const Bytes returned = ReturnBytes(*command, field.returnIndex);
        const bool deviceBytes = fromDevice && AtOffset(returned, payload, field.offset);
        if (ok)
        {
            FuzzCheck(deviceBytes || (!fromDevice && AllZero(returned)),
                      "a success returns the answer's bytes at their offset");
        }
        else
        {
            FuzzCheck(AllZero(returned) || (dataBesideFailure && deviceBytes), "a failure returns no other bytes");
        }
        if (field.countIndex >= 0)
        {
            const Bytes count = ReturnBytes(*command, field.countIndex);
            FuzzCheck(ReadLittleEndian(count, 0, count.size()) == returned.size(), "a count counts the bytes returned");
        }
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const SFamily& family = kFamilies[data[0] % std::size(kFamilies)];
    const std::vector<SShape>& shapes = *family.shapes;
    CScriptedSerialLayer layer;
    const std::unique_ptr<CGateway> gateway = family.gateway();
    size_t position = 1;
    for (size_t step = 0; step < kMaxSteps && position + 5 <= size; ++step)
    {
        const SShape& shape = shapes[data[position] % shapes.size()];
        const uint8_t flags = data[position + 1];
        const uint8_t first = data[position + 2];
        const uint8_t second = data[position + 3];
        const size_t length = std::min<size_t>(data[position + 4], size - position - 5);
        const Bytes payload(data + position + 5, data + position + 5 + length);
        position += 5 + length;
        CheckStep(family, shape, *gateway, layer, flags, first, second, payload);
    }
    return 0;
}
