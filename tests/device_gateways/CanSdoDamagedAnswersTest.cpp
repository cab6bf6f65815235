// Answers of an SDO server, honest and damaged, through the layers that read them: each row is
// played once at the CANopen gateway (its protocol-stack commands) and once at the Kora4 device
// gateway above it (its device commands), both over a CAN port in memory. A row names the damage,
// the code and bytes each caller gets, and the abort that goes to the node afterwards; whatever
// succeeds holds only bytes the server sent.
#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "device/Command_DCS_Kora4.h"
#include "device_gateways/canopen/GatewayKora4ToCANopen.h"
#include "tests/protocol/CanOpenCommands.h"
#include "tests/support/CanSdoPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace
{
using namespace CanOpenTest;
using Frames = CCanSdoPeerPort::Answer;

constexpr uint8_t kNode = 5;
constexpr uint16_t kIndex = 0x2000;
constexpr uint8_t kSubIndex = 1;
constexpr uint32_t kTimeout = 100;
constexpr uint32_t kOwner = 7;
constexpr uint32_t kNone = 0;
// The CiA 301 aborts the gateways send.
constexpr uint32_t kTimedOut = 0x05040000;
constexpr uint32_t kToggle = 0x05030000;
constexpr uint32_t kLengthMismatch = 0x06070010;
constexpr uint32_t kNoObject = 0x06020000;

CCANopenFrame On(uint32_t cobId, const Bytes& bytes)
{
    CCANopenFrame frame = CCanSdoPeerPort::AnswerFrame(kNode, bytes);
    frame.cobId = cobId;
    return frame;
}

Frames Answer(const Bytes& bytes)
{
    return {CCanSdoPeerPort::AnswerFrame(kNode, bytes)};
}

// What the callers do: read an object into 4 bytes, begin a read into 10, read a segment of an
// upload (of 10 bytes unless the row's set-up says otherwise), write 3 bytes, write a segment of
// a download of 10.
enum class EStep
{
    Upload,
    SegmentedUpload,
    UploadSegment,
    Download,
    DownloadSegment
};

struct SRow
{
    const char* damage;
    EStep step;
    Frames answer;
    // The protocol-stack command: its error (0: success), "abortCode", the data and toggle it
    // returns, and the abort sent after it (0: none).
    uint32_t psCode;
    uint32_t psAbortCode;
    Bytes psData;
    std::optional<bool> psToggle;
    uint32_t psAbortSent;
    // The device command: its error, the data it returns, the abort sent after it.
    uint32_t dcsCode;
    Bytes dcsData;
    uint32_t dcsAbortSent;
    // The server's answer to the initiate that opens the transfer of a segment step.
    Bytes setUp = {};
};

const Bytes kUploadOf10 = {0x41, 0x00, 0x20, 0x01, 0x0A, 0x00, 0x00, 0x00};
const Bytes kDownloadTaken = {0x60, 0x00, 0x20, 0x01, 0x00, 0x00, 0x00, 0x00};
const Bytes kSeven = {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67};

const SRow kRows[] = {
    // Reads of an object of 4 bytes or fewer.
    {"1 byte stated", EStep::Upload, Answer({0x4F, 0x00, 0x20, 0x01, 0x11, 0x00, 0x00, 0x00}), kNone, 0,
     {0x11, 0x00, 0x00, 0x00}, {}, kNone, kNone, {0x11}, kNone},
    {"size not stated", EStep::Upload, Answer({0x42, 0x00, 0x20, 0x01, 0x11, 0x22, 0x33, 0x44}), kNone, 0,
     {0x11, 0x22, 0x33, 0x44}, {}, kNone, kNone, {0x11, 0x22, 0x33, 0x44}, kNone},
    {"a shorter frame that still holds the bytes stated", EStep::Upload,
     Answer({0x4B, 0x00, 0x20, 0x01, 0x11, 0x22}), kNone, 0, {0x11, 0x22}, {}, kNone, kNone, {0x11, 0x22}, kNone},
    {"abort with code 0", EStep::Upload, Answer({0x80, 0x00, 0x20, 0x01, 0x00, 0x00, 0x00, 0x00}),
     ErrorCode::kSdoAbortWithoutCode, 0, {}, {}, kNone, ErrorCode::kSdoAbortWithoutCode, {}, kNone},
    {"abort with a code", EStep::Upload, Answer({0x80, 0x00, 0x20, 0x01, 0x00, 0x00, 0x02, 0x06}), kNone,
     kNoObject, {}, {}, kNone, kNoObject, {}, kNone},
    {"short DLC: 0x4B with one byte", EStep::Upload, Answer({0x4B, 0x00, 0x20, 0x01, 0x11}),
     ErrorCode::kSdoResponseNotReceived, 0, {}, {}, kTimedOut, ErrorCode::kSdoResponseNotReceived, {}, kTimedOut},
    {"short DLC: 0x42 with two bytes", EStep::Upload, Answer({0x42, 0x00, 0x20, 0x01, 0x11, 0x22}),
     ErrorCode::kSdoResponseNotReceived, 0, {}, {}, kTimedOut, ErrorCode::kSdoResponseNotReceived, {}, kTimedOut},
    {"short DLC: abort without its code", EStep::Upload, Answer({0x80, 0x00, 0x20, 0x01, 0x00, 0x00}),
     ErrorCode::kSdoResponseNotReceived, 0, {}, {}, kTimedOut, ErrorCode::kSdoResponseNotReceived, {}, kTimedOut},
    {"other index", EStep::Upload, Answer({0x4F, 0x01, 0x20, 0x01, 0x11, 0x00, 0x00, 0x00}),
     ErrorCode::kSdoResponseNotReceived, 0, {}, {}, kTimedOut, ErrorCode::kSdoResponseNotReceived, {}, kTimedOut},
    {"other subindex", EStep::Upload, Answer({0x4F, 0x00, 0x20, 0x02, 0x11, 0x00, 0x00, 0x00}),
     ErrorCode::kSdoResponseNotReceived, 0, {}, {}, kTimedOut, ErrorCode::kSdoResponseNotReceived, {}, kTimedOut},
    {"other COB-ID", EStep::Upload, {On(0x586, {0x4F, 0x00, 0x20, 0x01, 0x11, 0x00, 0x00, 0x00})},
     ErrorCode::kCanReceiveFrame, 0, {}, {}, kTimedOut, ErrorCode::kCanReceiveFrame, {}, kTimedOut},
    {"download answer to an upload", EStep::Upload, Answer(kDownloadTaken), ErrorCode::kSdoResponseNotReceived, 0,
     {}, {}, kTimedOut, ErrorCode::kSdoResponseNotReceived, {}, kTimedOut},
    {"time-out", EStep::Upload, {}, ErrorCode::kCanReceiveFrame, 0, {}, {}, kTimedOut, ErrorCode::kCanReceiveFrame,
     {}, kTimedOut},
    {"another answer first, then the answer", EStep::Upload,
     {CCanSdoPeerPort::AnswerFrame(kNode, kDownloadTaken),
      CCanSdoPeerPort::AnswerFrame(kNode, {0x4F, 0x00, 0x20, 0x01, 0x11, 0x00, 0x00, 0x00})},
     kNone, 0, {0x11, 0x00, 0x00, 0x00}, {}, kNone, kNone, {0x11}, kNone},
    // The beginning of a read into a buffer larger than 4 bytes.
    {"expedited answer to a large buffer", EStep::SegmentedUpload,
     Answer({0x43, 0x03, 0x20, 0x00, 0x77, 0x66, 0x55, 0x44}), kNone, 0, {0x77, 0x66, 0x55, 0x44}, {}, kNone, kNone,
     {0x77, 0x66, 0x55, 0x44}, kNone},
    {"expedited 1-byte answer to a large buffer", EStep::SegmentedUpload,
     Answer({0x4F, 0x03, 0x20, 0x00, 0x77, 0x00, 0x00, 0x00}), kNone, 0, {0x77, 0x00, 0x00, 0x00}, {}, kNone, kNone,
     {0x77}, kNone},
    {"segmented with its size", EStep::SegmentedUpload, Answer({0x41, 0x03, 0x20, 0x00, 0x0A, 0x00, 0x00, 0x00}),
     kNone, 0, {0x0A, 0x00, 0x00, 0x00}, {}, kNone, kNone, {}, kNone},
    {"segmented, short DLC for its size", EStep::SegmentedUpload, Answer({0x41, 0x03, 0x20, 0x00, 0x0A}),
     ErrorCode::kSdoResponseNotReceived, 0, {}, {}, kTimedOut, ErrorCode::kSdoResponseNotReceived, {}, kTimedOut},
    // Segments of an upload.
    {"honest segment", EStep::UploadSegment, Answer({0x00, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67}), kNone, 0,
     kSeven, false, kNone, kNone, kSeven, kNone},
    {"wrong toggle", EStep::UploadSegment, Answer({0x10, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67}), kNone, 0,
     kSeven, true, kNone, kToggle, {}, kToggle},
    {"short DLC: 7 bytes claimed, 3 sent", EStep::UploadSegment, Answer({0x00, 0x61, 0x62, 0x63}),
     ErrorCode::kSdoResponseNotReceived, 0, {}, {}, kTimedOut, ErrorCode::kSdoResponseNotReceived, {}, kTimedOut},
    {"a short last segment that holds its bytes", EStep::UploadSegment, Answer({0x09, 0x61, 0x62, 0x63}), kNone, 0,
     {0x61, 0x62, 0x63}, false, kNone, kNone, {0x61, 0x62, 0x63}, kNone},
    {"extra segment bytes beyond the size announced", EStep::UploadSegment,
     Answer({0x01, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67}), kNone, 0, kSeven, false, kNone,
     ErrorCode::kBadDataSizeReceived, {}, kLengthMismatch, {0x41, 0x00, 0x20, 0x01, 0x03, 0x00, 0x00, 0x00}},
    {"stale answer of the initiate", EStep::UploadSegment, Answer(kUploadOf10), ErrorCode::kSdoResponseNotReceived, 0,
     {}, {}, kTimedOut, ErrorCode::kSdoResponseNotReceived, {}, kTimedOut},
    {"abort with code 0 in a segment", EStep::UploadSegment,
     Answer({0x80, 0x00, 0x20, 0x01, 0x00, 0x00, 0x00, 0x00}), ErrorCode::kSdoAbortWithoutCode, 0, {}, {}, kNone,
     ErrorCode::kSdoAbortWithoutCode, {}, kNone},
    {"time-out in a segment", EStep::UploadSegment, {}, ErrorCode::kCanReceiveFrame, 0, {}, {}, kTimedOut,
     ErrorCode::kCanReceiveFrame, {}, kTimedOut},
    // Writes.
    {"write taken", EStep::Download, Answer(kDownloadTaken), kNone, 0, {}, {}, kNone, kNone, {}, kNone},
    {"write: abort with code 0", EStep::Download, Answer({0x80, 0x00, 0x20, 0x01, 0x00, 0x00, 0x00, 0x00}),
     ErrorCode::kSdoAbortWithoutCode, 0, {}, {}, kNone, ErrorCode::kSdoAbortWithoutCode, {}, kNone},
    {"write: short DLC", EStep::Download, Answer({0x60, 0x00, 0x20}), ErrorCode::kSdoResponseNotReceived, 0, {}, {},
     kTimedOut, ErrorCode::kSdoResponseNotReceived, {}, kTimedOut},
    {"write: upload answer", EStep::Download, Answer({0x4F, 0x00, 0x20, 0x01, 0x11, 0x00, 0x00, 0x00}),
     ErrorCode::kSdoResponseNotReceived, 0, {}, {}, kTimedOut, ErrorCode::kSdoResponseNotReceived, {}, kTimedOut},
    {"write segment taken", EStep::DownloadSegment, Answer({0x20, 0, 0, 0, 0, 0, 0, 0}), kNone, 0, {}, false, kNone,
     kNone, {}, kNone},
    {"write segment: wrong toggle", EStep::DownloadSegment, Answer({0x30, 0, 0, 0, 0, 0, 0, 0}), kNone, 0, {}, true,
     kNone, kToggle, {}, kToggle},
    {"write segment: abort with code 0", EStep::DownloadSegment,
     Answer({0x80, 0x00, 0x20, 0x01, 0x00, 0x00, 0x00, 0x00}), ErrorCode::kSdoAbortWithoutCode, 0, {}, {}, kNone,
     ErrorCode::kSdoAbortWithoutCode, {}, kNone},
    {"write segment: time-out", EStep::DownloadSegment, {}, ErrorCode::kCanReceiveFrame, 0, {}, {}, kTimedOut,
     ErrorCode::kCanReceiveFrame, {}, kTimedOut},
};

bool IsSegmentStep(EStep step)
{
    return step == EStep::UploadSegment || step == EStep::DownloadSegment;
}

uint16_t IndexOf(EStep step)
{
    return step == EStep::SegmentedUpload ? 0x2003 : kIndex;
}

uint8_t SubIndexOf(EStep step)
{
    return step == EStep::SegmentedUpload ? 0 : kSubIndex;
}

class CanSdoDamagedAnswers : public ::testing::Test
{
protected:
    void SetUp() override { CDvxClock::Replace(&m_clock); }
    void TearDown() override { CDvxClock::Replace(nullptr); }

    void Script(const SRow& row)
    {
        if (IsSegmentStep(row.step))
        {
            const Bytes setUp =
                !row.setUp.empty() ? row.setUp : (row.step == EStep::UploadSegment ? kUploadOf10 : kDownloadTaken);
            m_stack->m_port.m_script.push_back(Answer(setUp));
        }
        m_stack->m_port.m_script.push_back(row.answer);
    }

    bool RunPs(CCommandRoot& command)
    {
        SetOwner(command, kOwner);
        return m_stack->ExecuteCommand(&command, CCanSdoPeerStack::kHandle, 0);
    }

    bool RunDcs(CCommandRoot& command)
    {
        command.GetLayerParameterStack()->SetLockOwner(kOwner);
        command.SetGateway(&m_gateway);
        return command.Execute(m_stack.get(), CCanSdoPeerStack::kHandle, 0) != 0;
    }

    std::unique_ptr<CCommand_DCS_Kora4> Dcs(uint32_t id)
    {
        return std::make_unique<CCommand_DCS_Kora4>(id);
    }

    // The code of the abort of the step's object sent after the first count frames, 0 when none
    // went out.
    uint32_t AbortSentAfter(size_t count, EStep step) const
    {
        const auto& sent = m_stack->m_port.m_sent;
        for (size_t i = count; i < sent.size(); ++i)
        {
            if (sent[i].data[0] == 0x80)
            {
                EXPECT_EQ(sent[i].cobId, RequestCobId(kNode));
                EXPECT_EQ(sent[i].data[1] | sent[i].data[2] << 8, IndexOf(step));
                EXPECT_EQ(sent[i].data[3], SubIndexOf(step));
                return static_cast<uint32_t>(sent[i].data[4] | sent[i].data[5] << 8 | sent[i].data[6] << 16 |
                                             sent[i].data[7] << 24);
            }
        }
        return 0;
    }

    void ExpectFromServer(const Bytes& data)
    {
        EXPECT_TRUE(m_stack->m_port.IsFromAnswers(data)) << "bytes the server did not send";
    }

    // A new port, server script and CANopen gateway.
    void Fresh() { m_stack = std::make_unique<CCanSdoPeerStack>(kTimeout); }

    CDvxManualClock m_clock;
    std::unique_ptr<CCanSdoPeerStack> m_stack = std::make_unique<CCanSdoPeerStack>(kTimeout);
    CGatewayKora4ToCANopen m_gateway;
};

TEST_F(CanSdoDamagedAnswers, AtTheCanopenGateway)
{
    for (const SRow& row : kRows)
    {
        SCOPED_TRACE(row.damage);
        Fresh();
        Script(row);
        Command setUp;
        if (row.step == EStep::UploadSegment)
        {
            setUp = InitiateUpload(kNode, kIndex, kSubIndex);
        }
        else if (row.step == EStep::DownloadSegment)
        {
            setUp = InitiateDownload(kNode, kIndex, kSubIndex, {10, 0, 0, 0}, false, true);
        }
        if (setUp)
        {
            ASSERT_TRUE(RunPs(*setUp)) << std::hex << ErrorCodeOf(*setUp);
        }
        Command step;
        int dataReturn = -1;
        int toggleReturn = -1;
        int abortReturn = 0;
        switch (row.step)
        {
        case EStep::Upload:
        case EStep::SegmentedUpload:
            step = InitiateUpload(kNode, IndexOf(row.step), SubIndexOf(row.step));
            dataReturn = 6;
            abortReturn = 7;
            break;
        case EStep::UploadSegment:
            step = UploadSegment(kNode, false);
            dataReturn = 4;
            toggleReturn = 1;
            abortReturn = 5;
            break;
        case EStep::Download:
            step = InitiateDownload(kNode, kIndex, kSubIndex, {'x', 'y', 'z'}, true, true, 1);
            abortReturn = 3;
            break;
        case EStep::DownloadSegment:
            step = DownloadSegment(kNode, false, 0, false, kSeven);
            toggleReturn = 1;
            abortReturn = 2;
            break;
        }
        const size_t sentBefore = m_stack->m_port.m_sent.size() + 1;
        const bool ok = RunPs(*step);
        EXPECT_EQ(ok, row.psCode == kNone);
        EXPECT_EQ(ErrorCodeOf(*step), row.psCode) << std::hex << ErrorCodeOf(*step);
        EXPECT_EQ(Returned<uint32_t>(*step, abortReturn), ok ? row.psAbortCode : 0);
        if (ok && row.psAbortCode == 0 && dataReturn >= 0)
        {
            EXPECT_EQ(ReturnedBytes(*step, dataReturn), row.psData);
            ExpectFromServer(ReturnedBytes(*step, dataReturn));
        }
        if (ok && row.psToggle)
        {
            EXPECT_EQ(Returned<uint32_t>(*step, toggleReturn), *row.psToggle ? 1u : 0u);
        }
        EXPECT_EQ(AbortSentAfter(sentBefore, row.step), row.psAbortSent) << std::hex << AbortSentAfter(sentBefore, row.step);
        // Whatever happened, the gateway is free for the next transfer unless a segmented one is
        // still open.
        if (!ok || row.step == EStep::Upload)
        {
            EXPECT_FALSE(m_stack->m_gateway.CheckLock(step.get()));
        }
    }
}

TEST_F(CanSdoDamagedAnswers, AtTheKora4DeviceGateway)
{
    constexpr uint8_t kNodeId = kNode;
    ASSERT_TRUE(m_gateway.GetParameterSet()->AddEntry("NodeId", &kNodeId, 1));
    ASSERT_TRUE(m_gateway.SetParameterValue("NodeId", &kNodeId, 1));
    for (const SRow& row : kRows)
    {
        SCOPED_TRACE(row.damage);
        Fresh();
        Script(row);
        std::unique_ptr<CCommand_DCS_Kora4> setUp;
        if (row.step == EStep::UploadSegment)
        {
            setUp = Dcs(0x70011);
            Set<uint16_t>(*setUp, 0, kIndex);
            Set<uint8_t>(*setUp, 1, kSubIndex);
            Set<uint32_t>(*setUp, 2, 10);
        }
        else if (row.step == EStep::DownloadSegment)
        {
            setUp = Dcs(0x70014);
            Set<uint16_t>(*setUp, 0, kIndex);
            Set<uint8_t>(*setUp, 1, kSubIndex);
            Set<uint32_t>(*setUp, 2, 10);
        }
        if (setUp)
        {
            ASSERT_TRUE(RunDcs(*setUp)) << std::hex << ErrorCodeOf(*setUp);
        }
        std::unique_ptr<CCommand_DCS_Kora4> step;
        int dataReturn = -1;
        switch (row.step)
        {
        case EStep::Upload:
            step = Dcs(0x70010);
            Set<uint32_t>(*step, 2, 4);
            dataReturn = 1;
            break;
        case EStep::SegmentedUpload:
            step = Dcs(0x70011);
            Set<uint32_t>(*step, 2, 10);
            dataReturn = 3;
            break;
        case EStep::UploadSegment:
            step = Dcs(0x70012);
            Set<uint8_t>(*step, 0, 0);
            Set<uint32_t>(*step, 1, 10);
            dataReturn = 3;
            break;
        case EStep::Download:
            step = Dcs(0x70013);
            SetBytes(*step, 2, {'x', 'y', 'z'});
            Set<uint32_t>(*step, 3, 3);
            break;
        case EStep::DownloadSegment:
            step = Dcs(0x70015);
            Set<uint8_t>(*step, 0, 0);
            SetBytes(*step, 1, kSeven);
            break;
        }
        if (!IsSegmentStep(row.step))
        {
            Set<uint16_t>(*step, 0, IndexOf(row.step));
            Set<uint8_t>(*step, 1, SubIndexOf(row.step));
        }
        const size_t sentBefore = m_stack->m_port.m_sent.size() + 1;
        const bool ok = RunDcs(*step);
        EXPECT_EQ(ok, row.dcsCode == kNone);
        EXPECT_EQ(ErrorCodeOf(*step), row.dcsCode) << std::hex << ErrorCodeOf(*step);
        if (ok && dataReturn >= 0)
        {
            EXPECT_EQ(ReturnedBytes(*step, dataReturn), row.dcsData);
            ExpectFromServer(ReturnedBytes(*step, dataReturn));
        }
        if (ok && row.step == EStep::SegmentedUpload)
        {
            // The size and the count of the first data: the whole object when it came expedited.
            const uint32_t count = static_cast<uint32_t>(row.dcsData.size());
            EXPECT_EQ(Returned<uint32_t>(*step, 2), count);
            EXPECT_EQ(Returned<uint32_t>(*step, 1), count != 0 ? count : 10u);
        }
        EXPECT_EQ(AbortSentAfter(sentBefore, row.step), row.dcsAbortSent) << std::hex << AbortSentAfter(sentBefore, row.step);
        // A transfer left open ends here.
        auto release = Dcs(0x70016);
        Set<uint16_t>(*release, 0, kIndex);
        Set<uint8_t>(*release, 1, kSubIndex);
        RunDcs(*release);
        EXPECT_FALSE(m_gateway.CheckLock(release.get()));
    }
}

// A write of 1 to 4 bytes states its size, so that the server stores those bytes and no more.
TEST_F(CanSdoDamagedAnswers, WritesOfOneToFourBytesStateTheirSize)
{
    constexpr uint8_t kNodeId = kNode;
    ASSERT_TRUE(m_gateway.GetParameterSet()->AddEntry("NodeId", &kNodeId, 1));
    ASSERT_TRUE(m_gateway.SetParameterValue("NodeId", &kNodeId, 1));
    const Bytes value = {'w', 'x', 'y', 'z'};
    const uint8_t commandBytes[] = {0x2F, 0x2B, 0x27, 0x23};
    for (size_t count = 1; count <= value.size(); ++count)
    {
        SCOPED_TRACE(count);
        Fresh();
        m_stack->m_port.m_script.push_back(Answer(kDownloadTaken));
        auto write = Dcs(0x70013);
        Set<uint16_t>(*write, 0, kIndex);
        Set<uint8_t>(*write, 1, kSubIndex);
        SetBytes(*write, 2, Bytes(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(count)));
        Set<uint32_t>(*write, 3, static_cast<uint32_t>(count));
        ASSERT_TRUE(RunDcs(*write)) << std::hex << ErrorCodeOf(*write);
        ASSERT_EQ(m_stack->m_port.m_sent.size(), 1u);
        const CCANopenFrame& request = m_stack->m_port.m_sent[0];
        EXPECT_EQ(request.data[0], commandBytes[count - 1]);
        EXPECT_TRUE(std::equal(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(count),
                               request.data.begin() + 4));
    }
}
}
