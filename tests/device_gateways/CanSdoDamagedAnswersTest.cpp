// Answers of an SDO server, honest and damaged, through the layers that read them: each row is
// played once at the CANopen gateway (its protocol-stack commands) and once at the Kora4 device
// gateway above it (its device commands), both over a CAN port in memory. A row names the damage,
// the code and bytes each caller gets, and the abort that goes to the node afterwards; whatever
// succeeds holds only bytes the server sent. A second table plays the answers to the start of a
// large read on the families whose initiate has no place for first data.
#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "device/Command_DCS_Kora2.h"
#include "device/Command_DCS_Kora4.h"
#include "device/Command_DCS_Lumo.h"
#include "device/Command_DCS_Lumo2.h"
#include "device_gateways/canopen/GatewayKora2ToCANopen.h"
#include "device_gateways/canopen/GatewayKora4ToCANopen.h"
#include "device_gateways/canopen/GatewayKoraToCANopen.h"
#include "device_gateways/canopen/GatewayLumo2ToCANopen.h"
#include "device_gateways/canopen/GatewayLumoToCANopen.h"
#include "tests/protocol/CanOpenCommands.h"
#include "tests/support/CanSdoPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace
{
using namespace CanOpenTest;
using Frames = CCanSdoPeerPort::Answer;

// The "other COB-ID" row answers on 0x586, the identifier node 6 would answer on (0x580 plus the
// node). With kNode at 6 that damaged frame would become an honest answer and its row would fail.
constexpr uint8_t kNode = 5;
// The answers in kRows spell this object out as bytes 0x00, 0x20 (index, low byte first) and 0x01
// (subindex). A new index or subindex here has to be carried into those frames as well, or they
// turn into answers for another object.
constexpr uint16_t kIndex = 0x2000;
constexpr uint8_t kSubIndex = 1;
constexpr uint32_t kTimeout = 100;
// Set on each command before it runs, at both gateways, so that a set-up and the step after it
// come from one and the same lock owner.
constexpr uint32_t kOwner = 7;
// Stands for success in the error columns and for "no abort went out" in the abort columns;
// AbortSentAfter returns 0 when it finds none, so both readings need the value 0.
constexpr uint32_t kNone = 0;
// The CiA 301 aborts the gateways send.
constexpr uint32_t kTimedOut = 0x05040000;
// Appears only in the device columns. The protocol-stack command hands back the toggle it received
// and succeeds; the device gateway compares it, fails with this value and sends the same value to
// the node.
constexpr uint32_t kToggle = 0x05030000;
// Goes to the node only. The caller of the device command gets kBadDataSizeReceived for the same
// damage, so the two columns of such a row differ on purpose.
constexpr uint32_t kLengthMismatch = 0x06070010;
// In these tables this code comes from the server: bytes 00 00 02 06, low byte first, give
// 0x06020000. The abort expected in return is kNone, because a transfer the server has ended is
// not aborted a second time.
constexpr uint32_t kNoObject = 0x06020000;
// Expected beside a successful device command: the first bytes filled the caller's 4-byte buffer,
// and the rest of the segmented transfer is ended with this abort.
constexpr uint32_t kGeneral = 0x08000000;

// Starts from a regular answer of the node and changes the identifier alone, so a row built with
// it tests the COB-ID check and nothing else.
CCANopenFrame On(uint32_t cobId, const Bytes& bytes)
{
    CCANopenFrame frame = CCanSdoPeerPort::AnswerFrame(kNode, bytes);
    frame.cobId = cobId;
    return frame;
}

// One frame as the whole answer to one request. Rows that mean a short DLC simply pass fewer than
// 8 bytes, so padding the list to 8 would remove the damage.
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

// The rows are filled by position, so a new field in the middle shifts the columns of all rows.
// setUp and next stand last with defaults because few rows need them; a row that gives next but no
// set-up writes {} in the place of setUp.
struct SRow
{
    const char* damage;
    EStep step;
    // An empty list means that nothing arrives, which is the time-out case. Two frames arrive for
    // the same request, as in the row where a foreign answer has to be skipped before the right
    // one is taken.
    Frames answer;
    // The protocol-stack command: its error (0: success), "abortCode", the data and toggle it
    // returns, and the abort sent after it (0: none).
    uint32_t psCode;
    // A server abort with a non-zero code counts as a success of the protocol-stack command, which
    // returns the code here; the device command reports the same code as its error. An abort with
    // code 0 would look like no abort at all, so it is an error of its own at both levels.
    uint32_t psAbortCode;
    // Holds the data bytes as the frame carried them, padding included, while dcsData is cut to
    // the size stated. Answer 0x4F with 0x11 gives 11 00 00 00 here and just 11 there. For a
    // segmented initiate these bytes are the announced size, such as 0A 00 00 00.
    Bytes psData;
    // Left empty where the step returns no toggle or fails; the test then makes no check on it.
    std::optional<bool> psToggle;
    uint32_t psAbortSent;
    // The device command: its error, the data it returns, the abort sent after it.
    uint32_t dcsCode;
    Bytes dcsData;
    uint32_t dcsAbortSent;
    // The server's answer to the initiate that opens the transfer of a segment step.
    Bytes setUp = {};
    // The server's answer to the request after the step's, where the device gateway goes on.
    Frames next = {};
};

// Command byte 0x41 announces a segmented upload with its size in the last four bytes, low byte
// first: 10. It opens the transfer for segment steps without a set-up of their own, and it also
// serves as the stale initiate answer that a segment read must refuse.
const Bytes kUploadOf10 = {0x41, 0x00, 0x20, 0x01, 0x0A, 0x00, 0x00, 0x00};
// The server's consent to a download of kIndex. The read rows use it as a well-formed answer of
// the wrong kind, which must not be taken for an upload answer.
const Bytes kDownloadTaken = {0x60, 0x00, 0x20, 0x01, 0x00, 0x00, 0x00, 0x00};
// The 7 data bytes of a full segment, used both as what the server sends and as what the write
// segment carries.
const Bytes kSeven = {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67};
// Announces 6 bytes, so that a last segment of 7 goes over by exactly one; this catches a size
// check that is off by one.
const Bytes kUploadOf6 = {0x41, 0x00, 0x20, 0x01, 0x06, 0x00, 0x00, 0x00};

// In an initiate answer, 0x4F, 0x4B, 0x47 and 0x43 state 1 to 4 bytes, and 0x42 states no size. In
// a segment, bits 1 to 3 count the unused bytes and bit 0 marks the last one: 0x09 has 4 unused,
// so 3 bytes and last; 0x0A has 5 unused, so 2 bytes and more to come. With 10 announced, 0x09
// ends at 3 of 10: the protocol-stack command still returns the 3 bytes, while the device command
// fails and sends kLengthMismatch.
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
    // The server sends the object segmented: the device gateway takes the first segment at once
    // and ends the rest of the transfer.
    {"segmented answer to a read into 4 bytes", EStep::Upload, Answer(kUploadOf10), kNone, 0,
     {0x0A, 0x00, 0x00, 0x00}, {}, kNone, kNone, {0x61, 0x62, 0x63, 0x64}, kGeneral, {},
     Answer({0x00, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67})},
    {"segmented answer whose segment ends short of the size", EStep::Upload, Answer(kUploadOf10), kNone, 0,
     {0x0A, 0x00, 0x00, 0x00}, {}, kNone, ErrorCode::kBadDataSizeReceived, {}, kLengthMismatch, {},
     Answer({0x09, 0x61, 0x62, 0x63})},
    {"segmented answer whose first segment, not the last, is short", EStep::Upload, Answer(kUploadOf10), kNone,
     0, {0x0A, 0x00, 0x00, 0x00}, {}, kNone, ErrorCode::kBadDataSizeReceived, {}, kLengthMismatch, {},
     Answer({0x0A, 0x61, 0x62})},
    {"segmented answer, then a time-out", EStep::Upload, Answer(kUploadOf10), kNone, 0, {0x0A, 0x00, 0x00, 0x00},
     {}, kNone, ErrorCode::kCanReceiveFrame, {}, kTimedOut},
    {"segmented answer, then an abort", EStep::Upload, Answer(kUploadOf10), kNone, 0, {0x0A, 0x00, 0x00, 0x00}, {},
     kNone, kNoObject, {}, kNone, {}, Answer({0x80, 0x00, 0x20, 0x01, 0x00, 0x00, 0x02, 0x06})},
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
    {"a short last segment that completes the size announced", EStep::UploadSegment,
     Answer({0x09, 0x61, 0x62, 0x63}), kNone, 0, {0x61, 0x62, 0x63}, false, kNone, kNone, {0x61, 0x62, 0x63}, kNone,
     {0x41, 0x00, 0x20, 0x01, 0x03, 0x00, 0x00, 0x00}},
    {"a last segment short of the size announced", EStep::UploadSegment, Answer({0x09, 0x61, 0x62, 0x63}), kNone, 0,
     {0x61, 0x62, 0x63}, false, kNone, ErrorCode::kBadDataSizeReceived, {}, kLengthMismatch},
    {"extra segment bytes beyond the size announced", EStep::UploadSegment,
     Answer({0x01, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67}), kNone, 0, kSeven, false, kNone,
     ErrorCode::kBadDataSizeReceived, {}, kLengthMismatch, {0x41, 0x00, 0x20, 0x01, 0x03, 0x00, 0x00, 0x00}},
    {"one segment byte beyond the size announced", EStep::UploadSegment,
     Answer({0x01, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67}), kNone, 0, kSeven, false, kNone,
     ErrorCode::kBadDataSizeReceived, {}, kLengthMismatch, kUploadOf6},
    {"stale answer of the initiate", EStep::UploadSegment, Answer(kUploadOf10), ErrorCode::kSdoResponseNotReceived, 0,
     {}, {}, kTimedOut, ErrorCode::kSdoResponseNotReceived, {}, kTimedOut},
    {"abort with code 0 in a segment", EStep::UploadSegment,
     Answer({0x80, 0x00, 0x20, 0x01, 0x00, 0x00, 0x00, 0x00}), ErrorCode::kSdoAbortWithoutCode, 0, {}, {}, kNone,
     ErrorCode::kSdoAbortWithoutCode, {}, kNone},
    {"abort with a code in a segment", EStep::UploadSegment,
     Answer({0x80, 0x00, 0x20, 0x01, 0x00, 0x00, 0x02, 0x06}), kNone, kNoObject, {}, {}, kNone, kNoObject, {}, kNone},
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

// These steps continue a transfer, so they need a set-up first, and their device commands take no
// index or subindex.
bool IsSegmentStep(EStep step)
{
    return step == EStep::UploadSegment || step == EStep::DownloadSegment;
}

// The rows that begin a large read use object 0x2003, subindex 0, which is why their answers carry
// 0x03, 0x20, 0x00. Segment steps fall under kIndex, the object their set-up opened.
// AbortSentAfter relies on this mapping to check that an abort names the right object.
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
    // The time-outs run on m_clock instead of the real clock. The replacement is a bare pointer to
    // a member of the fixture, so TearDown has to take it back before the fixture goes away.
    void SetUp() override { CDvxClock::Replace(&m_clock); }
    void TearDown() override { CDvxClock::Replace(nullptr); }

    // Queues the server's answers in the order of the requests: the set-up if there is one, the
    // step, then the request after it. Call it after Fresh and before the first command, since the
    // entries are matched to requests by position alone.
    void Script(const SRow& row)
    {
        if (IsSegmentStep(row.step))
        {
            // A set-up given in the row wins. Otherwise an upload opens with 10 bytes announced
            // and a download with the server's plain consent.
            const Bytes setUp =
                !row.setUp.empty() ? row.setUp : (row.step == EStep::UploadSegment ? kUploadOf10 : kDownloadTaken);
            m_stack->m_port.m_script.push_back(Answer(setUp));
        }
        m_stack->m_port.m_script.push_back(row.answer);
        // Pushed even when empty. An empty entry leaves the device gateway's follow-up request
        // unanswered, which is what the row "segmented answer, then a time-out" depends on.
        m_stack->m_port.m_script.push_back(row.next);
    }

    // Runs a protocol-stack command directly at the CANopen gateway of the current stack, with no
    // device gateway in between.
    bool RunPs(CCommandRoot& command)
    {
        SetOwner(command, kOwner);
        return m_stack->ExecuteCommand(&command, CCanSdoPeerStack::kHandle, 0);
    }

    bool RunDcs(CCommandRoot& command) { return RunOn(command, m_gateway); }

    // Runs a device command through the given gateway, with the current stack beneath it to carry
    // out the protocol-stack commands. The owner and the gateway have to be set before Execute.
    bool RunOn(CCommandRoot& command, CGateway& gateway)
    {
        command.GetLayerParameterStack()->SetLockOwner(kOwner);
        command.SetGateway(&gateway);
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
        // Begins behind the frames the caller has accounted for, the set-up and the step's first
        // request. Later requests that are not aborts, such as a segment read, are passed over.
        for (size_t i = count; i < sent.size(); ++i)
        {
            if (sent[i].data[0] == 0x80)
            {
                // An abort that names another node or object fails the test here, but its code is
                // still returned, so the caller's comparison reports as well.
                EXPECT_EQ(sent[i].cobId, RequestCobId(kNode));
                EXPECT_EQ(sent[i].data[1] | sent[i].data[2] << 8, IndexOf(step));
                EXPECT_EQ(sent[i].data[3], SubIndexOf(step));
                // The code lies in bytes 4 to 7, low byte first: 00 00 04 05 becomes 0x05040000.
                return static_cast<uint32_t>(sent[i].data[4] | sent[i].data[5] << 8 | sent[i].data[6] << 16 |
                                             sent[i].data[7] << 24);
            }
        }
        return 0;
    }

    // Guards against stale or invented bytes in a result: even data that matches the row has to be
    // found in what the port answered.
    void ExpectFromServer(const Bytes& data)
    {
        EXPECT_TRUE(m_stack->m_port.IsFromAnswers(data)) << "bytes the server did not send";
    }

    // A new port, server script and CANopen gateway.
    void Fresh() { m_stack = std::make_unique<CCanSdoPeerStack>(kTimeout); }

    CDvxManualClock m_clock;
    std::unique_ptr<CCanSdoPeerStack> m_stack = std::make_unique<CCanSdoPeerStack>(kTimeout);
    // Lives through all the rows of a test, while Fresh replaces only the stack below it. A lock
    // left by one row would therefore reach the next, so the Kora4 test releases the transfer
    // after each row.
    CGatewayKora4ToCANopen m_gateway;
};

// Each row gets a new stack, opens a transfer if the step is a segment, runs the step and compares
// the error, the returns, the abort sent and the lock. The toggle and the announced size are not
// judged at this level, so rows damaged in that way succeed here.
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
            // The four data bytes are the size of the coming transfer, 10 with the low byte first,
            // and not data of the object; the data would follow in segments.
            setUp = InitiateDownload(kNode, kIndex, kSubIndex, {10, 0, 0, 0}, false, true);
        }
        if (setUp)
        {
            ASSERT_TRUE(RunPs(*setUp)) << std::hex << ErrorCodeOf(*setUp);
        }
        Command step;
        // Positions of the step's return parameters; -1 means that the step has no such return,
        // and the matching check is left out.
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
        // Counts the frames sent so far plus the request the step is about to send. After a set-up
        // of one frame this is 2, so the search for an abort begins at the third frame.
        const size_t sentBefore = m_stack->m_port.m_sent.size() + 1;
        const bool ok = RunPs(*step);
        EXPECT_EQ(ok, row.psCode == kNone);
        EXPECT_EQ(ErrorCodeOf(*step), row.psCode) << std::hex << ErrorCodeOf(*step);
        // A failed command must leave the abort code at 0, so that a caller cannot take a local
        // failure for an abort by the server.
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
        const bool segmentedAnswer = !row.answer.empty() && (row.answer.back().data[0] & 0xE2) == 0x40;
        // The mask 0xE2 keeps the answer's kind and its expedited bit: 0x41 gives 0x40, a
        // segmented transfer that stays open, while 0x4F gives 0x42 and is complete. The last
        // frame of the answer decides, since an earlier one may be the foreign answer that was
        // skipped. A server abort also frees the lock, although the command succeeds.
        if (!ok || (row.step == EStep::Upload && !segmentedAnswer))
        {
            EXPECT_FALSE(m_stack->m_gateway.CheckLock(step.get()));
        }
    }
}

// Plays the same rows one layer up, where the device gateway turns its command into protocol-stack
// commands. Here toggles and sizes are checked, data is cut to the size stated, and a server abort
// becomes the command's error.
TEST_F(CanSdoDamagedAnswers, AtTheKora4DeviceGateway)
{
    constexpr uint8_t kNodeId = kNode;
    // Done once before the loop, because m_gateway and its parameters outlast the rows. The node
    // given here is the one the answers come from.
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
            // The size the caller asks for, which may differ from what the server announces. The
            // announced size governs the check: with 3 announced and 10 asked for, a last segment
            // of 3 bytes succeeds.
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
            // A buffer of 4 bytes. When the server answers with a segmented transfer, only the
            // first 4 of the segment's 7 bytes fit, so the row expects 61 62 63 64.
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
        // In the segment commands, input 0 is the toggle set above and input 1 the buffer size or
        // the data. Writing the index and subindex there would overwrite them.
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
            // Expedited with 4 bytes, both the count and the size are 4. Segmented, no data has
            // come yet: the count is 0 and the size is the announced 10.
            EXPECT_EQ(Returned<uint32_t>(*step, 2), count);
            EXPECT_EQ(Returned<uint32_t>(*step, 1), count != 0 ? count : 10u);
        }
        // Has to come before the release below, which may itself send an abort for a transfer
        // still open; that one does not belong to the step.
        EXPECT_EQ(AbortSentAfter(sentBefore, row.step), row.dcsAbortSent) << std::hex << AbortSentAfter(sentBefore, row.step);
        // A transfer left open ends here.
        auto release = Dcs(0x70016);
        Set<uint16_t>(*release, 0, kIndex);
        Set<uint8_t>(*release, 1, kSubIndex);
        // The result is ignored because in many rows nothing is open any more. What counts is the
        // check that follows: the gateway shared by the rows must be free for the next one.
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
    // Indexed by count - 1. The number of unused bytes sits in bits 2 and 3 on top of 0x23: 1 byte
    // leaves 3 unused, and 0x23 | 3 << 2 is 0x2F; 4 bytes leave none, which is 0x23.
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
        // Exactly one frame: up to 4 bytes fit into the initiate itself, so no segment may follow.
        ASSERT_EQ(m_stack->m_port.m_sent.size(), 1u);
        const CCANopenFrame& request = m_stack->m_port.m_sent[0];
        EXPECT_EQ(request.data[0], commandBytes[count - 1]);
        // The data begins at byte 4, behind the command byte, the two index bytes and the
        // subindex. Only the stated bytes are compared, not the padding after them.
        EXPECT_TRUE(std::equal(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(count),
                               request.data.begin() + 4));
    }
}

// The answers to the start of a read into a buffer larger than 4 bytes, on the command sets whose
// InitiateSegmentedRead has no place for first data. An object sent expedited is taken: the
// initiate answers its size (where the command returns one) and the next segment read gives its
// bytes as the last segment without a frame on the bus; an abort or a time-out fails as before.
struct SOlderFamily
{
    const char* name;
    // Makes a new gateway for each row, so no lock or stored object is carried from one row to the
    // next.
    std::function<std::unique_ptr<CGateway>()> makeGateway;
    std::function<std::unique_ptr<CCommandRoot>(uint32_t id)> makeCommand;
    // Combined with 0x12 for the initiate and 0x14 for the segment read, so 0x10000 gives the
    // commands 0x10012 and 0x10014.
    uint32_t familyCode;
    // The initiate's inputs for the object, and the return of the object's size (-1: none).
    std::function<void(CCommandRoot&)> address;
    int sizeReturn;
    // The segment read's inputs for the first segment; the returns of its count (-1: in the control
    // byte), control byte and data, and the control byte of a last segment of that count.
    std::function<void(CCommandRoot&)> firstSegment;
    int countReturn;
    int controlReturn;
    int dataReturn;
    // The families encode the end of a read differently. For 4 bytes, Kora and Kora2 return 4,
    // Lumo returns 0x84, and Lumo2 returns 0x02 with the count in a return of its own.
    std::function<uint8_t(uint8_t count)> lastControl;
};

template <class TCommand> std::function<std::unique_ptr<CCommandRoot>(uint32_t)> MakeOf()
{
    return [](uint32_t id) { return std::make_unique<TCommand>(id); };
}

template <class TGateway> std::function<std::unique_ptr<CGateway>()> GatewayOf()
{
    return [] { return std::make_unique<TGateway>(); };
}

// Shared by Kora and Kora2, whose initiates take the node as an input of the command. The object
// is the one IndexOf gives for a segmented upload, so that AbortSentAfter can check aborts of
// these runs too.
void KoraAddress(CCommandRoot& command)
{
    Set<uint16_t>(command, 0, 0x2003);
    Set<uint8_t>(command, 1, 0);
    Set<uint8_t>(command, 2, kNode);
}

// The node goes in as 16 bits here but as 8 bits in KoraAddress; the two commands differ in the
// width of that input.
void KoraFirstSegment(CCommandRoot& command)
{
    Set<uint16_t>(command, 0, kNode);
    Set<uint8_t>(command, 1, 0);
}

const SOlderFamily kOlderFamilies[] = {
    {"Kora", GatewayOf<CGatewayKoraToCANopen>(), MakeOf<CCommand_DCS_Kora>(), 0x00000, KoraAddress, -1,
     KoraFirstSegment, -1, 1, 2, [](uint8_t count) { return count; }},
    {"Kora2", GatewayOf<CGatewayKora2ToCANopen>(), MakeOf<CCommand_DCS_Kora2>(), 0x20000, KoraAddress, -1,
     KoraFirstSegment, -1, 1, 2, [](uint8_t count) { return count; }},
    {"Lumo", GatewayOf<CGatewayLumoToCANopen>(), MakeOf<CCommand_DCS_Lumo>(), 0x10000,
     [](CCommandRoot& command) {
         Set<uint16_t>(command, 1, 0x2003);
         Set<uint8_t>(command, 2, 0);
         Set<uint8_t>(command, 3, kNode);
     },
     1, [](CCommandRoot&) {}, -1, 1, 2, [](uint8_t count) { return static_cast<uint8_t>(count | 0x80); }},
    {"Lumo2", GatewayOf<CGatewayLumo2ToCANopen>(), MakeOf<CCommand_DCS_Lumo2>(), 0x30000,
     [](CCommandRoot& command) {
         // Inputs 0 and 1 keep their initial values, and unlike the other families no node is
         // passed in the command.
         Set<uint16_t>(command, 2, 0x2003);
         Set<uint8_t>(command, 3, 0);
     },
     1, [](CCommandRoot& command) { Set<uint8_t>(command, 0, 0); }, 1, 2, 3, [](uint8_t) { return uint8_t{0x02}; }},
};

struct SExpeditedRow
{
    const char* answer;
    Frames frames;
    // The initiate's error (0: success) and the abort sent after it; the object the segment read
    // gives.
    uint32_t code;
    uint32_t abortSent;
    Bytes object;
};

// All the frames that state fewer than 4 bytes but carry 4 have non-zero padding, so a byte too
// many shows up in the result. 0x47 has 1 unused byte: 3 are stated, and the object is 77 66 55
// without the 44.
const SExpeditedRow kExpeditedRows[] = {
    {"4 bytes stated", Answer({0x43, 0x03, 0x20, 0x00, 0x77, 0x66, 0x55, 0x44}), kNone, kNone,
     {0x77, 0x66, 0x55, 0x44}},
    {"3 bytes stated", Answer({0x47, 0x03, 0x20, 0x00, 0x77, 0x66, 0x55, 0x44}), kNone, kNone, {0x77, 0x66, 0x55}},
    {"2 bytes stated", Answer({0x4B, 0x03, 0x20, 0x00, 0x77, 0x66, 0x55, 0x44}), kNone, kNone, {0x77, 0x66}},
    {"1 byte stated", Answer({0x4F, 0x03, 0x20, 0x00, 0x77, 0x66, 0x55, 0x44}), kNone, kNone, {0x77}},
    {"size not stated", Answer({0x42, 0x03, 0x20, 0x00, 0x77, 0x66, 0x55, 0x44}), kNone, kNone,
     {0x77, 0x66, 0x55, 0x44}},
    {"a shorter frame that holds the bytes stated", Answer({0x4B, 0x03, 0x20, 0x00, 0x77, 0x66}), kNone, kNone,
     {0x77, 0x66}},
    {"short DLC for the bytes stated", Answer({0x4B, 0x03, 0x20, 0x00, 0x77}), ErrorCode::kSdoResponseNotReceived,
     kTimedOut, {}},
    {"abort with a code", Answer({0x80, 0x03, 0x20, 0x00, 0x00, 0x00, 0x02, 0x06}), kNoObject, kNone, {}},
    {"abort with code 0", Answer({0x80, 0x03, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00}),
     ErrorCode::kSdoAbortWithoutCode, kNone, {}},
    {"time-out", {}, ErrorCode::kCanReceiveFrame, kTimedOut, {}},
};

// Runs each family against each row: the initiate takes the single answer, then a segment read
// collects the stored object, then a second one must fail. Only the initiate may put a request on
// the bus when the object came expedited.
TEST_F(CanSdoDamagedAnswers, ExpeditedAnswerToALargeReadOnTheOlderCommandSets)
{
    for (const SOlderFamily& family : kOlderFamilies)
    {
        for (const SExpeditedRow& row : kExpeditedRows)
        {
            SCOPED_TRACE(std::string(family.name) + ": " + row.answer);
            Fresh();
            m_stack->m_port.m_script.push_back(row.frames);
            const std::unique_ptr<CGateway> gateway = family.makeGateway();
            constexpr uint8_t kNodeId = kNode;
            ASSERT_TRUE(gateway->GetParameterSet()->AddEntry("NodeId", &kNodeId, 1));
            ASSERT_TRUE(gateway->SetParameterValue("NodeId", &kNodeId, 1));
            const auto initiate = family.makeCommand(family.familyCode | 0x12);
            family.address(*initiate);
            const bool ok = RunOn(*initiate, *gateway);
            EXPECT_EQ(ok, row.code == kNone);
            EXPECT_EQ(ErrorCodeOf(*initiate), row.code) << std::hex << ErrorCodeOf(*initiate);
            // The search begins at 1 to skip the initiate's request, the first frame on this new
            // port.
            EXPECT_EQ(AbortSentAfter(1, EStep::SegmentedUpload), row.abortSent);
            if (!ok)
            {
                // A failed initiate must not leave the gateway locked; there is no segment to
                // read, so the row ends here.
                EXPECT_FALSE(gateway->CheckLock(initiate.get()));
                continue;
            }
            const auto count = static_cast<uint8_t>(row.object.size());
            if (family.sizeReturn >= 0)
            {
                EXPECT_EQ(Returned<uint32_t>(*initiate, family.sizeReturn), count);
            }
            // The transfer on the bus is already complete, yet the lock must stay until the
            // segment read has fetched the stored bytes.
            EXPECT_TRUE(gateway->CheckLock(initiate.get())) << "the read is open for its segment";
            // Taken after the initiate, so that the two comparisons below catch a frame sent by
            // either segment read.
            const size_t sent = m_stack->m_port.m_sent.size();
            const auto segment = family.makeCommand(family.familyCode | 0x14);
            family.firstSegment(*segment);
            ASSERT_TRUE(RunOn(*segment, *gateway)) << std::hex << ErrorCodeOf(*segment);
            EXPECT_EQ(m_stack->m_port.m_sent.size(), sent) << "a frame went to the node";
            EXPECT_EQ(Returned<uint8_t>(*segment, family.controlReturn), family.lastControl(count));
            if (family.countReturn >= 0)
            {
                EXPECT_EQ(Returned<uint8_t>(*segment, family.countReturn), count);
            }
            EXPECT_EQ(ReturnedBytes(*segment, family.dataReturn), row.object);
            ExpectFromServer(ReturnedBytes(*segment, family.dataReturn));
            EXPECT_FALSE(gateway->CheckLock(segment.get())) << "the read ended with its only segment";
            // The object was handed on once: a further segment read starts no transfer.
            const auto again = family.makeCommand(family.familyCode | 0x14);
            family.firstSegment(*again);
            // The refusal has to come from the gateway itself. The unchanged frame count shows
            // that the node was not asked, and the failure shows that the stored bytes are not
            // given out twice.
            EXPECT_FALSE(RunOn(*again, *gateway));
            EXPECT_EQ(m_stack->m_port.m_sent.size(), sent);
        }
    }
}
}
