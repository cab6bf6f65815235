// The CANopen device gateways against a scripted CANopen protocol stack layer:
// the SDO steps and COB-IDs each family sends, the answers they turn into
// results, the locks kept across a segmented transfer and ended by aborts,
// Lumo2's routing and remote NMT, Lumo's own toggle, and the refusals of node
// ids and lengths that do not fit.
#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "device/Command_DCS_Brel.h"
#include "device/Command_DCS_Kora.h"
#include "device/Command_DCS_Kora2.h"
#include "device/Command_DCS_Kora4.h"
#include "device/Command_DCS_Lumo.h"
#include "device/Command_DCS_Lumo2.h"
#include "device/Command_DCS_Torv.h"
#include "device/Command_DCS_Vinto.h"
#include "device_gateways/canopen/GatewayBrelToCANopen.h"
#include "device_gateways/canopen/GatewayKora2ToCANopen.h"
#include "device_gateways/canopen/GatewayKora4ToCANopen.h"
#include "device_gateways/canopen/GatewayKoraToCANopen.h"
#include "device_gateways/canopen/GatewayLumo2ToCANopen.h"
#include "device_gateways/canopen/GatewayLumoToCANopen.h"
#include "device_gateways/canopen/GatewayTorvToCANopen.h"
#include "device_gateways/canopen/GatewayVintoToCANopen.h"
#include "protocol/Command_PS_CANopen.h"
#include "tests/device_gateways/ScriptedCanOpenLayer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
using C = CCommand_PS_CANopen;
// Run passes this handle with every command it executes, so it has to be the one the scripted
// layer itself defines.
constexpr uint32_t kPsHandle = CScriptedCanOpenLayer::kPsHandle;
// The SDO abort code for a general error. The Kora and second-numbering gateways send it when they
// give up a transfer themselves; Lumo sends 0 on a refused read.
constexpr uint32_t kGeneralError = 0x08000000;
// The SDO abort code for a toggle bit that did not alternate, expected where a segment answer
// carries the wrong toggle.
constexpr uint32_t kToggleError = 0x05030000;

// The order here carries no meaning: Of searches the table by value and FamilyCode maps each name
// to its own number.
enum class EFamily
{
    Kora,
    Kora2,
    Kora4,
    Torv,
    Vinto,
    Brel,
    Lumo,
    Lumo2
};

// Ties a family to factories for its gateway and its command. The tests then work through CGateway
// and CCommandRoot alone, so one loop body can serve families whose concrete types have nothing
// else in common here.
struct SFamilyUnderTest
{
    EFamily family;
    const char* name;
    std::function<std::unique_ptr<CGateway>()> makeGateway;
    std::function<std::unique_ptr<CCommandRoot>(uint32_t)> makeCommand;
};

// The gateway and command types are fixed at compile time, and the two lambdas capture nothing, so
// an entry holds no state between tests and each call gives a fresh object.
template <class TGateway, class TCommand> SFamilyUnderTest Family(EFamily family, const char* name)
{
    return {family, name, [] { return std::make_unique<TGateway>(); },
            [](uint32_t id) { return std::make_unique<TCommand>(id); }};
}

// NodeFiveUsesItsDefaultSdoCobIds walks this whole table; the other tests pick entries through Of.
// A new family needs an entry here, a number in FamilyCode and, if its inputs are laid out
// differently, a case in Object.
const SFamilyUnderTest kFamilies[] = {
    Family<CGatewayKoraToCANopen, CCommand_DCS_Kora>(EFamily::Kora, "Kora"),
    Family<CGatewayKora2ToCANopen, CCommand_DCS_Kora2>(EFamily::Kora2, "Kora2"),
    Family<CGatewayKora4ToCANopen, CCommand_DCS_Kora4>(EFamily::Kora4, "Kora4"),
    Family<CGatewayTorvToCANopen, CCommand_DCS_Torv>(EFamily::Torv, "Torv"),
    Family<CGatewayVintoToCANopen, CCommand_DCS_Vinto>(EFamily::Vinto, "Vinto"),
    Family<CGatewayBrelToCANopen, CCommand_DCS_Brel>(EFamily::Brel, "Brel"),
    Family<CGatewayLumoToCANopen, CCommand_DCS_Lumo>(EFamily::Lumo, "Lumo"),
    Family<CGatewayLumo2ToCANopen, CCommand_DCS_Lumo2>(EFamily::Lumo2, "Lumo2"),
};

// Returns a reference into the constant table, so the fixture can keep a pointer to it. A family
// with no entry falls back to the first one, Kora, instead of failing.
const SFamilyUnderTest& Of(EFamily family)
{
    for (const SFamilyUnderTest& item : kFamilies)
    {
        if (item.family == family)
        {
            return item;
        }
    }
    return kFamilies[0];
}

// These four families share one order of object commands and one layout of inputs. The answer
// selects the id table in IdOf and, in several tests, which return values are checked.
bool IsSecondNumbering(EFamily family)
{
    return family == EFamily::Kora4 || family == EFamily::Torv || family == EFamily::Vinto || family == EFamily::Brel;
}

// The number becomes the upper 16 bits of a command id. Torv and Vinto share 8, so their ids are
// identical and only the command class and gateway tell them apart. The literal ids in the tests
// follow the same scheme: 0x70020 is a Kora4 command, 0x10014 a Lumo one.
uint32_t FamilyCode(EFamily family)
{
    switch (family)
    {
    case EFamily::Kora:
        return 0;
    case EFamily::Kora2:
        return 2;
    case EFamily::Kora4:
        return 7;
    case EFamily::Torv:
    case EFamily::Vinto:
        return 8;
    case EFamily::Brel:
        return 9;
    case EFamily::Lumo:
        return 1;
    case EFamily::Lumo2:
        return 3;
    }
    return 0;
}

// The object commands of each numbering by what they do.
enum class EObject
{
    // The position of each entry is the index into both tables of IdOf, so reordering or inserting
    // one here means changing both tables in the same way.
    Read,
    Write,
    InitiateRead,
    InitiateWrite,
    SegmentRead,
    SegmentWrite,
    Abort
};

// Puts the family number above the low word found at the object's position. Kora4 with
// SegmentRead: position 4 gives 0x12 in the second table, and 7 << 16 makes it 0x70012. Lumo2 with
// InitiateRead: position 2 gives 0x12 in the first table, so 0x30012.
uint32_t IdOf(EFamily family, EObject object)
{
    static constexpr uint32_t kKoraLow[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16};
    // The same low words in another order: 0x12 initiates a read in the first table but reads a
    // segment in this one. Only the plain read (0x10), the segment write (0x15) and the abort
    // (0x16) agree.
    static constexpr uint32_t kSecondLow[] = {0x10, 0x13, 0x11, 0x14, 0x12, 0x15, 0x16};
    const auto position = static_cast<size_t>(object);
    return (FamilyCode(family) << 16) | (IsSecondNumbering(family) ? kSecondLow[position] : kKoraLow[position]);
}

// The byte count handed over is the size of TValue, so the type must match the width of the input.
// Callers with a literal name the type, as in Set<uint16_t>(command, 0, 5); without it the literal
// would go in as an int.
template <class TValue> void Set(CCommandRoot& command, int index, TValue value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

// An empty vector is passed as a null pointer with length 0, because data() of an empty vector
// need not point to anything.
void SetBytes(CCommandRoot& command, int index, const CanBytes& bytes)
{
    command.SetParameterData(index, bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Adds a one-byte parameter at device level that travels with this single command, in contrast to
// the gateway's own "NodeId" setting. The entry is declared before its value is set, and the stack
// takes ownership of the set.
void AddLayerNodeId(CCommandRoot& command, const char* name, uint8_t value)
{
    auto set = std::make_unique<CLayerParameterSet>();
    set->SetLayer(Layer::Device);
    set->AddEntry(name, &value, 1);
    set->SetValue(name, &value, 1);
    command.GetLayerParameterStack()->AddLayerParameterSet(std::move(set));
}

// Starts from 0, the value the tests compare with for a command that ended without error.
uint32_t CodeOf(const CCommandRoot& command)
{
    uint32_t code = 0;
    command.GetErrorCode(&code);
    return code;
}

// Gives "none" both when there is no error info and when the info has no producer. The tests use
// this to tell an abort code passed on from the device from an error that names its producer.
CStdStr ProducerOf(const CCommandRoot& command)
{
    const CErrorInfo* info = command.GetResultErrorInfo();
    return info != nullptr && info->GetProducer() != nullptr ? info->GetProducer()->GetProducerName() : "none";
}

// The value starts zeroed and is read with the size of TValue, so a return that was not filled
// reads as 0. Where 0 is expected, it is the checks beside it that show the command really got
// that far.
template <class TValue> TValue Return(const CCommandRoot& command, int index)
{
    TValue value{};
    command.GetReturnParameterData(index, &value, sizeof(value));
    return value;
}

// Sizes the buffer from the length the command reports, so comparing the result checks the number
// of bytes as well as their values.
CanBytes ReturnBytes(const CCommandRoot& command, int index)
{
    CanBytes bytes(command.GetReturnParameterLength(index));
    if (!bytes.empty())
    {
        command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}

// An initiate answer that offers a segmented transfer and states the object's size in
// little-endian order: 10 becomes {10, 0, 0, 0}. Only the low two bytes are filled, so it fits
// sizes up to 65535.
SCanOpenAnswer Segmented(uint32_t size)
{
    SCanOpenAnswer answer;
    answer.expedited = false;
    answer.sizeIndicated = true;
    answer.data = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), 0, 0};
    return answer;
}

// An answer that carries the object itself. nonValid counts the unused bytes at the end:
// Expedited({4, 3, 2, 1}, 1, true) stands for the three bytes 4, 3, 2.
SCanOpenAnswer Expedited(CanBytes data, uint8_t nonValid = 0, bool sizeIndicated = false)
{
    SCanOpenAnswer answer;
    answer.sizeIndicated = sizeIndicated;
    answer.nonValidNbOfBytes = nonValid;
    answer.data = std::move(data);
    return answer;
}

// The step itself completes and the answer is an SDO abort from the device. A step that fails in
// the protocol layer is scripted differently, with ok set to false and an errorCode.
SCanOpenAnswer Aborted(uint32_t abortCode)
{
    SCanOpenAnswer answer;
    answer.abortCode = abortCode;
    return answer;
}

// The scripted layer lives for a whole test, while each Use replaces the gateway. Sent steps
// therefore pile up across the families of a loop unless the test clears them. Commands get a
// plain pointer to the current gateway, so one created before a later Use must not be run or asked
// about its lock afterwards.
class CanOpenDeviceGatewayTest : public ::testing::Test
{
protected:
    // Selects the family and builds a new gateway for it. The node id goes in as a one-byte
    // "NodeId" entry, declared first and then set; std::nullopt leaves the entry undeclared, which
    // the gateways treat differently from a bad value. A failed ASSERT here leaves only Use, and
    // the calling test goes on.
    void Use(EFamily family, std::optional<uint8_t> nodeIdSetting = 5)
    {
        m_family = &Of(family);
        m_gateway = m_family->makeGateway();
        if (nodeIdSetting)
        {
            ASSERT_TRUE(m_gateway->GetParameterSet()->AddEntry("NodeId", &*nodeIdSetting, 1));
            ASSERT_TRUE(m_gateway->SetParameterValue("NodeId", &*nodeIdSetting, 1));
        }
    }

    // The shared default owner makes the commands of a test act as one client, so a segment
    // command can continue the transfer that another command object opened.
    std::unique_ptr<CCommandRoot> Command(uint32_t id, uint32_t owner = 1)
    {
        auto command = m_family->makeCommand(id);
        command->SetGateway(m_gateway.get());
        command->GetLayerParameterStack()->SetLockOwner(owner);
        return command;
    }

    // An object command of the family's numbering for index 0x2000 subindex 1 on
    // node 5, with its other inputs left at their defaults.
    std::unique_ptr<CCommandRoot> Object(EObject object, uint32_t owner = 1)
    {
        // Each family places its inputs differently, and the cases below must match that layout;
        // setting an input at the wrong position would change another parameter of the command.
        auto command = Command(IdOf(m_family->family, object), owner);
        const uint16_t index = 0x2000;
        const uint8_t subIndex = 1;
        switch (m_family->family)
        {
        case EFamily::Kora:
        case EFamily::Kora2:
            // Segment and abort commands of these two families take the node first, as 16 bits.
            // Read, write and initiate take index and subindex first and the node third, as 8
            // bits.
            if (object == EObject::SegmentRead || object == EObject::SegmentWrite || object == EObject::Abort)
            {
                Set<uint16_t>(*command, 0, 5);
                if (object == EObject::Abort)
                {
                    Set(*command, 1, index);
                    Set(*command, 2, subIndex);
                }
            }
            else
            {
                Set(*command, 0, index);
                Set(*command, 1, subIndex);
                Set<uint8_t>(*command, 2, 5);
            }
            break;
        case EFamily::Lumo:
            // Index and subindex sit at the same positions for an abort as for the other object
            // commands, but the node moves: input 0 with 16 bits here, input 3 with 8 bits below.
            // Segment commands get nothing, since the gateway remembers node and object from the
            // initiate.
            if (object == EObject::Abort)
            {
                Set<uint16_t>(*command, 0, 5);
                Set(*command, 1, index);
                Set(*command, 2, subIndex);
            }
            else if (object != EObject::SegmentRead && object != EObject::SegmentWrite)
            {
                Set(*command, 1, index);
                Set(*command, 2, subIndex);
                Set<uint8_t>(*command, 3, 5);
            }
            break;
        case EFamily::Lumo2:
            // Inputs 0 and 1, the network and the target node, stay at their defaults, so the
            // object is addressed in the controller itself, without a network indication.
            // Lumo2RoutesObjectsThroughANetworkIndication sets them to get the routed path.
            if (object != EObject::SegmentRead && object != EObject::SegmentWrite)
            {
                Set(*command, 2, index);
                Set(*command, 3, subIndex);
            }
            break;
        // The second numbering has no node input on these commands; the node comes from the
        // "NodeId" setting or from a layer parameter.
        default:
            if (object != EObject::SegmentRead && object != EObject::SegmentWrite)
            {
                Set(*command, 0, index);
                Set(*command, 1, subIndex);
            }
            break;
        }
        return command;
    }

    // Turns the nonzero success value of Execute into a bool. The command finds its gateway
    // through SetGateway, and the gateway's steps land in m_layer.
    bool Run(CCommandRoot& command) { return command.Execute(&m_layer, kPsHandle, 0) != 0; }
    // The command stands for its owner here: after an abort run by one command, asking through the
    // initiating command also reports the lock as gone.
    bool Holds(CCommandRoot& command) { return m_gateway->CheckLock(&command); }
    size_t SentCount(uint32_t id) const { return m_layer.SentOf(id).size(); }

    CScriptedCanOpenLayer m_layer;
    // Null until Use has run; Command and Object dereference it, so Use has to come first in every
    // test.
    const SFamilyUnderTest* m_family = nullptr;
    std::unique_ptr<CGateway> m_gateway;
};
}

// Node 5 is addressed on 0x605 and answers on 0x585 in every family: from the
// command (Kora, Kora2, Lumo) or from the "NodeId" setting (the second
// numbering, the Lumo2 controller).
TEST_F(CanOpenDeviceGatewayTest, NodeFiveUsesItsDefaultSdoCobIds)
{
    for (const SFamilyUnderTest& family : kFamilies)
    {
        SCOPED_TRACE(family.name);
        Use(family.family);
        // The layer still holds the previous family's steps, and the size check below counts from
        // an empty list.
        m_layer.m_sent.clear();
        m_layer.m_answers = {Expedited({0x11, 0x22, 0x33, 0x44})};
        auto read = Object(EObject::Read);
        ASSERT_TRUE(Run(*read)) << std::hex << CodeOf(*read);
        ASSERT_EQ(m_layer.m_sent.size(), 1u);
        EXPECT_EQ(m_layer.m_sent[0].commandId, C::kInitiateSdoUpload);
        EXPECT_EQ(m_layer.m_sent[0].cobIdRequest, 0x605u);
        EXPECT_EQ(m_layer.m_sent[0].cobIdAnswer, 0x585u);
        EXPECT_EQ(m_layer.m_sent[0].index, 0x2000);
        EXPECT_EQ(m_layer.m_sent[0].subIndex, 1);
        EXPECT_EQ(ReturnBytes(*read, 1), (CanBytes{0x11, 0x22, 0x33, 0x44}));
        // A read that is complete in one answer leaves no lock behind.
        EXPECT_FALSE(Holds(*read));
    }
}

// Goes through the ways a plain read can end: an expedited answer, a segmented offer that is
// refused, a segmented offer whose first segment is taken, an abort by the device, and a step that
// fails in the protocol layer.
TEST_F(CanOpenDeviceGatewayTest, ReadObjectAnswersAndAbortsByFamily)
{
    // A size-indicated two-byte answer gives two bytes in the Kora numberings,
    // four in Lumo's.
    Use(EFamily::Kora);
    m_layer.m_answers = {Expedited({1, 2, 0, 0}, 2, true)};
    auto read = Object(EObject::Read);
    // Two of the four data bytes are marked unused, so 4 - 2 = 2 come back. The four-byte result
    // of Lumo for the same kind of answer is checked in LumoKeepsNodeObjectAndToggleOfTheTransfer.
    ASSERT_TRUE(Run(*read));
    EXPECT_EQ(ReturnBytes(*read, 1), (CanBytes{1, 2}));

    // An object of 10 bytes: the Kora and Lumo numberings abort the offered segmented upload at
    // once.
    const struct
    {
        EFamily family;
        // The code in the abort frame, separate from what the caller sees. Lumo sends 0 and also
        // returns 0 as errorCode, so its refusal shows only in the command's own error code and
        // producer.
        uint32_t abortSent;
        uint32_t code;
        const char* producer;
        uint32_t errorCode;
    } cases[] = {
        {EFamily::Kora, kGeneralError, ErrorCode::kInternal, "GatewayKoraToCANopen", kGeneralError},
        {EFamily::Lumo, 0, ErrorCode::kInternal, "GatewayLumoToCANopen", 0},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(Of(item.family).name);
        Use(item.family);
        m_layer.m_sent.clear();
        m_layer.m_answers = {Segmented(10)};
        auto large = Object(EObject::Read);
        EXPECT_FALSE(Run(*large));
        EXPECT_EQ(CodeOf(*large), item.code);
        EXPECT_EQ(ProducerOf(*large), item.producer);
        EXPECT_EQ(Return<uint32_t>(*large, 0), item.errorCode);
        const auto aborts = m_layer.SentOf(C::kAbortSdoTransfer);
        ASSERT_EQ(aborts.size(), 1u);
        EXPECT_EQ(aborts[0].cobIdRequest, 0x605u);
        EXPECT_EQ(aborts[0].abortCode, item.abortSent);
        EXPECT_EQ(aborts[0].index, 0x2000);
        // The refused transfer is over for the device and for the gateway, so the next command
        // does not meet a lock left by this one.
        EXPECT_FALSE(Holds(*large));
    }

    // The second numbering takes the first segment at once, with no second initiate: its first 4
    // bytes, the rest of a longer object aborted; an object that ends in it needs no abort.
    const struct
    {
        EFamily family;
        // The size the device announces; the segments listed next carry its bytes in order, and
        // the transfer counts as finished once they add up to it.
        uint32_t size;
        std::vector<CanBytes> segments;
        CanBytes data;
        size_t aborts;
    } takes[] = {
        {EFamily::Kora4, 10, {{1, 2, 3, 4, 5, 6, 7}}, {1, 2, 3, 4}, 1},
        {EFamily::Torv, 6, {{1, 2, 3, 4, 5, 6}}, {1, 2, 3, 4}, 0},
        {EFamily::Brel, 3, {{1, 2, 3}}, {1, 2, 3}, 0},
    };
    for (const auto& item : takes)
    {
        SCOPED_TRACE(Of(item.family).name);
        Use(item.family);
        m_layer.m_sent.clear();
        m_layer.m_answers = {Segmented(item.size)};
        // Counts down the announced bytes to decide which segment is the last. For Kora4, 10 - 7 =
        // 3 remain, so more segments are offered and an abort must follow. For Torv, 6 - 6 = 0
        // marks the segment as last and no abort is needed, although only 4 of the 6 bytes are
        // returned.
        uint32_t left = item.size;
        for (const CanBytes& bytes : item.segments)
        {
            SCanOpenAnswer segment;
            // A segment has seven data bytes, so this is the unused rest: 3 valid bytes give 4.
            // The data is then padded with zeros to seven, and only this count keeps the padding
            // out of the result.
            segment.nonValidNbOfBytes = static_cast<uint8_t>(7 - bytes.size());
            segment.data = bytes;
            segment.data.resize(7, 0);
            left -= static_cast<uint32_t>(bytes.size());
            segment.noMoreSegments = left == 0;
            m_layer.m_answers.push_back(segment);
        }
        auto read = Object(EObject::Read);
        ASSERT_TRUE(Run(*read)) << std::hex << CodeOf(*read);
        EXPECT_EQ(ReturnBytes(*read, 1), item.data);
        EXPECT_EQ(Return<uint32_t>(*read, 0), 0u);
        // Shows that the segment follows the first initiate directly instead of the object being
        // requested again.
        EXPECT_EQ(m_layer.SentOf(C::kInitiateSdoUpload).size(), 1u);
        EXPECT_EQ(m_layer.SentOf(C::kUploadSdoSegment).size(), item.segments.size());
        const auto aborts = m_layer.SentOf(C::kAbortSdoTransfer);
        ASSERT_EQ(aborts.size(), item.aborts);
        if (!aborts.empty())
        {
            EXPECT_EQ(aborts[0].abortCode, kGeneralError);
            EXPECT_EQ(aborts[0].index, 0x2000);
        }
        EXPECT_FALSE(Holds(*read));
    }

    // A device abort is the command's error without producer, and its errorCode.
    Use(EFamily::Kora4);
    // Runs on the gateway used from here to the end of the test, so the failed read after it also
    // shows that an abort by the device does not block the next command.
    m_layer.m_answers = {Aborted(0x06020000)};
    auto missing = Object(EObject::Read);
    EXPECT_FALSE(Run(*missing));
    EXPECT_EQ(CodeOf(*missing), 0x06020000u);
    EXPECT_EQ(ProducerOf(*missing), "none");
    // The first return value repeats the abort code, so a caller finds it both there and in the
    // command's error.
    EXPECT_EQ(Return<uint32_t>(*missing, 0), 0x06020000u);

    // A failed step passes the protocol layer's error on.
    SCanOpenAnswer noAnswer;
    // No SDO answer arrives at all in this case, so there is no abort code to report and the
    // layer's own error code is what the command ends with.
    noAnswer.ok = false;
    noAnswer.errorCode = ErrorCode::kCanReceiveFrame;
    m_layer.m_answers = {noAnswer};
    auto silent = Object(EObject::Read);
    EXPECT_FALSE(Run(*silent));
    EXPECT_EQ(CodeOf(*silent), ErrorCode::kCanReceiveFrame);
}

// Opens a transfer with one command and ends it with another of the same owner. The abort command
// reports failure even when the abort went out: its error code is the general error, so a caller
// must not read the false result as an abort that was not sent.
TEST_F(CanOpenDeviceGatewayTest, AbortSegmentedTransferSendsGeneralErrorAndEndsFailed)
{
    // One family for each input layout in Object: the Kora families, the second numbering, Lumo
    // and Lumo2.
    for (const EFamily family : {EFamily::Kora, EFamily::Brel, EFamily::Lumo, EFamily::Lumo2})
    {
        SCOPED_TRACE(Of(family).name);
        Use(family);
        m_layer.m_sent.clear();
        m_layer.m_answers = {Segmented(20)};
        auto initiate = Object(EObject::InitiateRead);
        ASSERT_TRUE(Run(*initiate)) << std::hex << CodeOf(*initiate);
        EXPECT_TRUE(Holds(*initiate));

        auto abort = Object(EObject::Abort);
        // The caller's abort code is not what goes out.
        const int abortCodeInput = family == EFamily::Lumo2 ? 4 : IsSecondNumbering(family) ? 2 : 3;
        // The code follows index and subindex in each layout, hence input 4, 2 or 3. Its value
        // differs from the general error on purpose, so that passing it through would show in the
        // checks below.
        Set<uint32_t>(*abort, abortCodeInput, 0x06090011);
        EXPECT_FALSE(Run(*abort));
        EXPECT_EQ(CodeOf(*abort), kGeneralError);
        const auto aborts = m_layer.SentOf(C::kAbortSdoTransfer);
        ASSERT_EQ(aborts.size(), 1u);
        EXPECT_EQ(aborts[0].abortCode, kGeneralError);
        EXPECT_EQ(aborts[0].cobIdRequest, 0x605u);
        EXPECT_EQ(aborts[0].index, 0x2000);
        // Asked through the initiating command, to show that the abort released the lock that
        // command had taken.
        EXPECT_FALSE(Holds(*initiate));
    }
}

// Follows one write transfer from the announcement to its last segment. The caller may offer any
// amount per call; the gateway sends up to seven bytes and returns how many it took, and the
// caller continues from there.
TEST_F(CanOpenDeviceGatewayTest, SegmentedWriteOfTheSecondNumberingSplitsAtSevenBytes)
{
    Use(EFamily::Torv);
    auto initiate = Object(EObject::InitiateWrite);
    // The total size, which goes out little-endian in the four data bytes of the initiate. No
    // answers are scripted in this test, and the steps are still expected to succeed.
    Set<uint32_t>(*initiate, 2, 20);
    ASSERT_TRUE(Run(*initiate));
    const SCanOpenSent announce = m_layer.m_sent.back();
    EXPECT_FALSE(announce.expedited);
    EXPECT_TRUE(announce.sizeIndicated);
    EXPECT_EQ(announce.data, (CanBytes{20, 0, 0, 0}));
    EXPECT_TRUE(Holds(*initiate));

    // 20 bytes marked last: seven go, more follow, the lock stays.
    auto first = Object(EObject::SegmentWrite);
    // In this control byte 0x01 is the toggle and 0x02 marks the last segment. The mark refers to
    // the data the caller hands over, not to the frame, so it must not reach the device while 20 -
    // 7 = 13 bytes are left.
    Set<uint8_t>(*first, 0, 0x02);
    CanBytes twenty(20);
    for (size_t i = 0; i < twenty.size(); ++i)
    {
        twenty[i] = static_cast<uint8_t>(i + 1);
    }
    SetBytes(*first, 1, twenty);
    ASSERT_TRUE(Run(*first));
    EXPECT_EQ(m_layer.m_sent.back().commandId, C::kDownloadSdoSegment);
    EXPECT_EQ(m_layer.m_sent.back().data, (CanBytes{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(m_layer.m_sent.back().nonValidNbOfBytes, 0);
    EXPECT_FALSE(m_layer.m_sent.back().noMoreSegments);
    EXPECT_EQ(Return<uint32_t>(*first, 2), 7u);
    EXPECT_TRUE(Holds(*first));

    // 256 bytes are still seven now, never none.
    auto large = Object(EObject::SegmentWrite);
    // Toggle and last bit together: the toggle must reach the device, while the last bit is held
    // back because 249 bytes remain.
    Set<uint8_t>(*large, 0, 0x03);
    // 256 is 0x100, whose low byte is 0. A length cut to eight bits would come out as an empty
    // segment, which is why this size is used.
    SetBytes(*large, 1, CanBytes(256, 0xEE));
    ASSERT_TRUE(Run(*large));
    EXPECT_EQ(m_layer.m_sent.back().data, CanBytes(7, 0xEE));
    EXPECT_TRUE(m_layer.m_sent.back().toggle);
    EXPECT_FALSE(m_layer.m_sent.back().noMoreSegments);
    EXPECT_EQ(Return<uint32_t>(*large, 2), 7u);

    // Five bytes marked last end the transfer.
    auto last = Object(EObject::SegmentWrite);
    Set<uint8_t>(*last, 0, 0x02);
    // Five bytes fit in one segment, so the last bit is passed on this time, with 7 - 5 = 2 bytes
    // marked unused and padded with zeros.
    SetBytes(*last, 1, {9, 8, 7, 6, 5});
    ASSERT_TRUE(Run(*last));
    EXPECT_EQ(m_layer.m_sent.back().data, (CanBytes{9, 8, 7, 6, 5, 0, 0}));
    EXPECT_EQ(m_layer.m_sent.back().nonValidNbOfBytes, 2);
    EXPECT_TRUE(m_layer.m_sent.back().noMoreSegments);
    EXPECT_EQ(Return<uint32_t>(*last, 2), 5u);
    EXPECT_EQ(Return<uint8_t>(*last, 1), 0x00);
    // The last segment closes the transfer and releases the lock, which is what turns the next
    // segment write into a stray one.
    EXPECT_FALSE(Holds(*last));

    // A segment without an open transfer is not handled and sends nothing.
    const size_t sent = m_layer.m_sent.size();
    auto stray = Object(EObject::SegmentWrite);
    SetBytes(*stray, 1, {1});
    EXPECT_FALSE(Run(*stray));
    EXPECT_EQ(CodeOf(*stray), ErrorCode::kFunctionNotSupported);
    EXPECT_EQ(m_layer.m_sent.size(), sent);
}

// A segment read answers count, toggle and last (or more-segments) bits: the second numbering in a
// control byte of toggle and last bits with the count apart, the Kora numberings in one control
// byte of count, toggle (0x40) and more-segments bit (0x80), the data after it; the toggle asked for
// goes to the device.
TEST_F(CanOpenDeviceGatewayTest, SegmentedReadReturnsCountAndLastBit)
{
    const struct
    {
        EFamily family;
        // The input of the request byte and its toggle bit; the controls of a first segment of 7
        // bytes and of a last one of 3; the returns of the count (-1: in the control byte) and of
        // the data.
        int requestInput;
        uint8_t toggleRequest;
        // The second numbering leaves both bits clear for a segment that is neither toggled nor
        // last, giving 0x00. The Kora byte is the more-segments bit plus the count: 0x80 + 7 =
        // 0x87.
        uint8_t firstControl;
        // The second numbering answers toggle and last bit, 0x01 + 0x02 = 0x03. The Kora byte has
        // the toggle and the count and no more-segments bit: 0x40 + 3 = 0x43.
        uint8_t lastControl;
        int countReturn;
        int dataReturn;
    } cases[] = {
        {EFamily::Kora4, 0, 0x01, 0x00, 0x03, 2, 3},
        {EFamily::Torv, 0, 0x01, 0x00, 0x03, 2, 3},
        {EFamily::Kora, 1, 0x40, 0x87, 0x43, -1, 2},
        {EFamily::Kora2, 1, 0x40, 0x87, 0x43, -1, 2},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(Of(item.family).name);
        Use(item.family);
        // Ten bytes split into a segment of seven and a last one of three.
        m_layer.m_answers = {Segmented(10)};
        auto initiate = Object(EObject::InitiateRead);
        ASSERT_TRUE(Run(*initiate));
        if (IsSecondNumbering(item.family))
        {
            EXPECT_EQ(Return<uint32_t>(*initiate, 1), 10u);
        }
        SCanOpenAnswer segment;
        segment.data = {1, 2, 3, 4, 5, 6, 7};
        m_layer.m_answers = {segment};
        auto first = Object(EObject::SegmentRead);
        Set<uint8_t>(*first, item.requestInput, 0x00);
        ASSERT_TRUE(Run(*first)) << std::hex << CodeOf(*first);
        EXPECT_FALSE(m_layer.m_sent.back().toggle);
        EXPECT_EQ(Return<uint8_t>(*first, 1), item.firstControl);
        if (item.countReturn >= 0)
        {
            EXPECT_EQ(Return<uint32_t>(*first, item.countReturn), 7u);
        }
        EXPECT_EQ(ReturnBytes(*first, item.dataReturn), (CanBytes{1, 2, 3, 4, 5, 6, 7}));
        EXPECT_TRUE(Holds(*first));
        // Four of the seven bytes are unused, which leaves the three that finish the object.
        segment.nonValidNbOfBytes = 4;
        segment.noMoreSegments = true;
        segment.data = {8, 9, 10};
        m_layer.m_answers = {segment};
        auto second = Object(EObject::SegmentRead);
        // The caller keeps the toggle for these families and has to alternate it itself; the
        // gateway takes it from the request byte.
        Set<uint8_t>(*second, item.requestInput, item.toggleRequest);
        ASSERT_TRUE(Run(*second)) << std::hex << CodeOf(*second);
        EXPECT_TRUE(m_layer.m_sent.back().toggle);
        EXPECT_EQ(Return<uint8_t>(*second, 1), item.lastControl);
        if (item.countReturn >= 0)
        {
            EXPECT_EQ(Return<uint32_t>(*second, item.countReturn), 3u);
        }
        EXPECT_EQ(ReturnBytes(*second, item.dataReturn), (CanBytes{8, 9, 10}));
        // The last segment ends the transfer, so the lock held since the initiate is released
        // without a further command.
        EXPECT_FALSE(Holds(*second));
    }
}

// A device may answer an object of 4 bytes or fewer expedited whatever the client asked: the
// commands that hand out first data take it as the whole object; the others answer with its size
// (where they return one) and the next segment read, asked with the toggle set, gives it as the
// last segment with that toggle, without a step to the device.
TEST_F(CanOpenDeviceGatewayTest, InitiateSegmentedReadOfAFourByteObject)
{
    const struct
    {
        EFamily family;
        // The segment read's toggle request (input 0 or 1), the return of the size of the
        // initiate, and the returns of the segment: count (-1: in the control byte), control, data.
        int toggleInput;
        uint8_t toggleRequest;
        // The return that holds the object's size, or -1 for the Kora families, which do not
        // return one here. The rows of the second numbering leave the segment fields at 0, because
        // they stop after the initiate.
        int sizeReturn;
        int countReturn;
        int controlReturn;
        // Bit 0x80 has opposite meanings: for Kora it says that more segments follow, for Lumo
        // that this is the last one. So the same last segment of three bytes reads 0x40 + 3 = 0x43
        // for Kora and 0x80 + 3 = 0x83 for Lumo, while Lumo2 has toggle and last bit, 0x03, and a
        // separate count.
        uint8_t control;
        int dataReturn;
    } cases[] = {
        {EFamily::Kora4, 0, 0, 1, 0, 0, 0, 0},      {EFamily::Brel, 0, 0, 1, 0, 0, 0, 0},
        {EFamily::Torv, 0, 0, 1, 0, 0, 0, 0},       {EFamily::Kora, 1, 0x40, -1, -1, 1, 0x43, 2},
        {EFamily::Kora2, 1, 0x40, -1, -1, 1, 0x43, 2}, {EFamily::Lumo, -1, 0, 1, -1, 1, 0x83, 2},
        {EFamily::Lumo2, 0, 0x01, 1, 1, 2, 0x03, 3},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(Of(item.family).name);
        Use(item.family);
        m_layer.m_sent.clear();
        // One of the four bytes is marked unused, so the object is the three bytes 4, 3, 2, and
        // both the size and the data checks expect three.
        m_layer.m_answers = {Expedited({4, 3, 2, 1}, 1, true)};
        auto initiate = Object(EObject::InitiateRead);
        EXPECT_TRUE(Run(*initiate));
        EXPECT_EQ(CodeOf(*initiate), 0u);
        EXPECT_EQ(SentCount(C::kAbortSdoTransfer), 0u);
        if (item.sizeReturn >= 0)
        {
            EXPECT_EQ(Return<uint32_t>(*initiate, item.sizeReturn), 3u);
        }
        // The initiate of these families already returns the count and the data, so nothing is
        // left to fetch and the lock is gone; a segment read now would find no open transfer.
        if (IsSecondNumbering(item.family))
        {
            EXPECT_EQ(Return<uint32_t>(*initiate, 2), 3u);
            EXPECT_EQ(ReturnBytes(*initiate, 3), (CanBytes{4, 3, 2}));
            EXPECT_FALSE(Holds(*initiate));
            continue;
        }
        // The device has nothing more to send, but the gateway keeps the three bytes for the
        // owner, and the lock stays until they are collected.
        EXPECT_TRUE(Holds(*initiate));
        const size_t sent = m_layer.m_sent.size();
        auto segment = Object(EObject::SegmentRead);
        if (item.toggleInput >= 0)
        {
            Set<uint8_t>(*segment, item.toggleInput, item.toggleRequest);
        }
        ASSERT_TRUE(Run(*segment)) << std::hex << CodeOf(*segment);
        // The same number of steps as before the segment read: the data came from the gateway and
        // not from the device.
        EXPECT_EQ(m_layer.m_sent.size(), sent);
        EXPECT_EQ(Return<uint8_t>(*segment, item.controlReturn), item.control);
        if (item.countReturn >= 0)
        {
            EXPECT_EQ(Return<uint8_t>(*segment, item.countReturn), 3u);
        }
        EXPECT_EQ(ReturnBytes(*segment, item.dataReturn), (CanBytes{4, 3, 2}));
        EXPECT_FALSE(Holds(*segment));
    }
}

// A toggle the device does not echo ends the transfer with an abort for the
// transfer's object, so that the stack lets go of the locks it keeps for the
// transfer.
TEST_F(CanOpenDeviceGatewayTest, ToggleMismatchAbortsTheTransfer)
{
    // Three codes are kept apart: the one sent to the device, the one the command ends with, and
    // the errorCode it returns. Kora aborts with the toggle error but reports an internal error
    // and returns 0, whereas Kora2 reports the toggle error in all three places.
    const struct
    {
        EFamily family;
        bool write;
        uint32_t abortCode;
        uint32_t code;
        uint32_t errorCode;
    } cases[] = {
        {EFamily::Brel, false, kToggleError, kToggleError, kToggleError},
        {EFamily::Kora4, true, kToggleError, kToggleError, kToggleError},
        {EFamily::Torv, false, kToggleError, kToggleError, kToggleError},
        {EFamily::Vinto, true, kToggleError, kToggleError, kToggleError},
        {EFamily::Kora, false, kToggleError, ErrorCode::kInternal, 0},
        {EFamily::Kora2, true, kToggleError, kToggleError, kToggleError},
        {EFamily::Lumo, false, 0, ErrorCode::kInternal, 0},
        {EFamily::Lumo2, true, 0, ErrorCode::kInternal, 0},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(Of(item.family).name);
        Use(item.family);
        m_layer.m_sent.clear();
        // The same answer serves both directions; for a write it only acknowledges the initiate.
        m_layer.m_answers = {Segmented(20)};
        auto initiate = Object(item.write ? EObject::InitiateWrite : EObject::InitiateRead);
        ASSERT_TRUE(Run(*initiate));
        SCanOpenAnswer wrong;
        // The segment below is sent with toggle 0, so this makes the answer disagree with it. The
        // data is otherwise a full, valid segment, which leaves the toggle as the one reason to
        // fail.
        wrong.toggle = true;
        wrong.data = {1, 2, 3, 4, 5, 6, 7};
        m_layer.m_answers = {wrong};
        auto segment = Object(item.write ? EObject::SegmentWrite : EObject::SegmentRead);
        if (item.family == EFamily::Kora || item.family == EFamily::Kora2)
        {
            // Seven bytes with the more-segments bit set and the toggle bit 0x40 clear.
            Set<uint8_t>(*segment, 1, 0x87);
        }
        else if (item.family == EFamily::Lumo2)
        {
            // Lumo2 takes the number of bytes as an input of its own; the control byte after it
            // stays at its default, with the toggle clear.
            Set<uint8_t>(*segment, 0, 7);
        }
        else if (item.family == EFamily::Lumo)
        {
            Set<uint8_t>(*segment, 1, 0x07);
        }
        if (item.write)
        {
            // The data follows the control byte: input 2 where a node or a length comes first,
            // otherwise 1. The Kora and Lumo rows are reads and do not get here.
            SetBytes(*segment, item.family == EFamily::Kora2 || item.family == EFamily::Lumo2 ? 2 : 1,
                     CanBytes(7, 0x55));
        }
        EXPECT_FALSE(Run(*segment));
        EXPECT_EQ(CodeOf(*segment), item.code);
        // The gateway found this error itself, so a producer is named, unlike for an abort that
        // came from the device.
        EXPECT_NE(ProducerOf(*segment), "none");
        EXPECT_EQ(Return<uint32_t>(*segment, 0), item.errorCode);
        const auto aborts = m_layer.SentOf(C::kAbortSdoTransfer);
        ASSERT_EQ(aborts.size(), 1u);
        EXPECT_EQ(aborts[0].abortCode, item.abortCode);
        // Segment commands carry no index or subindex, so the object named in the abort can only
        // come from what the gateway kept at the initiate.
        EXPECT_EQ(aborts[0].index, 0x2000);
        EXPECT_EQ(aborts[0].subIndex, 1);
        EXPECT_EQ(aborts[0].cobIdRequest, 0x605u);
        EXPECT_FALSE(Holds(*segment));
    }
}

// NMT commands choose their node by other rules than object commands: Torv has no node input and
// looks at the parameters, while Kora4 reads the node from the command.
TEST_F(CanOpenDeviceGatewayTest, NmtGoesToTheNodeOfTheFamilysRule)
{
    // Torv: the layer-3 "NodeId" over the setting.
    Use(EFamily::Torv);
    auto torv = Command(0x80020);
    Set<uint16_t>(*torv, 0, 129);
    // Use left the setting at 5, so a 4 in the sent step proves that the layer parameter wins.
    AddLayerNodeId(*torv, "NodeId", 4);
    ASSERT_TRUE(Run(*torv));
    ASSERT_EQ(SentCount(C::kSendNmtService), 1u);
    EXPECT_EQ(m_layer.m_sent.back().commandSpecifier, 129);
    EXPECT_EQ(m_layer.m_sent.back().nodeId, 4);

    // Kora4: "nodeIdentifier", 0 for all nodes.
    Use(EFamily::Kora4);
    auto kora4 = Command(0x70020);
    // Node 0 addresses all nodes and is valid for NMT, although the same value is refused as the
    // target of an SDO. The setting of 5 plays no part here.
    Set<uint16_t>(*kora4, 0, 0);
    Set<uint16_t>(*kora4, 1, 130);
    ASSERT_TRUE(Run(*kora4));
    EXPECT_EQ(m_layer.m_sent.back().commandSpecifier, 130);
    EXPECT_EQ(m_layer.m_sent.back().nodeId, 0);
}

TEST_F(CanOpenDeviceGatewayTest, Lumo2RoutesObjectsThroughANetworkIndication)
{
    Use(EFamily::Lumo2, 1);
    // Answers are used up in the order of the steps: the first is for the network indication, the
    // second for the upload.
    m_layer.m_answers = {SCanOpenAnswer{}, Expedited({7, 0, 0, 0})};
    auto read = Object(EObject::Read);
    Set<uint16_t>(*read, 0, 2);
    Set<uint8_t>(*read, 1, 5);
    ASSERT_TRUE(Run(*read)) << std::hex << CodeOf(*read);
    ASSERT_EQ(m_layer.m_sent.size(), 2u);
    EXPECT_EQ(m_layer.m_sent[0].commandId, C::kNetworkIndication);
    // Both steps go to the controller, node 1, on 0x600 + 1. The target node 5 appears only in the
    // indication, which tells the controller where to forward the SDO that follows.
    EXPECT_EQ(m_layer.m_sent[0].cobIdRequest, 0x601u);
    EXPECT_EQ(m_layer.m_sent[0].networkId, 2);
    EXPECT_EQ(m_layer.m_sent[0].targetNodeId, 5);
    EXPECT_EQ(m_layer.m_sent[1].commandId, C::kInitiateSdoUpload);
    EXPECT_EQ(m_layer.m_sent[1].cobIdRequest, 0x601u);
    EXPECT_EQ(m_layer.m_sent[1].cobIdAnswer, 0x581u);

    // An aborted indication stops the command: the write must not reach the
    // controller's object.
    m_layer.m_sent.clear();
    m_layer.m_answers = {Aborted(0x06020000)};
    auto write = Object(EObject::Write);
    Set<uint16_t>(*write, 0, 2);
    Set<uint8_t>(*write, 1, 5);
    SetBytes(*write, 4, {1, 2});
    EXPECT_FALSE(Run(*write));
    EXPECT_EQ(CodeOf(*write), 0x06020000u);
    EXPECT_EQ(Return<uint32_t>(*write, 0), 0x06020000u);
    // Only the indication went out. Had the download followed, it would have been addressed to the
    // controller and changed the controller's own object.
    EXPECT_EQ(m_layer.m_sent.size(), 1u);
    EXPECT_FALSE(Holds(*write));

    // A 5-byte object of the controller: segmented transfer required, the lock
    // stays for the owner's segments.
    m_layer.m_sent.clear();
    m_layer.m_answers = {Segmented(5)};
    auto large = Object(EObject::Read);
    EXPECT_FALSE(Run(*large));
    EXPECT_EQ(CodeOf(*large), 0x0F00FFC2u);
    EXPECT_EQ(Return<uint32_t>(*large, 0), 0x0F00FFC2u);
    EXPECT_EQ(m_layer.m_sent.size(), 1u);
    // Unlike the refused reads of Kora and Lumo, this failure leaves the transfer open, so the
    // owner must go on with segment reads or abort it to free the lock.
    EXPECT_TRUE(Holds(*large));
    SCanOpenAnswer last;
    last.noMoreSegments = true;
    // 7 - 2 = 5 valid bytes, the whole object in one segment; the count and the last bit come back
    // in separate return values.
    last.nonValidNbOfBytes = 2;
    last.data = {0x42, 0x43, 0x44, 0x45, 0x46};
    m_layer.m_answers = {last};
    auto segment = Object(EObject::SegmentRead);
    ASSERT_TRUE(Run(*segment));
    EXPECT_EQ(Return<uint8_t>(*segment, 1), 5);
    EXPECT_EQ(Return<uint8_t>(*segment, 2), 0x02);
    EXPECT_EQ(ReturnBytes(*segment, 3), (CanBytes{0x42, 0x43, 0x44, 0x45, 0x46}));
    EXPECT_FALSE(Holds(*segment));

    // SegmentWrite of "length" 9: seven bytes, more to follow.
    m_layer.m_answers = {Segmented(0)};
    auto initiate = Object(EObject::InitiateWrite);
    ASSERT_TRUE(Run(*initiate));
    auto nine = Object(EObject::SegmentWrite);
    // The length is separate from the control byte, whose 0x02 marks the data as last. With 9 - 7
    // = 2 bytes left, that mark is not passed on and the lock stays.
    Set<uint8_t>(*nine, 0, 9);
    Set<uint8_t>(*nine, 1, 0x02);
    SetBytes(*nine, 2, CanBytes(9, 0x33));
    ASSERT_TRUE(Run(*nine));
    EXPECT_EQ(m_layer.m_sent.back().data, CanBytes(7, 0x33));
    EXPECT_FALSE(m_layer.m_sent.back().noMoreSegments);
    EXPECT_EQ(Return<uint8_t>(*nine, 1), 7);
    EXPECT_TRUE(Holds(*nine));
}

// A reset in another network becomes two steps to the controller: a network indication, then a
// write to object 0x1F82 in the node the indication names. Both run with a longer timeout, which
// is set on the shared layer and has to be put back however the command ends.
TEST_F(CanOpenDeviceGatewayTest, Lumo2RemoteNmtWritesRequestNmtWithTheLongerTimeout)
{
    Use(EFamily::Lumo2, 1);
    auto reset = Command(0x3000E);
    Set<uint16_t>(*reset, 0, 2);
    Set<uint8_t>(*reset, 1, 0);
    Set<uint8_t>(*reset, 2, 129);
    // One plain success for the indication and one for the write.
    m_layer.m_answers = {SCanOpenAnswer{}, SCanOpenAnswer{}};
    ASSERT_TRUE(Run(*reset)) << std::hex << CodeOf(*reset);
    ASSERT_EQ(m_layer.m_sent.size(), 2u);
    EXPECT_EQ(m_layer.m_sent[0].commandId, C::kNetworkIndication);
    EXPECT_EQ(m_layer.m_sent[0].networkId, 2);
    // Without a "RemoteNodeId" layer parameter the request goes to node 127 of the remote network.
    // The failure cases below add the parameter and expect 9 instead.
    EXPECT_EQ(m_layer.m_sent[0].targetNodeId, 127);
    EXPECT_EQ(m_layer.m_sent[0].cobIdRequest, 0x601u);
    EXPECT_EQ(m_layer.m_sent[1].commandId, C::kInitiateSdoDownload);
    EXPECT_EQ(m_layer.m_sent[1].index, 0x1F82);
    // Node 0, meaning all nodes, is turned into subindex 128, and the specifier 129 into the value
    // 6 in the data.
    EXPECT_EQ(m_layer.m_sent[1].subIndex, 128);
    EXPECT_EQ(m_layer.m_sent[1].data, (CanBytes{6, 0, 0, 0}));
    EXPECT_EQ(m_layer.m_sent[0].timeout, 600u);
    EXPECT_EQ(m_layer.m_sent[1].timeout, 600u);
    // The timeout belongs to the layer and not to the command, so leaving 600 in place would also
    // slow down the failures of every later command.
    EXPECT_EQ(m_layer.m_timeout, CScriptedCanOpenLayer::kTimeout);

    // Restored also when the routing fails; an aborted 0x1F82 write fails the
    // command.
    struct
    {
        std::deque<SCanOpenAnswer> answers;
        uint32_t code;
        // How many steps go out before the failure: 1 when the indication gets no answer, 2 when
        // the device aborts the write.
        size_t sent;
    } failures[] = {
        {{[] {
             SCanOpenAnswer failed;
             failed.ok = false;
             failed.errorCode = ErrorCode::kCanReceiveFrame;
             return failed;
         }()},
         ErrorCode::kCanReceiveFrame,
         1},
        {{SCanOpenAnswer{}, Aborted(0x08000020)}, 0x08000020, 2},
    };
    for (auto& item : failures)
    {
        m_layer.m_sent.clear();
        m_layer.m_answers = item.answers;
        auto again = Command(0x3000E);
        Set<uint16_t>(*again, 0, 2);
        Set<uint8_t>(*again, 1, 3);
        Set<uint8_t>(*again, 2, 130);
        AddLayerNodeId(*again, "RemoteNodeId", 9);
        EXPECT_FALSE(Run(*again));
        EXPECT_EQ(CodeOf(*again), item.code);
        EXPECT_EQ(m_layer.m_sent.size(), item.sent);
        EXPECT_EQ(m_layer.m_sent[0].targetNodeId, 9);
        // Checked after both kinds of failure, since the timeout is raised before the first step
        // and each early exit has to restore it.
        EXPECT_EQ(m_layer.m_timeout, CScriptedCanOpenLayer::kTimeout);
    }

    // A specifier without a 0x1F82 request, and frames for another network, send
    // nothing.
    m_layer.m_sent.clear();
    auto unknown = Command(0x3000E);
    Set<uint16_t>(*unknown, 0, 2);
    // Specifier 3 has no matching request value, so the command is refused before the indication;
    // otherwise the controller would be left with a route and no SDO to follow.
    Set<uint8_t>(*unknown, 2, 3);
    EXPECT_FALSE(Run(*unknown));
    EXPECT_EQ(CodeOf(*unknown), ErrorCode::kFunctionNotSupported);
    auto frame = Command(0x30020);
    Set<uint16_t>(*frame, 0, 1);
    Set<uint16_t>(*frame, 1, 0x123);
    Set<uint16_t>(*frame, 2, 1);
    SetBytes(*frame, 3, {1});
    EXPECT_FALSE(Run(*frame));
    EXPECT_EQ(CodeOf(*frame), ErrorCode::kFunctionNotSupported);
    EXPECT_TRUE(m_layer.m_sent.empty());

    // Without any node id of the controller the remote request cannot be
    // addressed; a local one still runs.
    Use(EFamily::Lumo2, std::nullopt);
    auto remote = Command(0x3000E);
    // A network other than the default requires the controller's SDO address, and with no "NodeId"
    // setting there is none to build it from.
    Set<uint16_t>(*remote, 0, 2);
    Set<uint8_t>(*remote, 2, 1);
    EXPECT_FALSE(Run(*remote));
    EXPECT_EQ(CodeOf(*remote), ErrorCode::kBadAddressParameters);
    EXPECT_TRUE(m_layer.m_sent.empty());
    auto local = Command(0x3000E);
    // The network input stays at its default, so this is a plain NMT message to node 6 that does
    // not involve the controller's node id.
    Set<uint8_t>(*local, 1, 6);
    Set<uint8_t>(*local, 2, 1);
    ASSERT_TRUE(Run(*local));
    EXPECT_EQ(m_layer.m_sent.back().nodeId, 6);
}

// Lumo's segment commands carry neither node, object nor toggle, so all three must survive in the
// gateway from one command to the next. The test follows a read, a segmented read and a segmented
// write on node 4, with no "NodeId" setting to fall back on.
TEST_F(CanOpenDeviceGatewayTest, LumoKeepsNodeObjectAndToggleOfTheTransfer)
{
    Use(EFamily::Lumo, std::nullopt);
    auto read = Command(0x10010);
    Set<uint8_t>(*read, 0, 3);
    Set<uint16_t>(*read, 1, 0x1018);
    Set<uint8_t>(*read, 2, 1);
    Set<uint8_t>(*read, 3, 4);
    m_layer.m_answers = {Expedited({1, 0, 0, 0}, 2, true)};
    ASSERT_TRUE(Run(*read));
    EXPECT_EQ(m_layer.m_sent.back().cobIdRequest, 0x604u);
    EXPECT_EQ(m_layer.m_sent.back().cobIdAnswer, 0x584u);
    EXPECT_EQ(m_layer.m_sent.back().index, 0x1018);
    // The answer marks two bytes as unused, yet all four are returned, which differs from the two
    // bytes Kora gives for such an answer.
    EXPECT_EQ(ReturnBytes(*read, 1).size(), 4u);

    auto initiateRead = Command(0x10012);
    Set<uint16_t>(*initiateRead, 1, 0x1008);
    Set<uint8_t>(*initiateRead, 3, 4);
    // 17 bytes take three segments of 7, 7 and 3; the loop reads the first two.
    m_layer.m_answers = {Segmented(17)};
    ASSERT_TRUE(Run(*initiateRead));
    EXPECT_EQ(Return<uint32_t>(*initiateRead, 1), 17u);
    // The commands in the loop are identical, so the alternation seen in the sent steps is the
    // gateway's own count.
    for (const bool toggle : {false, true})
    {
        auto segment = Command(0x10014);
        ASSERT_TRUE(Run(*segment));
        EXPECT_EQ(m_layer.m_sent.back().toggle, toggle);
        EXPECT_EQ(m_layer.m_sent.back().cobIdRequest, 0x604u);
        // The count alone: bit 0x80, which marks the last segment for Lumo, is clear.
        EXPECT_EQ(Return<uint8_t>(*segment, 1), 7);
    }
    SCanOpenAnswer last;
    last.nonValidNbOfBytes = 4;
    last.noMoreSegments = true;
    last.data = {1, 2, 3};
    m_layer.m_answers = {last};
    auto third = Command(0x10014);
    ASSERT_TRUE(Run(*third));
    // The last-segment bit and the count, 0x80 + 3. After this the transfer is closed and the lock
    // released.
    EXPECT_EQ(Return<uint8_t>(*third, 1), 0x83);
    EXPECT_EQ(ReturnBytes(*third, 2), (CanBytes{1, 2, 3}));
    EXPECT_FALSE(Holds(*third));

    // A new transfer starts again at toggle 0.
    auto initiateWrite = Command(0x10013);
    Set<uint16_t>(*initiateWrite, 1, 0x2000);
    Set<uint8_t>(*initiateWrite, 3, 4);
    Set<uint32_t>(*initiateWrite, 4, 10);
    ASSERT_TRUE(Run(*initiateWrite));

    // A count of 9 cannot go in one segment and the answer could not say so:
    // refused, nothing sent, the transfer still open.
    const size_t sent = m_layer.m_sent.size();
    auto nine = Command(0x10015);
    // 0x80 + 9: marked last, with a count above the seven bytes a segment can hold.
    Set<uint8_t>(*nine, 1, 0x89);
    SetBytes(*nine, 2, CanBytes(9, 0x44));
    EXPECT_FALSE(Run(*nine));
    EXPECT_EQ(CodeOf(*nine), ErrorCode::kBadParameter);
    EXPECT_EQ(m_layer.m_sent.size(), sent);
    EXPECT_TRUE(Holds(*nine));

    auto seven = Command(0x10015);
    Set<uint8_t>(*seven, 1, 0x07);
    SetBytes(*seven, 2, CanBytes(7, 0x44));
    ASSERT_TRUE(Run(*seven));
    // Still toggle 0, for two reasons: the new initiate restarted the count, and the refused
    // segment before this one did not advance it.
    EXPECT_FALSE(m_layer.m_sent.back().toggle);
    EXPECT_EQ(m_layer.m_sent.back().data, CanBytes(7, 0x44));
    EXPECT_FALSE(m_layer.m_sent.back().noMoreSegments);
    EXPECT_TRUE(Holds(*seven));
    auto three = Command(0x10015);
    // Last bit plus a count of 3, which completes the announced 10 bytes after the 7 already sent.
    Set<uint8_t>(*three, 1, 0x83);
    SetBytes(*three, 2, {1, 2, 3});
    ASSERT_TRUE(Run(*three));
    EXPECT_TRUE(m_layer.m_sent.back().toggle);
    EXPECT_EQ(m_layer.m_sent.back().nonValidNbOfBytes, 4);
    EXPECT_TRUE(m_layer.m_sent.back().noMoreSegments);
    EXPECT_FALSE(Holds(*three));

    // LSS and the device-control commands are not carried.
    for (const uint32_t id : {0x10030u, 0x10040u})
    {
        auto other = Command(id);
        EXPECT_FALSE(Run(*other));
        EXPECT_EQ(CodeOf(*other), ErrorCode::kFunctionNotSupported);
    }
}

// Node ids: 1 to 127 only, the "NodeId" setting (which the device gives its
// declared default) when no layer parameter carries one, nothing sent
// otherwise.
TEST_F(CanOpenDeviceGatewayTest, NodeIdsOutsideOneTo127AreRefusedBeforeSending)
{
    // Up to three sources of a node id for each row; an absent one is left out or stays as Use and
    // Object set it. Code 0 means that the read must succeed on the given COB-ID.
    const struct
    {
        EFamily family;
        std::optional<uint8_t> setting;
        // A layer value replaces the setting and is not skipped when it is invalid: setting 1 with
        // layer value 0 is refused instead of falling back to 1. A setting that does not exist
        // gives kBadParameter, and one out of range kBadAddressParameters.
        std::optional<uint8_t> layerValue;
        std::optional<uint8_t> input;
        uint32_t code;
        uint32_t cobId;
    } cases[] = {
        {EFamily::Kora4, std::nullopt, std::nullopt, std::nullopt, ErrorCode::kBadParameter, 0},
        {EFamily::Kora4, 1, std::nullopt, std::nullopt, 0, 0x601},
        {EFamily::Kora4, 1, 0, std::nullopt, ErrorCode::kBadAddressParameters, 0},
        {EFamily::Torv, 1, 128, std::nullopt, ErrorCode::kBadAddressParameters, 0},
        {EFamily::Brel, 255, std::nullopt, std::nullopt, ErrorCode::kBadAddressParameters, 0},
        {EFamily::Brel, 1, 127, std::nullopt, 0, 0x67F},
        {EFamily::Lumo2, 255, std::nullopt, std::nullopt, ErrorCode::kBadAddressParameters, 0},
        {EFamily::Lumo2, std::nullopt, std::nullopt, std::nullopt, ErrorCode::kBadParameter, 0},
        {EFamily::Kora, std::nullopt, std::nullopt, 0, ErrorCode::kBadAddressParameters, 0},
        {EFamily::Kora2, std::nullopt, std::nullopt, 200, ErrorCode::kBadAddressParameters, 0},
        {EFamily::Lumo, std::nullopt, std::nullopt, 128, ErrorCode::kBadAddressParameters, 0},
    };
    for (const auto& item : cases)
    {
        // The item is a reference into the array, so the pointer difference is the number of the
        // row, which tells apart rows of the same family.
        SCOPED_TRACE(::testing::Message() << Of(item.family).name << " case " << (&item - cases));
        Use(item.family, item.setting);
        auto read = Object(EObject::Read);
        if (item.layerValue)
        {
            AddLayerNodeId(*read, "NodeId", *item.layerValue);
        }
        if (item.input)
        {
            // Replaces the node 5 that Object has already set, at input 3 for Lumo and input 2 for
            // the Kora families.
            Set<uint8_t>(*read, item.family == EFamily::Lumo ? 3 : 2, *item.input);
        }
        // Queued for the refused rows too, so that a step sent by mistake would succeed and be
        // noticed. Unused answers are replaced in the next round.
        m_layer.m_answers = {Expedited({1, 2, 3, 4})};
        EXPECT_EQ(Run(*read), item.code == 0);
        EXPECT_EQ(CodeOf(*read), item.code);
        EXPECT_FALSE(Holds(*read));
        if (item.code == 0)
        {
            ASSERT_EQ(m_layer.m_sent.size(), 1u);
            // The request goes to 0x600 plus the node, so the highest valid node, 127, gives
            // 0x67F.
            EXPECT_EQ(m_layer.m_sent[0].cobIdRequest, item.cobId);
        }
        else
        {
            EXPECT_NE(ProducerOf(*read), "none");
            EXPECT_TRUE(m_layer.m_sent.empty());
        }
        m_layer.m_sent.clear();
    }
}

// A plain write has to fit in one expedited download. Data of up to four bytes is padded with
// zeros and its true size indicated; longer data is refused instead of being cut, since a partly
// written object would look like success.
TEST_F(CanOpenDeviceGatewayTest, WriteObjectSendsFourBytesWithTheirSizeAndRefusesMore)
{
    const struct
    {
        EFamily family;
        CanBytes data;
        // The length input of Kora and the second numbering. A 0 leaves it to the data: Kora4 with
        // three bytes and length 0 still writes three. The Lumo families are not given a length
        // here.
        uint32_t length;
        bool ok;
        CanBytes field;
        // Four minus the number of data bytes, so one byte for Lumo2 gives 3 and a full field
        // gives 0.
        uint8_t unused;
    } cases[] = {
        {EFamily::Kora, {0xAA, 0xBB}, 2, true, {0xAA, 0xBB, 0, 0}, 2},
        {EFamily::Kora, {1, 2, 3, 4, 5, 6}, 6, false, {}, 0},
        {EFamily::Kora4, {0xAA, 0xBB, 0xCC}, 0, true, {0xAA, 0xBB, 0xCC, 0}, 1},
        {EFamily::Torv, {1, 2, 3, 4}, 4, true, {1, 2, 3, 4}, 0},
        {EFamily::Vinto, {1, 2, 3, 4, 5}, 5, false, {}, 0},
        {EFamily::Lumo, {1, 2, 3, 4, 5}, 0, false, {}, 0},
        {EFamily::Lumo2, {9}, 0, true, {9, 0, 0, 0}, 3},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(::testing::Message() << Of(item.family).name << " " << item.data.size());
        Use(item.family);
        m_layer.m_sent.clear();
        auto write = Object(EObject::Write);
        switch (item.family)
        {
        case EFamily::Kora:
            SetBytes(*write, 3, item.data);
            Set<uint32_t>(*write, 4, item.length);
            break;
        case EFamily::Lumo:
        case EFamily::Lumo2:
            SetBytes(*write, 4, item.data);
            break;
        default:
            SetBytes(*write, 2, item.data);
            Set<uint32_t>(*write, 3, item.length);
        }
        EXPECT_EQ(Run(*write), item.ok);
        // Neither a finished write nor a refused one keeps the lock.
        EXPECT_FALSE(Holds(*write));
        if (!item.ok)
        {
            EXPECT_EQ(CodeOf(*write), ErrorCode::kBadParameter);
            EXPECT_TRUE(m_layer.m_sent.empty());
            continue;
        }
        ASSERT_EQ(m_layer.m_sent.size(), 1u);
        EXPECT_TRUE(m_layer.m_sent[0].expedited);
        EXPECT_TRUE(m_layer.m_sent[0].sizeIndicated);
        EXPECT_EQ(m_layer.m_sent[0].nonValidNbOfBytes, item.unused);
        EXPECT_EQ(m_layer.m_sent[0].data, item.field);
    }
}

// Frame and LSS commands bypass the SDO steps; what is checked is how lengths are fitted to a
// frame and how the layer's errors reach the caller.
TEST_F(CanOpenDeviceGatewayTest, FrameCommandsPassTheStacksResult)
{
    Use(EFamily::Kora2);
    auto send = Command(0x20020);
    Set<uint16_t>(*send, 0, 0x181);
    // A CAN frame holds eight data bytes, so a length of 12 is cut to 8 and the command still
    // succeeds.
    Set<uint16_t>(*send, 1, 12);
    SetBytes(*send, 2, CanBytes(12, 0x5A));
    ASSERT_TRUE(Run(*send));
    EXPECT_EQ(m_layer.m_sent.back().cobIdRequest, 0x181u);
    EXPECT_EQ(m_layer.m_sent.back().data, CanBytes(8, 0x5A));

    SCanOpenAnswer timedOut;
    timedOut.ok = false;
    timedOut.errorCode = ErrorCode::kCanReceiveFrame;
    m_layer.m_answers = {timedOut};
    auto request = Command(0x20021);
    Set<uint16_t>(*request, 0, 0x281);
    Set<uint16_t>(*request, 1, 2);
    EXPECT_FALSE(Run(*request));
    EXPECT_EQ(CodeOf(*request), ErrorCode::kCanReceiveFrame);
    // The layer's code also appears as the command's first return value, not only in its error.
    EXPECT_EQ(Return<uint32_t>(*request, 0), ErrorCode::kCanReceiveFrame);

    m_layer.m_answers = {Expedited({1, 2, 3})};
    auto lss = Command(0x20031);
    ASSERT_TRUE(Run(*lss));
    // The return is a fixed field of eight bytes, so the three bytes received are filled up with
    // zeros.
    EXPECT_EQ(ReturnBytes(*lss, 1), (CanBytes{1, 2, 3, 0, 0, 0, 0, 0}));

    auto tooLong = Command(0x20030);
    // Nine bytes are refused here with nothing sent, whereas the frame command above shortens its
    // data.
    SetBytes(*tooLong, 0, CanBytes(9, 1));
    const size_t sent = m_layer.m_sent.size();
    EXPECT_FALSE(Run(*tooLong));
    EXPECT_EQ(CodeOf(*tooLong), ErrorCode::kBadParameter);
    EXPECT_EQ(m_layer.m_sent.size(), sent);
}

TEST_F(CanOpenDeviceGatewayTest, LayerParameterStackGoesDownWithTheOwner)
{
    Use(EFamily::Kora4);
    // An owner other than the fixture's default of 1, so that the check cannot pass on a default
    // value.
    auto read = Object(EObject::Read, 4711);
    auto set = std::make_unique<CLayerParameterSet>();
    set->SetLayer(Layer::Protocol);
    read->GetLayerParameterStack()->AddLayerParameterSet(std::move(set));
    AddLayerNodeId(*read, "NodeId", 5);
    ASSERT_TRUE(Run(*read));
    // The layer has to see the same owner as the gateway, since the stack keeps locks of its own
    // for a transfer and would otherwise treat the steps as another client's.
    EXPECT_EQ(m_layer.m_sent.back().lockOwner, 4711u);
}
