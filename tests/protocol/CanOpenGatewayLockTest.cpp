// The gateway lock of the CANopen gateway between owners, on an in-memory CAN port whose server
// answers from a script: a segmented transfer or a network indication keeps the lock for its
// owner until it ends, other owners wait (every wait bounded), a segment without the lock fails at
// once, and an abort goes out while another owner's exchange runs without disturbing it. Also the
// answer rules of MatchesRequest and the gateway per interface kind.
#include "core/error/ErrorCodes.h"
#include "interface/InterfaceManager.h"
#include "protocol/GatewayCANopenToAdapter.h"
#include "protocol/ProtocolStack_CANopen.h"
#include "tests/protocol/CanOpenCommands.h"
#include "tests/support/CanSdoPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace
{
using namespace CanOpenTest;
using C = CCommand_PS_CANopen;
using namespace std::chrono_literals;

constexpr uint8_t kNode = 5;
constexpr uint32_t kHandle = 0x10001;
constexpr uint32_t kOwnerA = 0xA0001;
constexpr uint32_t kOwnerB = 0xB0002;
// A wait that a blocked command must outlast, and the bound for one that should end.
constexpr auto kStillBlocked = 200ms;
constexpr auto kBound = 3s;
// The time-out of a command that waits for another owner's lock: longer than it is kept blocked.
constexpr uint32_t kWaitingTimeout = 2000;

CCANopenFrame Frame(uint32_t cobId, const Bytes& data)
{
    CCANopenFrame frame;
    frame.Init(cobId, data.data(), static_cast<uint32_t>(data.size()));
    return frame;
}

// A CAN port in memory: "Transmit CAN-Frame" records the frame and queues the responder's
// answers, the filtered "Receive CAN-Frame" waits up to its time-out for a frame on its COB-ID
// (skipping others), and the port reset empties the queue.
class CInMemoryCanPort : public CInterfaceManager
{
public:
    using Responder = std::function<std::vector<CCANopenFrame>(const CCANopenFrame& request)>;

    CInMemoryCanPort() : CInterfaceManager(0x4E64) {}

    bool ExecuteCommand(CCommandRoot* command, uint32_t, uintptr_t) override
    {
        if (command->GetCommandId() == 0x10001)
        {
            const CCANopenFrame frame = CCanSdoPeerPort::FrameOf(*command);
            std::vector<CCANopenFrame> answers;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_sent.push_back(frame);
                if (m_responder)
                {
                    answers = m_responder(frame);
                }
            }
            for (const CCANopenFrame& answer : answers)
            {
                Inject(answer);
            }
            command->SetResult(1, nullptr);
            return true;
        }
        uint32_t filter = 0;
        command->GetParameterData(0, &filter, sizeof(filter));
        std::unique_lock<std::mutex> lock(m_mutex);
        CCANopenFrame frame;
        const bool arrived = m_arrived.wait_for(lock, std::chrono::milliseconds(command->GetTimeout()), [&] {
            while (!m_queue.empty())
            {
                frame = m_queue.front();
                m_queue.pop_front();
                if (frame.cobId == filter)
                {
                    return true;
                }
            }
            return false;
        });
        return CCanSdoPeerPort::Deliver(*command, arrived ? &frame : nullptr);
    }

    bool ResetPort(uint32_t, CErrorInfo*) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.clear();
        return true;
    }

    void Inject(const CCANopenFrame& frame)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(frame);
        }
        m_arrived.notify_all();
    }

    void Respond(Responder responder)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_responder = std::move(responder);
    }

    std::vector<CCANopenFrame> Sent()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sent;
    }

    // The command bytes of the frames sent so far.
    std::vector<uint8_t> SentCommandBytes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<uint8_t> bytes;
        for (const CCANopenFrame& frame : m_sent)
        {
            bytes.push_back(frame.data[0]);
        }
        return bytes;
    }

    // Waits (bounded) until count frames went out.
    bool WaitForSent(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (std::chrono::steady_clock::now() < deadline)
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_sent.size() >= count)
                {
                    return true;
                }
            }
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<CCANopenFrame> m_queue;
    std::vector<CCANopenFrame> m_sent;
    Responder m_responder;
};

// A server of kNode: downloads are taken (segments confirmed with their toggle), uploads of
// 0x1008 are segmented (one segment, the last), others expedited; network indications confirmed.
// Segments of toggle 1 go unanswered when asked.
struct SServer
{
    bool answerToggledSegments = true;

    std::vector<CCANopenFrame> operator()(const CCANopenFrame& request) const
    {
        const uint8_t command = request.data[0];
        const auto answer = [&](uint8_t first, const Bytes& rest) {
            return std::vector<CCANopenFrame>{Frame(AnswerCobId(kNode), AnswerData(request.data, first, rest))};
        };
        switch (command >> 5)
        {
        case 0:
            if ((command & 0x10) != 0 && !answerToggledSegments)
            {
                return {};
            }
            return {Frame(AnswerCobId(kNode), {static_cast<uint8_t>(0x20 | (command & 0x10)), 0, 0, 0, 0, 0, 0, 0})};
        case 1:
            return answer(0x60, {});
        case 2:
            return request.data[1] == 0x08 && request.data[2] == 0x10 ? answer(0x41, {3, 0, 0, 0})
                                                                      : answer(0x43, {1, 2, 3, 4});
        case 3:
            return {Frame(AnswerCobId(kNode), {0x09, 'a', 'b', 'c', 0, 0, 0, 0})};
        case 7:
            return answer(0xE0, {});
        default:
            return {};
        }
    }
};

class CanOpenGatewayLockConcurrency : public ::testing::Test
{
protected:
    void SetUp() override { m_port.Respond(SServer()); }

    bool Run(CCommandRoot& command, uint32_t owner, uint32_t timeout = 200)
    {
        SetOwner(command, owner);
        command.SetTimeout(timeout);
        command.SetGateway(&m_gateway);
        command.Execute(&m_port, kHandle, 0);
        return command.GetStatus() == CommandStatus::Successful;
    }

    // Runs the command of the other owner on a thread of its own.
    std::future<bool> RunElsewhere(CCommandRoot& command, uint32_t owner, uint32_t timeout = kWaitingTimeout)
    {
        return std::async(std::launch::async,
                          [this, &command, owner, timeout] { return Run(command, owner, timeout); });
    }

    CInMemoryCanPort m_port;
    CGatewayCANopenToIXXAT m_gateway;
};

TEST_F(CanOpenGatewayLockConcurrency, ASegmentedTransferKeepsTheLockUntilItEnds)
{
    // How owner A ends its transfer after one segment, and whether that segment succeeds.
    struct SCase
    {
        const char* name;
        bool upload;
        std::function<Command()> end;
        bool endSucceeds;
    };
    const SCase cases[] = {
        {"the last segment", false, [] { return DownloadSegment(kNode, true, 0, true, {1}); }, true},
        {"a failed segment", false, [] { return DownloadSegment(kNode, true, 0, false, {1}); }, false},
        {"an abort", false, [] { return Abort(kNode, 0x2001, 0, 0x08000000); }, true},
        {"the last upload segment", true, [] { return UploadSegment(kNode, true); }, true},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        m_port.Respond(SServer{.answerToggledSegments = test.name != std::string("a failed segment")});
        Command initiate = test.upload ? InitiateUpload(kNode, 0x1008, 0)
                                       : InitiateDownload(kNode, 0x2001, 0, {8, 0, 0, 0}, false, true);
        ASSERT_TRUE(Run(*initiate, kOwnerA));
        Command other = InitiateUpload(kNode, 0x1018, 1);
        std::future<bool> waiting = RunElsewhere(*other, kOwnerB);
        EXPECT_EQ(waiting.wait_for(kStillBlocked), std::future_status::timeout);
        if (!test.upload)
        {
            // A segment that is not the last keeps the lock too.
            Command segment = DownloadSegment(kNode, false, 0, false, {1, 2, 3, 4, 5, 6, 7});
            ASSERT_TRUE(Run(*segment, kOwnerA));
            EXPECT_EQ(waiting.wait_for(kStillBlocked), std::future_status::timeout);
        }
        Command end = test.end();
        EXPECT_EQ(Run(*end, kOwnerA, 100), test.endSucceeds);
        ASSERT_EQ(waiting.wait_for(kBound), std::future_status::ready);
        EXPECT_TRUE(waiting.get());
        EXPECT_EQ(ReturnedBytes(*other, 6), (Bytes{1, 2, 3, 4}));
    }
}

TEST_F(CanOpenGatewayLockConcurrency, ASegmentOfAnOwnerWithoutTheLockFailsAtOnceAndSendsNothing)
{
    Command initiate = InitiateDownload(kNode, 0x2001, 0, {8, 0, 0, 0}, false, true);
    ASSERT_TRUE(Run(*initiate, kOwnerA));
    Command segment = DownloadSegment(kNode, false, 0, false, {1});
    std::future<bool> foreign = RunElsewhere(*segment, kOwnerB);
    ASSERT_EQ(foreign.wait_for(kBound), std::future_status::ready);
    EXPECT_FALSE(foreign.get());
    EXPECT_EQ(ErrorCodeOf(*segment), ErrorCode::kFunctionNotSupported);
    EXPECT_EQ(m_port.SentCommandBytes(), (Bytes{0x21}));
    // A's transfer goes on.
    Command last = DownloadSegment(kNode, false, 0, true, {1});
    EXPECT_TRUE(Run(*last, kOwnerA));
}

TEST_F(CanOpenGatewayLockConcurrency, TheOwnerOfANetworkIndicationInitiatesAtOnceAndOthersWait)
{
    Command indication = NetworkIndication(kNode, 2, 5);
    ASSERT_TRUE(Run(*indication, kOwnerA, kWaitingTimeout));
    Command other = InitiateUpload(kNode, 0x1018, 1);
    std::future<bool> waiting = RunElsewhere(*other, kOwnerB);
    EXPECT_EQ(waiting.wait_for(kStillBlocked), std::future_status::timeout);
    // The routed transfer, from another thread of owner A, runs at once and releases the lock.
    Command routed = InitiateUpload(kNode, 0x1018, 2);
    std::future<bool> owner = RunElsewhere(*routed, kOwnerA);
    ASSERT_EQ(owner.wait_for(kBound), std::future_status::ready);
    EXPECT_TRUE(owner.get());
    ASSERT_EQ(waiting.wait_for(kBound), std::future_status::ready);
    EXPECT_TRUE(waiting.get());
    EXPECT_EQ(m_port.SentCommandBytes(), (Bytes{0xE0, 0x40, 0x40}));

    // An aborted indication keeps nothing.
    m_port.Respond([](const CCANopenFrame& request) {
        Bytes data(request.data.begin(), request.data.end());
        data[0] = 0x80;
        data[7] = 0x08;
        return std::vector<CCANopenFrame>{Frame(AnswerCobId(kNode), data)};
    });
    indication = NetworkIndication(kNode, 2, 5);
    ASSERT_TRUE(Run(*indication, kOwnerA));
    EXPECT_EQ(Returned<uint32_t>(*indication, 3), 0x08000000u);
    Command free = InitiateUpload(kNode, 0x1018, 1);
    std::future<bool> notWaiting = RunElsewhere(*free, kOwnerB);
    ASSERT_EQ(notWaiting.wait_for(kBound), std::future_status::ready);
}

TEST_F(CanOpenGatewayLockConcurrency, AnOwnerWaitsForTheLockNoLongerThanItsTimeOut)
{
    Command initiate = InitiateDownload(kNode, 0x2001, 0, {8, 0, 0, 0}, false, true);
    ASSERT_TRUE(Run(*initiate, kOwnerA));
    Command other = InitiateUpload(kNode, 0x1018, 1);
    std::future<bool> waiting = RunElsewhere(*other, kOwnerB, 100);
    const bool ended = waiting.wait_for(kBound) == std::future_status::ready;
    EXPECT_TRUE(ended);
    // A's transfer goes on and ends, which also frees a command that waits without bound.
    Command last = DownloadSegment(kNode, false, 0, true, {1});
    EXPECT_TRUE(Run(*last, kOwnerA));
    EXPECT_FALSE(waiting.get());
    if (ended)
    {
        EXPECT_EQ(ErrorCodeOf(*other), ErrorCode::kTimeout);
        EXPECT_EQ(m_port.SentCommandBytes(), (Bytes{0x21, 0x01}));
    }
}

TEST_F(CanOpenGatewayLockConcurrency, AnIndicationThatNoInitiateFollowsEndsWithItsOwnTimeOut)
{
    Command indication = NetworkIndication(kNode, 2, 5);
    ASSERT_TRUE(Run(*indication, kOwnerA, 100));
    Command other = InitiateUpload(kNode, 0x1018, 1);
    std::future<bool> waiting = RunElsewhere(*other, kOwnerB);
    const bool ended = waiting.wait_for(kBound) == std::future_status::ready;
    EXPECT_TRUE(ended);
    if (!ended)
    {
        // Frees the waiting command where the indication keeps the lock for good.
        Command routed = InitiateUpload(kNode, 0x1018, 2);
        Run(*routed, kOwnerA);
    }
    EXPECT_TRUE(waiting.get());
    if (!ended)
    {
        return;
    }
    // Before B's upload the server's route is aborted on the indication's COB-ID (SDO time-out).
    const std::vector<CCANopenFrame> sent = m_port.Sent();
    ASSERT_EQ(m_port.SentCommandBytes(), (Bytes{0xE0, 0x80, 0x40}));
    EXPECT_EQ(sent[1].cobId, RequestCobId(kNode));
    EXPECT_EQ((Bytes{sent[1].data.begin() + 4, sent[1].data.end()}), (Bytes{0x00, 0x00, 0x04, 0x05}));

    // The owner's late initiate would reach the controller's own objects: it fails, nothing sent.
    Command late = InitiateUpload(kNode, 0x1018, 2);
    EXPECT_FALSE(Run(*late, kOwnerA));
    EXPECT_EQ(ErrorCodeOf(*late), ErrorCode::kTimeout);
    EXPECT_EQ(m_port.SentCommandBytes().size(), 3u);
    // The indication is over: the owner's next initiate is an ordinary one, and B is not kept out.
    Command next = InitiateUpload(kNode, 0x1018, 2);
    EXPECT_TRUE(Run(*next, kOwnerA));
    Command free = InitiateUpload(kNode, 0x1018, 1);
    std::future<bool> notWaiting = RunElsewhere(*free, kOwnerB, 100);
    ASSERT_EQ(notWaiting.wait_for(kBound), std::future_status::ready);
    EXPECT_TRUE(notWaiting.get());
}

TEST_F(CanOpenGatewayLockConcurrency, AnAbortGoesOutWhileAnotherOwnersExchangeRunsAndLeavesItWhole)
{
    // The server answers A's upload only when the test says so.
    m_port.Respond([](const CCANopenFrame&) { return std::vector<CCANopenFrame>{}; });
    Command upload = InitiateUpload(kNode, 0x1018, 1);
    SetOwner(*upload, kOwnerA);
    upload->SetTimeout(2000);
    upload->SetGateway(&m_gateway);
    std::future<bool> running = std::async(std::launch::async, [&] {
        upload->Execute(&m_port, kHandle, 0);
        return upload->GetStatus() == CommandStatus::Successful;
    });
    ASSERT_TRUE(m_port.WaitForSent(1));
    Command abort = Abort(kNode, 0x2001, 0, 0x05040000);
    std::future<bool> aborted = RunElsewhere(*abort, kOwnerB);
    ASSERT_EQ(aborted.wait_for(kBound), std::future_status::ready);
    EXPECT_TRUE(aborted.get());
    EXPECT_EQ(running.wait_for(0ms), std::future_status::timeout);
    // A's request frame and the answer it awaits are untouched by the abort.
    m_port.Inject(Frame(AnswerCobId(kNode), {0x43, 0x18, 0x10, 0x01, 1, 2, 3, 4}));
    ASSERT_EQ(running.wait_for(kBound), std::future_status::ready);
    EXPECT_TRUE(running.get());
    EXPECT_EQ(ReturnedBytes(*upload, 6), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(m_port.SentCommandBytes(), (Bytes{0x40, 0x80}));
}
}

TEST(CanOpenGatewayAnswers, MatchesRequestPairsTheSpecifiersAndTheMultiplexer)
{
    struct SCase
    {
        Bytes request;
        Bytes answer;
        bool matches;
    };
    const SCase cases[] = {
        {{0x00}, {0x20}, true},                                   // download segment
        {{0x10}, {0x30}, true},                                   // its toggle is not compared
        {{0x00}, {0x60}, false},                                  // an initiate answer
        {{0x23, 0x00, 0x20, 0x01}, {0x60, 0x00, 0x20, 0x01}, true},  // initiate download
        {{0x23, 0x00, 0x20, 0x01}, {0x60, 0x00, 0x20, 0x02}, false},
        {{0x23, 0x00, 0x20, 0x01}, {0x60, 0x01, 0x20, 0x01}, false},
        {{0x40, 0x18, 0x10, 0x01}, {0x43, 0x18, 0x10, 0x01}, true},  // initiate upload
        {{0x40, 0x18, 0x10, 0x01}, {0x60, 0x18, 0x10, 0x01}, false},
        {{0x60}, {0x00, 0x18}, true},                             // upload segment
        {{0x70}, {0x40}, false},
        {{0xE0, 0x02, 0x00, 0x05}, {0xE0, 0x02, 0x00, 0x05}, true},  // network indication
        {{0xE0, 0x02, 0x00, 0x05}, {0xE0, 0x02, 0x00, 0x06}, false},
        {{0x00}, {0x80, 0x01, 0x02, 0x03}, true},                 // aborts: any multiplexer for a segment
        {{0x60}, {0x9F}, true},
        {{0x40, 0x18, 0x10, 0x01}, {0x80, 0x18, 0x10, 0x01}, true},  // the request's for an initiate
        {{0x40, 0x18, 0x10, 0x01}, {0x80, 0x18, 0x10, 0x00}, false},
        {{0x80}, {0x80}, true},
        {{0xA0}, {0xA0}, false},                                  // block transfers are not carried
        {{0xC0}, {0xC0}, false},
    };
    for (const SCase& test : cases)
    {
        Bytes request = test.request;
        Bytes answer = test.answer;
        request.resize(8, 0);
        answer.resize(8, 0);
        EXPECT_EQ(CGatewayCANopenToI::MatchesRequest(Frame(0x605, request), Frame(0x585, answer)), test.matches)
            << std::hex << int{request[0]} << " " << int{answer[0]};
    }
    // A remote frame and a frame without data answer nothing.
    CCANopenFrame remote = Frame(0x585, {0x20, 0, 0, 0, 0, 0, 0, 0});
    remote.rtr = 1;
    EXPECT_FALSE(CGatewayCANopenToI::MatchesRequest(Frame(0x605, Bytes(8, 0)), remote));
    CCANopenFrame empty;
    empty.cobId = 0x585;
    EXPECT_FALSE(CGatewayCANopenToI::MatchesRequest(Frame(0x605, {0x60, 0, 0, 0, 0, 0, 0, 0}), empty));
}

TEST(CanOpenGatewayAnswers, TheFrameKeepsAtMostEightBytesAndNeedsBytes)
{
    CCANopenFrame frame;
    const Bytes ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_TRUE(frame.Init(0x181, ten.data(), 10));
    EXPECT_EQ(frame.dlc, 8u);
    EXPECT_EQ(frame.data[7], 8u);
    EXPECT_FALSE(frame.Init(0x181, nullptr, 3));
    EXPECT_EQ(frame.cobId, 0u);
    EXPECT_EQ(frame.dlc, 0u);
    EXPECT_EQ(frame.data[0], 0u);
}

TEST(CanOpenGatewayAnswers, TheStackMakesTheGatewayOfTheInterfaceKind)
{
    const std::pair<const char*, const char*> cases[] = {
        {"CANopen_Adapter 0", ""},
        {"NI_CAN0", "GatewayCANopenToNI"},
        {"ixxat_USB-to-CAN V2 0", "GatewayCANopenToIXXAT"},
        {"Vector_VN1610 1", "GatewayCANopenToVector"},
        {"Kvaser_Leaf Light 0", "GatewayCANopenToKvaser"},
    };
    for (const auto& [interfaceName, producer] : cases)
    {
        SCOPED_TRACE(interfaceName);
        CProtocolStack_CANopen stack;
        ASSERT_TRUE(stack.CreateGateway(interfaceName));
        CGateway* gateway = stack.GetGateway();
        ASSERT_NE(dynamic_cast<CGatewayCANopenToI*>(gateway), nullptr);
        CStdStr name;
        EXPECT_EQ(gateway->GetProducerName(name), *producer != '\0');
        EXPECT_EQ(name, producer);
        // A clone is of the same class, and the leaves stamp their producer again.
        const std::unique_ptr<CGateway> clone = gateway->Clone();
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(typeid(*clone), typeid(*gateway));
        ASSERT_TRUE(clone->InitErrorHandling());
        CStdStr cloneName;
        clone->GetProducerName(cloneName);
        EXPECT_EQ(cloneName, producer);
    }
    CProtocolStack_CANopen stack;
    EXPECT_FALSE(stack.CreateGateway("Peak_USB"));
}
