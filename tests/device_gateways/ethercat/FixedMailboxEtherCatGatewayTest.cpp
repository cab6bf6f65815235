// The Kora3 and Soriv EtherCAT gateways on a scripted protocol stack manager: the SDO bytes each
// object command writes and the answer it waits for, the parts of a segmented transfer and the
// locks they keep, complete access, refused downloads, the counters of each gateway class.
#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "device/Command_DCS_Kora3.h"
#include "device/Command_DCS_Soriv.h"
#include "device_gateways/ethercat/GatewayKora3ToEtherCAT.h"
#include "device_gateways/ethercat/GatewaySorivToEtherCAT.h"
#include "protocol/ProtocolStackManager.h"
#include "tests/device_gateways/ethercat/FreshStationAddress.h"
#include "tests/device_gateways/ethercat/EtherCatObjectReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

namespace
{
using EtherCat = CCommand_PS_EtherCAT;
using Bytes = std::vector<uint8_t>;

// What a response command brings back instead of the expected answer.
struct SAnswer
{
    // Bytes after the mailbox header: 10 covers the 2-byte CoE header and the 8-byte SDO part, and
    // data of a normal answer comes on top, so five data bytes make 15.
    uint16_t length = 10;
    uint8_t command = 0;
    uint16_t index = 0;
    uint8_t subIndex = 0;
    uint32_t value = 0;
    // Reaches the command only for normal and segment upload responses; other responses leave it
    // out.
    Bytes data;
};

// Every command comes back as it went, so that an answer is by default the one expected; a
// response takes the front answer of the script instead, or the standing answer when there is
// one. A read of an FoE acknowledgement gets the ACK of the last FoE request or packet written.
// Each response moves the manual clock on by 100 ms.
class CScriptedEtherCatLayer : public CProtocolStackManager
{
public:
    struct SSent
    {
        uint32_t id;
        std::vector<Bytes> inputs;

        // Copies no more bytes than the input holds and leaves the rest zero, so a short or empty
        // input reads as a smaller number instead of running past its end. The index itself is not
        // checked.
        template <class T>
        T Get(int index) const
        {
            T value{};
            std::memcpy(&value, inputs[index].data(), std::min(sizeof(value), inputs[index].size()));
            return value;
        }
    };

    explicit CScriptedEtherCatLayer(CDvxManualClock& clock) : CProtocolStackManager(0x5EC3), m_clock(clock) {}

    // Plays both stack and slave in one call: it echoes the parameters, records them, and then
    // overwrites the echo of a response with a scripted answer if there is one.
    bool ExecuteCommand(CCommandRoot* command, uint32_t, uintptr_t) override
    {
        SSent sent{command->GetCommandId(), {}};
        for (int i = 0; i < command->GetParameterCount(); ++i)
        {
            Bytes value(command->GetParameterLength(i));
            command->GetParameterData(i, value.data(), static_cast<uint32_t>(value.size()));
            // Only the first parameters have a return side. Echoing them gives a response command
            // exactly the values the gateway wrote into it as its expectation.
            if (i < command->GetReturnParameterCount())
            {
                command->SetReturnParameterData(i, value.data(), static_cast<uint32_t>(value.size()));
            }
            sent.inputs.push_back(value);
        }
        // Recorded before any scripted answer is put in, so for a response command the inputs show
        // what the gateway expected, not what came back.
        m_sent.push_back(sent);
        const uint32_t id = sent.id;
        // These six are the polls of the SDO exchange. Moving the clock on for them lets a gateway
        // that sees no matching answer run into its time-out without real waiting.
        const bool response = id == EtherCat::kSdoUploadExpeditedResponse ||
                              id == EtherCat::kSdoDownloadExpeditedResponse ||
                              id == EtherCat::kSdoUploadNormalResponse || id == EtherCat::kSdoDownloadNormalResponse ||
                              id == EtherCat::kSdoUploadSegmentResponse || id == EtherCat::kSdoDownloadSegmentResponse;
        // A write request is acknowledged as packet 0 and a data packet under its own number,
        // input 11. Input 0 must be 5, a write, for a data packet to count.
        if (id == EtherCat::kFoeWriteRequest || (id == EtherCat::kFoeDataRequest && sent.Get<uint8_t>(0) == 5))
        {
            m_foeNumber = id == EtherCat::kFoeWriteRequest ? 0 : sent.Get<uint32_t>(11);
        }
        if (id == EtherCat::kFoeAckRequest && sent.Get<uint8_t>(0) == 4)
        {
            // The slave acknowledges the last request or packet written.
            m_clock.Advance(100);
            // Six bytes: the 2-byte operation code and the 4-byte packet number that follow in
            // parameters 10 and 11.
            Put<uint16_t>(*command, 6, 6);
            Put<uint8_t>(*command, 9, 0x14);
            Put<uint16_t>(*command, 10, 4);
            Put<uint32_t>(*command, 11, m_foeNumber);
        }
        if (response)
        {
            m_clock.Advance(100);
            // With both the script and the standing answer empty, the echo stays in place and the
            // response matches what was expected.
            if (!m_answers.empty() || m_standing)
            {
                Answer(*command, m_answers.empty() ? *m_standing : m_answers.front());
                // Removed only after Answer has used it, because the front is passed by reference.
                // The standing answer is never used up.
                if (!m_answers.empty())
                {
                    m_answers.pop_front();
                }
            }
        }
        CErrorInfo none;
        // Success is reported whatever the answer holds, so a command that fails in these tests
        // was not failed by this layer.
        command->SetResult(1, &none);
        return true;
    }

    // The same settings for any protocol identifier; either output pointer may be null.
    bool GetProtocolStackSettings(uint32_t, uint32_t* baudrate, uint32_t* timeout, CErrorInfo*) override
    {
        if (baudrate != nullptr)
        {
            *baudrate = 100000000;
        }
        if (timeout != nullptr)
        {
            *timeout = 500;
        }
        return true;
    }

    // Returns copies in the order of sending. Responses are recorded once per poll, so one command
    // can leave several entries with the same identifier.
    std::vector<SSent> SentOf(uint32_t id) const
    {
        std::vector<SSent> found;
        for (const SSent& sent : m_sent)
        {
            if (sent.id == id)
            {
                found.push_back(sent);
            }
        }
        return found;
    }

    // Used up one per SDO response of any kind, so the entries must stand in the order in which
    // the gateway polls.
    std::deque<SAnswer> m_answers;
    // Serves every SDO response once m_answers is empty. A mismatching one therefore stays wrong
    // until the gateway times out.
    std::unique_ptr<SAnswer> m_standing;
    std::vector<SSent> m_sent;

private:
    // T fixes how many bytes are written. The callers name it because a bare literal would go out
    // as a 4-byte int, whatever the width of the field.
    template <class T>
    static void Put(CCommandRoot& command, int index, T value)
    {
        command.SetReturnParameterData(index, &value, sizeof(value));
    }

    static void Answer(CCommandRoot& command, const SAnswer& answer)
    {
        Put<uint16_t>(command, 6, answer.length);
        Put<uint8_t>(command, 11, answer.command);
        const bool segment = command.GetCommandId() == EtherCat::kSdoUploadSegmentResponse;
        // A segment answer has no index or sub-index: its data stands in parameter 12, where the
        // other answers hold the index. Without the early return the index would be written over
        // the data.
        if (segment)
        {
            command.SetReturnParameterData(12, answer.data.data(), static_cast<uint32_t>(answer.data.size()));
            return;
        }
        Put<uint16_t>(command, 12, answer.index);
        Put<uint8_t>(command, 13, answer.subIndex);
        // Holds the data itself in an expedited answer, lowest byte first, and the size of the
        // complete object in a normal one.
        Put<uint32_t>(command, 14, answer.value);
        if (command.GetCommandId() == EtherCat::kSdoUploadNormalResponse)
        {
            command.SetReturnParameterData(15, answer.data.data(), static_cast<uint32_t>(answer.data.size()));
        }
    }

    // Shared with the fixture and the gateways through CDvxClock, so it must outlive the layer.
    CDvxManualClock& m_clock;
    uint32_t m_foeNumber = 0;
};

// The two families under test: their gateway and their commands.
struct SFamily
{
    const char* name;
    uint32_t base;
    // Plain function pointers, so that one test body can build the gateway and commands of either
    // family.
    std::unique_ptr<CGateway> (*makeGateway)();
    std::unique_ptr<CCommandRoot> (*makeCommand)(uint32_t id);
};

const SFamily kKora3 = {"Kora3", 0x50000, MakeEtherCatGateway<CGatewayKora3ToEtherCAT>,
                        MakeEtherCatCommand<CCommand_DCS_Kora3>};
const SFamily kSoriv = {"Soriv", 0x60000, MakeEtherCatGateway<CGatewaySorivToEtherCAT>,
                        MakeEtherCatCommand<CCommand_DCS_Soriv>};
const SFamily* const kFamilies[] = {&kKora3, &kSoriv};

// Gives 1, 14, 27 and so on, modulo 256. As 13 is odd, the values repeat only after 256 bytes, so
// a part cut at the wrong place, such as 1008 taken for 0, shows up in a comparison.
Bytes Pattern(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<uint8_t>(i * 13 + 1);
    }
    return bytes;
}

class FixedMailboxEtherCatGateway : public ::testing::Test
{
protected:
    void SetUp() override { CDvxClock::Replace(&m_clock); }
    // The clock belongs to the fixture and dies with it, so it must be taken out of CDvxClock
    // after each test.
    void TearDown() override { CDvxClock::Replace(nullptr); }

    // Must come before Command, Run or Holds, as the family and gateway are null until then. The
    // new gateway starts without the locks of the previous one; the clock runs on.
    void Use(const SFamily& family)
    {
        m_family = &family;
        m_gateway = family.makeGateway();
        m_layer.m_sent.clear();
        m_layer.m_answers.clear();
        m_layer.m_standing.reset();
    }

    std::unique_ptr<CCommandRoot> Command(uint32_t offset) { return m_family->makeCommand(m_family->base + offset); }

    // The type of value decides the byte count handed to the command, hence the explicit uint32_t
    // at the call sites. A failed ASSERT leaves only this helper, and the test itself goes on.
    template <class T>
    static void Set(CCommandRoot& command, int index, T value)
    {
        ASSERT_TRUE(command.SetParameterData(index, &value, sizeof(value))) << "input " << index;
    }

    static void SetBytes(CCommandRoot& command, int index, const Bytes& bytes)
    {
        ASSERT_TRUE(command.SetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size())));
    }

    // Starts from zero, so a return parameter that delivers nothing reads as 0.
    template <class T>
    static T Returned(const CCommandRoot& command, int index)
    {
        T value{};
        command.GetReturnParameterData(index, &value, sizeof(value));
        return value;
    }

    static Bytes ReturnedBytes(const CCommandRoot& command, int index)
    {
        Bytes bytes(command.GetReturnParameterLength(index));
        command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
        return bytes;
    }

    static uint32_t CodeOf(const CCommandRoot& command)
    {
        uint32_t code = 0;
        command.GetErrorCode(&code);
        return code;
    }

    // The gateway is attached only for the execution, so a command kept by a test never points to
    // a gateway that Use has replaced. Locks live on in m_gateway between runs, which is what the
    // segmented tests rely on.
    bool Run(CCommandRoot& command)
    {
        command.SetGateway(m_gateway.get());
        command.Execute(&m_layer, 1, 0);
        command.SetGateway(nullptr);
        return command.GetStatus() == CommandStatus::Successful;
    }

    // Asks with a new read command that takes no part in the running transfer. The probe is not
    // executed, so it adds nothing to m_sent.
    bool Holds()
    {
        auto probe = Command(0x10);
        return m_gateway->CheckLock(probe.get());
    }

    // Inputs 0 and 1 are the same for offsets 0x10 to 0x13; the later inputs differ and are set by
    // the tests.
    std::unique_ptr<CCommandRoot> Object(uint32_t offset, uint16_t index, uint8_t subIndex)
    {
        auto command = Command(offset);
        Set(*command, 0, index);
        Set(*command, 1, subIndex);
        return command;
    }

    // The toggle, 0 or 1, ends up as bit 0x10 of the command byte. The caller alternates it from
    // segment to segment.
    std::unique_ptr<CCommandRoot> Segment(uint32_t offset, uint32_t toggle)
    {
        auto command = Command(offset);
        Set(*command, 0, toggle);
        return command;
    }

    CScriptedEtherCatLayer::SSent LastOf(uint32_t id) const
    {
        const auto sent = m_layer.SentOf(id);
        return sent.empty() ? CScriptedEtherCatLayer::SSent{0, std::vector<Bytes>(20)} : sent.back();
    }

    CDvxManualClock m_clock{1000};
    // Keeps a reference to m_clock, which therefore has to be declared first.
    CScriptedEtherCatLayer m_layer{m_clock};
    const SFamily* m_family = nullptr;
    std::unique_ptr<CGateway> m_gateway;
};
}

TEST_F(FixedMailboxEtherCatGateway, ExpeditedTransfersWriteAndExpectTheirCommandBytes)
{
    for (const SFamily* family : kFamilies)
    {
        SCOPED_TRACE(family->name);
        Use(*family);
        // A 2-byte read takes the bytes the answer announces, up to the two asked for.
        auto read = Object(0x10, 0x2200, 2);
        Set(*read, 2, uint32_t{2});
        // Bits 2 and 3 count the unused bytes of the four when bit 0 is set. 0x4B leaves 4 - 2 =
        // 2, 0x43 leaves four, cut to the two asked for, and 0x4F leaves one. 0x42 announces no
        // size, so the two asked for are taken.
        const struct
        {
            uint8_t command;
            Bytes taken;
        } answers[] = {{0x4B, {0x44, 0x33}}, {0x43, {0x44, 0x33}}, {0x42, {0x44, 0x33}}, {0x4F, {0x44}}};
        for (const auto& answer : answers)
        {
            // The value travels lowest byte first, so 0x11223344 starts with 0x44, 0x33. The
            // designation as standing answer makes it serve each poll.
            m_layer.m_standing = std::make_unique<SAnswer>(SAnswer{10, answer.command, 0x2200, 2, 0x11223344, {}});
            ASSERT_TRUE(Run(*read)) << std::hex << int{answer.command};
            EXPECT_EQ(LastOf(EtherCat::kSdoUploadExpeditedRequest).Get<uint8_t>(11), 0x40);
            EXPECT_EQ(ReturnedBytes(*read, 1), answer.taken) << std::hex << int{answer.command};
        }
        // An answer of another service or object is none: the time-out's code.
        for (const SAnswer& other : {SAnswer{10, 0x41, 0x2200, 2, 4, {}}, SAnswer{10, 0x4B, 0x2200, 3, 0x1122, {}}})
        {
            // The first case is a normal answer, which gives a size where the read waits for data;
            // the second names sub-index 3 instead of 2. Neither ends the polling.
            m_layer.m_standing = std::make_unique<SAnswer>(other);
            ASSERT_FALSE(Run(*read));
            EXPECT_EQ(CodeOf(*read), ErrorCode::kTimeout);
            EXPECT_TRUE(ReturnedBytes(*read, 1).empty());
        }
        // Back to the echo, so that the download below gets the answer it expects.
        m_layer.m_standing.reset();

        // Three bytes go as 0x27, the bytes and one zero byte.
        auto write = Object(0x11, 0x2200, 3);
        SetBytes(*write, 2, {0x01, 0x02, 0x03});
        Set(*write, 3, uint32_t{3});
        ASSERT_TRUE(Run(*write)) << std::hex << CodeOf(*write);
        const auto sent = LastOf(EtherCat::kSdoDownloadExpeditedRequest);
        // 0x23 with the one unused byte in bits 2 and 3: 0x23 + (1 << 2) = 0x27.
        EXPECT_EQ(sent.Get<uint8_t>(11), 0x27);
        EXPECT_EQ(sent.Get<uint32_t>(14), 0x00030201u);
        EXPECT_EQ(LastOf(EtherCat::kSdoDownloadExpeditedResponse).Get<uint8_t>(11), 0x60);
        EXPECT_FALSE(Holds());
    }
}

TEST_F(FixedMailboxEtherCatGateway, DownloadsWithoutTheBytesTheyAnnounceAreRefused)
{
    Use(kKora3);
    // The announced size decides in both cases: 0 is refused although two bytes are there, and 3
    // because only two are.
    const struct
    {
        const char* what;
        uint32_t dataSize;
        Bytes data;
    } cases[] = {{"no bytes", 0, {1, 2}}, {"fewer bytes than announced", 3, {1, 2}}};
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.what);
        auto write = Object(0x11, 0x2200, 3);
        SetBytes(*write, 2, item.data);
        Set(*write, 3, item.dataSize);
        EXPECT_FALSE(Run(*write));
        EXPECT_EQ(CodeOf(*write), ErrorCode::kBadParameter);
    }
    // A segment of 20 bytes given 5.
    auto initiate = Object(0x13, 0x2201, 0);
    // The initiate may announce 25 bytes and bring only 5, since the rest can follow in segments.
    // It succeeds and reports the 5 it carried.
    Set(*initiate, 2, uint32_t{25});
    SetBytes(*initiate, 4, Pattern(5));
    ASSERT_TRUE(Run(*initiate));
    EXPECT_EQ(Returned<uint32_t>(*initiate, 2), 5u);
    auto segment = Segment(0x15, 0);
    // Unlike the initiate, a segment must bring all the bytes it announces.
    Set(*segment, 2, uint32_t{20});
    SetBytes(*segment, 3, Pattern(5));
    EXPECT_FALSE(Run(*segment));
    EXPECT_EQ(CodeOf(*segment), ErrorCode::kBadParameter);
    // Both refusals come before anything is written, so the slave never sees a request for them.
    EXPECT_TRUE(m_layer.SentOf(EtherCat::kSdoDownloadExpeditedRequest).empty());
    EXPECT_TRUE(m_layer.SentOf(EtherCat::kSdoDownloadSegmentRequest).empty());
}

TEST_F(FixedMailboxEtherCatGateway, SegmentedWritesSendWhatTheMailboxHoldsAndKeepTheLocksUntilTheEnd)
{
    for (const SFamily* family : kFamilies)
    {
        SCOPED_TRACE(family->name);
        Use(*family);
        // 100 bytes fit into the initiate: all go and nothing stays locked.
        const Bytes small = Pattern(100);
        auto initiate = Object(0x13, 0x2201, 0);
        Set(*initiate, 2, uint32_t{100});
        Set(*initiate, 3, uint32_t{7});
        SetBytes(*initiate, 4, small);
        ASSERT_TRUE(Run(*initiate));
        auto sent = LastOf(EtherCat::kSdoDownloadNormalRequest);
        EXPECT_EQ(sent.Get<uint8_t>(11), 0x21);
        EXPECT_EQ(sent.Get<uint32_t>(14), 100u);
        // 100 data bytes after the 2-byte CoE header and the 8-byte SDO part.
        EXPECT_EQ(sent.Get<uint16_t>(6), 110);
        EXPECT_EQ(sent.inputs[15], small);
        EXPECT_EQ(Returned<uint32_t>(*initiate, 2), 100u);
        EXPECT_FALSE(Holds());

        // 3000 bytes: the initiate carries 0x400 - 16, the next segment 0x400 - 9 although it
        // is announced as the last, and the locks stay held until a segment carries the rest.
        const Bytes object = Pattern(3000);
        Set(*initiate, 2, uint32_t{3000});
        SetBytes(*initiate, 4, object);
        ASSERT_TRUE(Run(*initiate));
        sent = LastOf(EtherCat::kSdoDownloadNormalRequest);
        // The 0x400-byte mailbox less its 6-byte header is 1018; another 10 bytes for the CoE and
        // SDO parts leave 1008 for data.
        EXPECT_EQ(sent.Get<uint16_t>(6), 1018);
        EXPECT_EQ(sent.inputs[15], Bytes(object.begin(), object.begin() + 1008));
        EXPECT_EQ(Returned<uint32_t>(*initiate, 1), 1008u);
        EXPECT_EQ(Returned<uint32_t>(*initiate, 2), 1008u);
        EXPECT_TRUE(Holds());

        auto segment = Segment(0x15, 0);
        Set(*segment, 1, uint32_t{0});
        // What the initiate left over: 3000 - 1008 = 1992.
        Set(*segment, 2, uint32_t{1992});
        SetBytes(*segment, 3, Bytes(object.begin() + 1008, object.end()));
        ASSERT_TRUE(Run(*segment));
        sent = LastOf(EtherCat::kSdoDownloadSegmentRequest);
        // The last bit stays clear although input 1 is 0, because 1992 bytes exceed the 1015 that
        // fit: 1018 less the CoE header and one command byte. The data thus ends at 1008 + 1015 =
        // 2023.
        EXPECT_EQ(sent.Get<uint8_t>(11), 0x00);
        EXPECT_EQ(sent.Get<uint16_t>(6), 1018);
        EXPECT_EQ(sent.inputs[12], Bytes(object.begin() + 1008, object.begin() + 2023));
        EXPECT_EQ(Returned<uint32_t>(*segment, 1), 1015u);
        EXPECT_EQ(Returned<uint32_t>(*segment, 2), 1015u);
        EXPECT_EQ(LastOf(EtherCat::kSdoDownloadSegmentResponse).Get<uint8_t>(11), 0x20);
        EXPECT_TRUE(Holds());

        // Three bytes: n = 4 in a 10-byte mailbox, the last bit, the toggle; the locks go.
        auto last = Segment(0x15, 1);
        Set(*last, 1, uint32_t{0});
        Set(*last, 2, uint32_t{3});
        SetBytes(*last, 3, {7, 8, 9});
        ASSERT_TRUE(Run(*last));
        sent = LastOf(EtherCat::kSdoDownloadSegmentRequest);
        // Toggle 0x10, four unused bytes of seven as 4 << 1 = 0x08, and the last bit 0x01 add up
        // to 0x19.
        EXPECT_EQ(sent.Get<uint8_t>(11), 0x19);
        EXPECT_EQ(sent.Get<uint16_t>(6), 10);
        // A short segment is filled up with zeros to seven data bytes, which with the command byte
        // and the CoE header gives the length of 10.
        EXPECT_EQ(Bytes(sent.inputs[12].begin(), sent.inputs[12].begin() + 7), (Bytes{7, 8, 9, 0, 0, 0, 0}));
        EXPECT_EQ(LastOf(EtherCat::kSdoDownloadSegmentResponse).Get<uint8_t>(11), 0x30);
        // Only 1008 + 1015 + 3 = 2026 of the 3000 bytes have gone by now: the locks follow the
        // last bit, not a count against the announced size.
        EXPECT_FALSE(Holds());
        // A segment without an initiate is not carried out.
        EXPECT_FALSE(Run(*last));
        EXPECT_EQ(CodeOf(*last), ErrorCode::kFunctionNotSupported);
    }
}

TEST_F(FixedMailboxEtherCatGateway, SegmentedReadsTakeTheBytesTheAnswersCarry)
{
    for (const SFamily* family : kFamilies)
    {
        SCOPED_TRACE(family->name);
        Use(*family);
        // Asked for no bytes, the initiate still returns the five the answer carried.
        auto initiate = Object(0x12, 0x2201, 0);
        Set(*initiate, 2, uint32_t{0});
        // The count comes from the answer's length, 15 - 10 = 5. It equals the complete size of 5,
        // so no segment is due and no lock stays.
        m_layer.m_answers = {SAnswer{15, 0x41, 0x2201, 0, 5, {1, 2, 3, 4, 5}}};
        ASSERT_TRUE(Run(*initiate));
        EXPECT_EQ(LastOf(EtherCat::kSdoUploadNormalResponse).Get<uint8_t>(11), 0x41);
        EXPECT_EQ(Returned<uint32_t>(*initiate, 1), 5u);
        EXPECT_EQ(Returned<uint32_t>(*initiate, 2), 5u);
        EXPECT_EQ(ReturnedBytes(*initiate, 3), (Bytes{1, 2, 3, 4, 5}));
        EXPECT_FALSE(Holds());

        // 1011 bytes: 1008 with the initiate, then 3 in a last segment, c 1 and n 4.
        m_layer.m_answers = {SAnswer{1018, 0x41, 0x2201, 0, 1011, Pattern(1008)}};
        Set(*initiate, 2, uint32_t{1011});
        ASSERT_TRUE(Run(*initiate));
        EXPECT_EQ(Returned<uint32_t>(*initiate, 2), 1008u);
        EXPECT_TRUE(Holds());
        // A last segment while more were expected (c 0) does not match.
        auto segment = Segment(0x14, 0);
        // 2000 bytes outstanding cannot fit into one segment, so the gateway waits for command
        // byte 0x00 and the standing 0x09 never matches.
        Set(*segment, 1, uint32_t{2000});
        m_layer.m_standing = std::make_unique<SAnswer>(SAnswer{10, 0x09, 0, 0, 0, {4, 5, 6, 0, 0, 0, 0}});
        EXPECT_FALSE(Run(*segment));
        EXPECT_EQ(CodeOf(*segment), ErrorCode::kTimeout);
        EXPECT_EQ(LastOf(EtherCat::kSdoUploadSegmentResponse).Get<uint8_t>(11), 0x00);
        // The time-out also gives up the locks, which is why the transfer has to start again with
        // a new initiate below.
        EXPECT_FALSE(Holds());

        // The queued answer goes first and serves the initiate; the segment then finds the queue
        // empty and gets the standing 0x09.
        m_layer.m_answers = {SAnswer{1018, 0x41, 0x2201, 0, 1011, Pattern(1008)}};
        ASSERT_TRUE(Run(*initiate));
        // Three bytes fit into the shortest segment, so now the expected byte is ((7 - 3) << 1) |
        // 1 = 0x09, which is what the slave sends.
        Set(*segment, 1, uint32_t{3});
        ASSERT_TRUE(Run(*segment));
        EXPECT_EQ(LastOf(EtherCat::kSdoUploadSegmentRequest).Get<uint8_t>(11), 0x60);
        EXPECT_EQ(LastOf(EtherCat::kSdoUploadSegmentResponse).Get<uint8_t>(11), 0x09);
        EXPECT_EQ(Returned<uint32_t>(*segment, 1), 0u);
        EXPECT_EQ(Returned<uint32_t>(*segment, 2), 3u);
        // The four filler bytes that the command byte marks as unused are dropped.
        EXPECT_EQ(ReturnedBytes(*segment, 3), (Bytes{4, 5, 6}));
        EXPECT_FALSE(Holds());
        m_layer.m_standing.reset();
    }
}

TEST_F(FixedMailboxEtherCatGateway, SorivReadsOfferCompleteAccess)
{
    Use(kSoriv);
    const struct
    {
        uint32_t offset;
        uint32_t dataSize;
        uint32_t request;
        uint32_t response;
        uint8_t expected;
    } cases[] = {
        // The answer of a read of up to 4 bytes is polled as a normal one, which holds either form.
        {0x10, 2, EtherCat::kSdoUploadExpeditedRequest, EtherCat::kSdoUploadNormalResponse, 0x51},
        {0x10, 4, EtherCat::kSdoUploadExpeditedRequest, EtherCat::kSdoUploadNormalResponse, 0x51},
        {0x12, 100, EtherCat::kSdoUploadNormalRequest, EtherCat::kSdoUploadNormalResponse, 0x51},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.expected);
        auto read = Object(item.offset, 0x1018, 3);
        Set(*read, 2, item.dataSize);
        // Input 3 switches complete access on.
        Set(*read, 3, uint32_t{1});
        // The result is not looked at; the test is about the bytes sent and expected, which the
        // layer has recorded either way.
        Run(*read);
        const auto sent = LastOf(item.request);
        // The plain upload request 0x40 with the complete access bit 0x10; the expected 0x51 is
        // 0x41 with the same bit.
        EXPECT_EQ(sent.Get<uint8_t>(11), 0x50);
        // Sub-index 3 was asked for, but complete access starts at the head of the object and goes
        // out with 0.
        EXPECT_EQ(sent.Get<uint8_t>(13), 0);
        const auto expected = LastOf(item.response);
        EXPECT_EQ(expected.Get<uint8_t>(11), item.expected);
        EXPECT_EQ(expected.Get<uint8_t>(13), 0);
    }
}

TEST(FixedMailboxEtherCatCounters, EachGatewayClassCountsItsOwnMailboxesPerStation)
{
    const EEtherCatGatewayClass classes[] = {EEtherCatGatewayClass::Kora3, EEtherCatGatewayClass::Soriv,
                                             EEtherCatGatewayClass::Kora4};
    // The same station for every class: each class counts from 1 on its own.
    const uint16_t station = FreshStationAddress();
    for (const EEtherCatGatewayClass gatewayClass : classes)
    {
        CEtherCatSdoExchange exchange(SEtherCatSdoTraits{.gatewayClass = gatewayClass,
                                                         .checkLevelName = "Test",
                                                         .minimumMailboxLength = 0});
        std::vector<int> counters;
        SEtherCatMailboxHeader header;
        // Eight headers are enough to see the wrap: after 7 comes 1, and 0 is left out.
        for (int i = 0; i < 8; ++i)
        {
            ASSERT_TRUE(exchange.FillMailboxHeader(header, 3, 4, 0, 0x400, station));
            // The counter sits above the four bits of the mailbox type, which is 3 here.
            counters.push_back(header.typeCount >> 4);
        }
        // Without a minimum the length is the data's.
        EXPECT_EQ(header.length, 4);
        EXPECT_EQ(counters, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 1}));
    }
}

TEST_F(FixedMailboxEtherCatGateway, SorivFilesTravelInPacketsOfTheReadMailbox)
{
    Use(kSoriv);
    auto write = Command(0x41);
    Set(*write, 0, uint32_t{0x1234});
    SetBytes(*write, 1, {'f', 'w', '.', 'b', 'i', 'n'});
    SetBytes(*write, 2, Pattern(2500));
    ASSERT_TRUE(Run(*write)) << std::hex << CodeOf(*write);
    // The write request has no shortest length: 6 bytes and the file name.
    const auto request = LastOf(EtherCat::kFoeWriteRequest);
    EXPECT_EQ(request.Get<uint16_t>(6), 12);
    EXPECT_EQ(request.Get<uint16_t>(3), 0x1000);
    // The datagram covers the whole 0x400-byte mailbox, although the message in it is only 12
    // bytes long.
    EXPECT_EQ(request.Get<uint16_t>(4), 0x0400);
    std::vector<uint16_t> lengths;
    for (const auto& data : m_layer.SentOf(EtherCat::kFoeDataRequest))
    {
        lengths.push_back(data.Get<uint16_t>(6));
    }
    // Each packet has 6 bytes of FoE header, so a full one carries 1018 - 6 = 1012 bytes. 2500
    // bytes make 1012 + 1012 + 476, and 476 + 6 = 482. The short third packet ends the transfer.
    EXPECT_EQ(lengths, (std::vector<uint16_t>{1018, 1018, 482}));
    EXPECT_FALSE(Holds());
    // Kora3 has no file commands.
    Use(kKora3);
    auto kora3 = std::make_unique<CCommand_DCS_Kora3>(0x50041);
    EXPECT_FALSE(Run(*kora3));
    // Use has cleared m_sent, so the write request of the Soriv part does not count here.
    EXPECT_TRUE(m_layer.SentOf(EtherCat::kFoeWriteRequest).empty());
}
