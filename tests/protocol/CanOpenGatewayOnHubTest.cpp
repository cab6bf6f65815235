// The "CANopen" stack through the protocol stack manager on an IXXAT stand-in adapter of the
// simulated CAN bus, with a raw hub client as the SDO server that answers from a script: the
// request frames byte for byte and as tshark decodes the hub's capture, the returns taken from
// the answers, answers of another multiplexer, aborts, time-outs, refused data and the commands
// this gateway does not carry.
#include "core/error/ErrorCodes.h"
#include "protocol/ProtocolStackManager.h"
#include "simulator/launcher/CanHubRawClient.h"
#include "tests/protocol/CanOpenCommands.h"
#include "tests/support/SimulatedCanBus.h"
#include "tests/support/Tshark.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

namespace
{
using namespace CanOpenTest;
using C = CCommand_PS_CANopen;
using Frame = CCanHubRawClient::SFrame;
using Clock = std::chrono::steady_clock;

constexpr const char* kStack = "CANopen";

// One adapter of the bus: its stand-in's line in the adapter file, its interface kind, name and port,
// and the producer of the errors its gateway sets.
struct SAdapter
{
    const char* line;
    const char* kind;
    const char* interfaceName;
    const char* portName;
    const char* producer;
};

// The first entry serves every plain TEST_F; the parameterised suite at the end runs once per
// entry. The kind also becomes the suffix of a test name there, so it has to be unique and purely
// alphanumeric.
const SAdapter kAdapters[] = {
    {"vci | USB-to-CAN V2 | HW000001 | 2 | HS\n", "IXXAT", "IXXAT_USB-to-CAN V2 0", "CAN0", "GatewayCANopenToIXXAT"},
    {"vector | VN1610 | 1001 | 2 | HS\n", "Vector", "Vector_VN1610 Channel 2", "CAN0", "GatewayCANopenToVector"},
    {"kvaser | Leaf Light v2 | 23456 | 1 | HS\n", "Kvaser", "Kvaser_Leaf Light v2 0", "CAN0", "GatewayCANopenToKvaser"},
    {"xnet | NI PCI-8512 | 01A2B3C4 | 2 | HS\n", "NI", "NI_PCI-8512 0", "CAN1", "GatewayCANopenToNI"},
};
constexpr uint8_t kNode = 5;
// Used for the set-up handshake; no request or scripted answer below uses this identifier, so the
// ping cannot be mistaken for one.
constexpr uint32_t kPing = 0x7FE;
// The bit in a frame's flags that marks a remote request, which carries a length but no data.
constexpr uint8_t kRemoteFlag = 0x02;

// The length is taken from data, and the copy has no bound of its own, so data must fit the
// frame's data array. Callers that need a length different from the data change dlc afterwards.
Frame MakeFrame(uint32_t identifier, const Bytes& data, uint8_t flags = 0)
{
    Frame frame;
    frame.identifier = identifier;
    frame.flags = flags;
    frame.dlc = static_cast<uint8_t>(data.size());
    std::copy(data.begin(), data.end(), frame.data.begin());
    return frame;
}

// An SDO answer of the server of kNode.
Frame Answer(const Bytes& data)
{
    return MakeFrame(AnswerCobId(kNode), data);
}

// "identifier flags dlc: eight data bytes", as the tests compare frames.
std::string Describe(const Frame& frame)
{
    std::ostringstream text;
    // The int{} conversions make the bytes print as numbers, since a stream writes a uint8_t as a
    // character. Hexadecimal without padding: 0x605 with 2F 00 20 01 AB 00 00 00 gives "605 0 8:
    // 2f 0 20 1 ab 0 0 0".
    text << std::hex << frame.identifier << " " << int{frame.flags} << " " << int{frame.dlc} << ":";
    for (const uint8_t byte : frame.data)
    {
        text << " " << int{byte};
    }
    return text.str();
}

// A dlc of -1 keeps the length of data. An explicit one is needed for a remote request, which
// announces a length without data: (0x281, {}, kRemoteFlag, 2) describes a frame of length 2.
std::string Describe(uint32_t identifier, const Bytes& data, uint8_t flags = 0, int dlc = -1)
{
    Frame frame = MakeFrame(identifier, data, flags);
    if (dlc >= 0)
    {
        frame.dlc = static_cast<uint8_t>(dlc);
    }
    return Describe(frame);
}

long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class CanOpenGatewayOnHub : public ::testing::Test
{
protected:
    using Responder = std::function<std::vector<Frame>(const Frame& request)>;

    void SetUp() override { Open(kAdapters[0]); }

    // A failed ASSERT leaves just this function, with whatever was built so far; TearDown copes
    // with that state. SetUp has nothing after this call, and GoogleTest skips the test body after
    // a fatal failure in SetUp.
    void Open(const SAdapter& adapter)
    {
        ASSERT_TRUE(m_bus.Start(true));
        m_bus.WriteAdapters(adapter.line);
        ASSERT_TRUE(m_raw.Connect(m_bus.GetPort()));
        m_manager = std::make_unique<CProtocolStackManager>(0x4E63);
        ASSERT_TRUE(m_manager->AddProtocolStackInterface(kStack, adapter.kind, nullptr));
        CErrorInfo error;
        m_handle = m_manager->OpenProtocolStackHandle(kStack, adapter.interfaceName, adapter.portName, &error);
        ASSERT_NE(m_handle, 0u) << std::hex << error.GetErrorCode();
        // Once the adapter has the raw client's frame, both are on the bus.
        ASSERT_TRUE(m_raw.Send(MakeFrame(kPing, {1})));
        // Parameter 0 is the identifier to wait for and parameter 2 the command's own wait, here
        // 2000 ms, longer than the 300 ms Run sets by default.
        C ping(C::kReadCanFrame);
        Set<uint32_t>(ping, 0, kPing);
        Set<uint32_t>(ping, 2, 2000);
        ASSERT_TRUE(Run(ping)) << std::hex << ErrorCodeOf(ping);
        // Started last, so the ping exchange is over before a second thread uses m_raw, and every
        // entry of m_requests comes from the test itself.
        m_server = std::thread([this] { Serve(); });
    }

    // Also runs after a failed set-up, hence the checks: the thread may not have started, or the
    // tshark test may have joined it already, and the manager may not exist. The join is
    // essential, because destroying a joinable std::thread terminates the process.
    void TearDown() override
    {
        m_stop = true;
        if (m_server.joinable())
        {
            m_server.join();
        }
        if (m_manager)
        {
            m_manager->CloseAllProtocolStackHandles(nullptr);
        }
    }

    // The server: records every frame the adapter sends and sends the responder's answers. A
    // client's SDO abort is not answered, as no server answers one: an answer to the abort that
    // follows a time-out would arrive while the next case runs.
    void Serve()
    {
        while (!m_stop)
        {
            Frame request;
            // The wait of 20 ms bounds how long the loop takes to notice m_stop, and so how long
            // the join lasts.
            if (!m_raw.Receive(20, request))
            {
                continue;
            }
            // Answers are collected under the lock but sent after it is released, so a test thread
            // in Requests or Respond does not wait for the sending. The request is recorded before
            // its answer goes out: once a command has its answer, its request is already in the
            // list.
            std::vector<Frame> answers;
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(request);
                // Clearing the low seven bits removes the node number: 0x605 becomes 0x600, the
                // base of SDO requests. Command byte 0x80 is the abort. The abort is still
                // recorded above, so tests can compare it.
                const bool clientAbort =
                    (request.identifier & ~0x7Fu) == 0x600 && request.dlc > 0 && request.data[0] == 0x80;
                // Until the first Respond the function is empty, and calling an empty
                // std::function throws.
                if (m_responder && !clientAbort)
                {
                    answers = m_responder(request);
                }
            }
            for (const Frame& answer : answers)
            {
                m_raw.Send(answer);
            }
        }
    }

    // The responder runs on the server thread with m_mutex held. It must therefore not call
    // Respond or Requests, which take the same non-recursive mutex, and whatever it captures by
    // reference must outlive its use. When this returns, no call of the previous responder is
    // still running.
    void Respond(Responder responder)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_responder = std::move(responder);
    }

    // The frames the adapter sent, once there are at least count of them (bounded wait).
    std::vector<std::string> Requests(size_t count = 0)
    {
        // A command that gets no answer, such as NMT, can return before the server thread has read
        // its frame, hence the polling. After two seconds the list is returned however short it
        // is, so callers have to check its size. A count of 0 returns at once.
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        for (;;)
        {
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                if (m_requests.size() >= count || Clock::now() >= deadline)
                {
                    std::vector<std::string> texts;
                    for (const Frame& frame : m_requests)
                    {
                        texts.push_back(Describe(frame));
                    }
                    return texts;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // The last frame the adapter sent, once the count is reached.
    std::string LastRequest(size_t count)
    {
        const std::vector<std::string> requests = Requests(count);
        // The count must match exactly. A surplus frame gives "no frame 3" instead of a
        // description, so a command that should have sent nothing is noticed at the next
        // comparison.
        return requests.size() == count ? requests.back() : "no frame " + std::to_string(count);
    }

    // Success needs both the manager's return value and the command's own status. An SDO abort
    // from the server counts as success here; tests find it in the abort code among the returns.
    bool Run(CCommandRoot& command, uint32_t timeout = 300)
    {
        command.SetTimeout(timeout);
        return m_manager->ExecuteCommand(&command, m_handle, 0) && command.GetStatus() == CommandStatus::Successful;
    }

    // Members are destroyed in reverse order, so the manager goes before the raw client and the
    // bus it works on. Keep m_bus first.
    CSimulatedCanBus m_bus;
    CCanHubRawClient m_raw;
    std::unique_ptr<CProtocolStackManager> m_manager;
    uint32_t m_handle = 0;
    std::thread m_server;
    // Written by the test thread and read by the server thread without the mutex, hence atomic.
    std::atomic<bool> m_stop{false};
    // Guards m_responder and m_requests, the two members both threads touch.
    std::mutex m_mutex;
    Responder m_responder;
    std::vector<Frame> m_requests;
};

// A server of kNode that takes every download, sends a 10-byte object on upload in two segments,
// answers LSS requests and the remote request on 0x281.
std::vector<Frame> PlainServer(const Frame& request)
{
    // The server keeps no state: each answer follows from the request alone. The toggle bit
    // selects the upload segment, so a test may ask for the second segment without having fetched
    // the first.
    const uint8_t command = request.data[0];
    if (request.identifier == RequestCobId(kNode))
    {
        // The top three bits are the client's command specifier: 0x2F gives 1, 0x40 gives 2, 0x70
        // gives 3 and 0xE0 gives 7.
        switch (command >> 5)
        {
        case 0:  // download segment: confirmed with its toggle
            // 0x20 is the confirmation and bit 4 the toggle, echoed from the request: 0x1F is
            // answered with 0x30, 0x00 with 0x20.
            return {Answer({static_cast<uint8_t>(0x20 | (command & 0x10)), 0, 0, 0, 0, 0, 0, 0})};
        case 1:
            return {Answer(AnswerData(request.data, 0x60))};
        case 2:  // segmented, size indicated: 10 bytes
            // 0x41 is specifier 2 with s set and e clear, so the four bytes hold the object's
            // size, low byte first, and not the object itself.
            return {Answer(AnswerData(request.data, 0x41, {10, 0, 0, 0}))};
        case 3:  // the first segment 7 bytes, the second 3 bytes (n 4) and the last
            // 0x19 is toggle 0x10, n 4 in bits 1 to 3 (0x08) and c 0x01. Of seven data bytes, 7 -
            // 4 = 3 count. 0x00 means seven used bytes and more to follow.
            return {(command & 0x10) == 0 ? Answer({0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g'})
                                          : Answer({0x19, 'h', 'i', 'j', 0, 0, 0, 0})};
        case 7:
            return {Answer(AnswerData(request.data, 0xE0))};
        default:
            return {};
        }
    }
    if (request.identifier == 0x7E5)
    {
        // LSS requests travel on 0x7E5 and answers on 0x7E4. This answer goes out as soon as the
        // request is read, so it may reach the adapter before the test runs its read command.
        return {MakeFrame(0x7E4, {0x5E, 0, 0, 0, 0, 0, 0, 0})};
    }
    if (request.identifier == 0x281 && (request.flags & kRemoteFlag) != 0)
    {
        return {MakeFrame(0x281, {9, 8})};
    }
    return {};
}
}

TEST_F(CanOpenGatewayOnHub, RequestsGoOutAsCiA301FramesAndAnswersFillTheReturns)
{
    Respond(PlainServer);
    const uint32_t to = RequestCobId(kNode);
    // Counts the frames the adapter should have sent so far. It is raised for every command that
    // sends, also where the frame is not compared, and left alone for a refused one.
    size_t sent = 0;

    // Expedited downloads: n is sent only with e and s both set.
    Command download = InitiateDownload(kNode, 0x2000, 1, {0xAB}, true, true, 3);
    ASSERT_TRUE(Run(*download)) << std::hex << ErrorCodeOf(*download);
    // 0x2F is specifier 1 (0x20), n 3 shifted by two (0x0C), e (0x02) and s (0x01). The index
    // 0x2000 follows low byte first, then the subindex.
    EXPECT_EQ(LastRequest(++sent), Describe(to, {0x2F, 0x00, 0x20, 0x01, 0xAB, 0, 0, 0}));
    EXPECT_EQ(Returned<uint32_t>(*download, 0), AnswerCobId(kNode));
    EXPECT_EQ(Returned<uint16_t>(*download, 1), 0x2000u);
    EXPECT_EQ(Returned<uint8_t>(*download, 2), 1u);
    EXPECT_EQ(Returned<uint32_t>(*download, 3), 0u);
    download = InitiateDownload(kNode, 0x2000, 2, {1, 2, 3, 4}, true, false, 3);
    ASSERT_TRUE(Run(*download));
    // The same n of 3 is passed, but s is clear, so the command byte is just 0x20 + 0x02 and all
    // four data bytes go out.
    EXPECT_EQ(LastRequest(++sent), Describe(to, {0x22, 0x00, 0x20, 0x02, 1, 2, 3, 4}));

    // A segmented download: the size in the initiate, then segments with t, n (at most 7) and c.
    download = InitiateDownload(kNode, 0x2001, 0, {14, 0, 0, 0}, false, true);
    ASSERT_TRUE(Run(*download));
    EXPECT_EQ(LastRequest(++sent), Describe(to, {0x21, 0x01, 0x20, 0x00, 14, 0, 0, 0}));
    Command segment = DownloadSegment(kNode, false, 0, false, {1, 2, 3, 4, 5, 6, 7});
    ASSERT_TRUE(Run(*segment)) << std::hex << ErrorCodeOf(*segment);
    EXPECT_EQ(LastRequest(++sent), Describe(to, {0x00, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Returned<uint32_t>(*segment, 1), 0u);
    segment = DownloadSegment(kNode, true, 9, true, {8, 9, 10, 11, 12, 13, 14});
    ASSERT_TRUE(Run(*segment));
    // The n of 9 is limited to 7: toggle 0x10, 7 shifted by one (0x0E) and c 0x01 make 0x1F. The
    // seven data bytes are sent unchanged although n declares them unused.
    EXPECT_EQ(LastRequest(++sent), Describe(to, {0x1F, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(Returned<uint32_t>(*segment, 0), AnswerCobId(kNode));
    EXPECT_EQ(Returned<uint32_t>(*segment, 1), 1u);
    // The last segment ended the transfer: a further one has no lock to run under.
    segment = DownloadSegment(kNode, false, 0, true, {1});
    EXPECT_FALSE(Run(*segment));
    // Refused before anything is sent, so the counter stays as it is.
    EXPECT_EQ(ErrorCodeOf(*segment), ErrorCode::kFunctionNotSupported);

    // A segmented upload.
    Command upload = InitiateUpload(kNode, 0x1008, 0);
    ASSERT_TRUE(Run(*upload));
    EXPECT_EQ(LastRequest(++sent), Describe(to, {0x40, 0x08, 0x10, 0x00, 0, 0, 0, 0}));
    // Returns 1 and 2 are the e and s bits of the answer's 0x41: not expedited, size indicated.
    // Return 6 then holds the size, 10, and not object data.
    EXPECT_EQ(Returned<uint32_t>(*upload, 1), 0u);
    EXPECT_EQ(Returned<uint32_t>(*upload, 2), 1u);
    EXPECT_EQ(Returned<uint16_t>(*upload, 4), 0x1008u);
    EXPECT_EQ(ReturnedBytes(*upload, 6), (Bytes{10, 0, 0, 0}));
    Command uploadSegment = UploadSegment(kNode, false);
    ASSERT_TRUE(Run(*uploadSegment));
    EXPECT_EQ(LastRequest(++sent), Describe(to, {0x60, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ReturnedBytes(*uploadSegment, 4), (Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g'}));
    EXPECT_EQ(Returned<uint32_t>(*uploadSegment, 3), 0u);
    uploadSegment = UploadSegment(kNode, true);
    ASSERT_TRUE(Run(*uploadSegment));
    EXPECT_EQ(LastRequest(++sent), Describe(to, {0x70, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Returned<uint32_t>(*uploadSegment, 1), 1u);
    EXPECT_EQ(Returned<uint8_t>(*uploadSegment, 2), 4u);
    EXPECT_EQ(Returned<uint32_t>(*uploadSegment, 3), 1u);
    // All seven bytes come back, padding included. The caller has to cut them with n from return
    // 2: 7 - 4 leaves "hij".
    EXPECT_EQ(ReturnedBytes(*uploadSegment, 4), (Bytes{'h', 'i', 'j', 0, 0, 0, 0}));

    // The abort, the network indication, NMT, raw frames and LSS.
    Command abort = Abort(kNode, 0x1008, 0, 0x08000000);
    ASSERT_TRUE(Run(*abort));
    // The abort code goes out low byte first, which puts the 0x08 last. The server sends nothing
    // back, so the command succeeds without an answer.
    EXPECT_EQ(LastRequest(++sent), Describe(to, {0x80, 0x08, 0x10, 0x00, 0x00, 0x00, 0x00, 0x08}));
    Command indication = NetworkIndication(kNode, 2, 7);
    ASSERT_TRUE(Run(*indication));
    // The 2 takes two bytes, low byte first, and the 7 the byte after it, where an initiate has
    // its index and subindex.
    EXPECT_EQ(LastRequest(++sent), Describe(to, {0xE0, 0x02, 0x00, 0x07, 0, 0, 0, 0}));
    EXPECT_EQ(Returned<uint16_t>(*indication, 1), 2u);
    EXPECT_EQ(Returned<uint8_t>(*indication, 2), 7u);
    // The indication's owner keeps the lock for the routed transfer, which releases it.
    upload = InitiateUpload(kNode, 0x1008, 0);
    ASSERT_TRUE(Run(*upload));
    ++sent;
    uploadSegment = UploadSegment(kNode, false);
    ASSERT_TRUE(Run(*uploadSegment));
    uploadSegment = UploadSegment(kNode, true);
    ASSERT_TRUE(Run(*uploadSegment));
    sent += 2;

    C nmt(C::kSendNmtService);
    Set<uint8_t>(nmt, 0, 0x81);
    Set<uint8_t>(nmt, 1, kNode);
    ASSERT_TRUE(Run(nmt));
    // NMT goes to identifier 0 as two bytes, command and node, and no one answers, so this
    // comparison relies on the bounded wait in Requests.
    EXPECT_EQ(LastRequest(++sent), Describe(0, {0x81, kNode}));
    C frame(C::kSendCanFrame);
    Set<uint32_t>(frame, 0, 0x181);
    Set<uint8_t>(frame, 1, 8);  // not used: the data's own length counts
    SetBytes(frame, 2, {1, 2, 3});
    ASSERT_TRUE(Run(frame));
    EXPECT_EQ(LastRequest(++sent), Describe(0x181, {1, 2, 3}));
    C request(C::kRequestCanFrame);
    Set<uint32_t>(request, 0, 0x281);
    Set<uint8_t>(request, 1, 2);
    ASSERT_TRUE(Run(request)) << std::hex << ErrorCodeOf(request);
    EXPECT_EQ(LastRequest(++sent), Describe(0x281, {}, kRemoteFlag, 2));
    EXPECT_EQ(ReturnedBytes(request, 0), (Bytes{9, 8}));
    C lss(C::kSendLssFrame);
    SetBytes(lss, 0, {0x04, 0x01});
    ASSERT_TRUE(Run(lss));
    // The frame keeps the data's own length of 2 and is not filled up to eight bytes.
    EXPECT_EQ(LastRequest(++sent), Describe(0x7E5, {0x04, 0x01}));
    C lssAnswer(C::kReadLssFrame);
    ASSERT_TRUE(Run(lssAnswer)) << std::hex << ErrorCodeOf(lssAnswer);
    EXPECT_EQ(ReturnedBytes(lssAnswer, 0), (Bytes{0x5E, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(CanOpenGatewayOnHub, TsharkDecodesTheRequestsAsCanOpen)
{
    if (!IsOnPath("tshark"))
    {
        GTEST_SKIP() << "tshark is not installed (scripts/install-deps installs it)";
    }
    Respond(PlainServer);
    Command download = InitiateDownload(kNode, 0x2000, 1, {0xAB}, true, true, 3);
    ASSERT_TRUE(Run(*download));
    download = InitiateDownload(kNode, 0x2001, 0, {14, 0, 0, 0}, false, true);
    ASSERT_TRUE(Run(*download));
    // Starts with toggle 1 and the last-segment bit at once, so one frame shows t, n and c all
    // set. The plain server echoes whatever toggle it gets, so the command still succeeds.
    Command segment = DownloadSegment(kNode, true, 9, true, {8, 9, 10, 11, 12, 13, 14});
    ASSERT_TRUE(Run(*segment));
    Command upload = InitiateUpload(kNode, 0x1008, 0);
    ASSERT_TRUE(Run(*upload));
    Command uploadSegment = UploadSegment(kNode, true);
    ASSERT_TRUE(Run(*uploadSegment));
    Command abort = Abort(kNode, 0x1008, 0, 0x08000000);
    ASSERT_TRUE(Run(*abort));
    C nmt(C::kSendNmtService);
    Set<uint8_t>(nmt, 0, 0x81);
    Set<uint8_t>(nmt, 1, kNode);
    ASSERT_TRUE(Run(nmt));
    C lss(C::kSendLssFrame);
    SetBytes(lss, 0, {0x04, 0x01, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(Run(lss));
    // The NMT command has no answer to wait for and the LSS command does not read its own, so wait
    // until the server has seen all eight requests before stopping anything.
    ASSERT_EQ(Requests(8).size(), 8u);
    m_stop = true;
    // Serve finishes the answers of the request in hand before it looks at m_stop, so the join
    // lets the LSS answer out before the hub stops. Stopping the hub comes before tshark reads its
    // capture.
    m_server.join();
    m_bus.StopHub();
    std::string text;
    ASSERT_TRUE(RunTshark(m_bus.GetCapturePath(),
                          {"can.id", "canopen.sdo.ccs", "canopen.sdo.scs", "canopen.sdo.e", "canopen.sdo.s",
                           "canopen.sdo.n", "canopen.sdo.toggle", "canopen.sdo.c", "canopen.sdo.main_idx",
                           "canopen.sdo.abort_code", "canopen.nmt_ctrl.cd", "canopen.nmt_ctrl.node_id",
                           "canopen.lss.cs"},
                          m_bus.GetCapturePath() + ".txt", text, {"-d", "can.subdissector,canopen"}));
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
    {
        lines.push_back(line);
    }
    // The ping of the set-up first, then each request and, but for the abort, NMT and LSS request,
    // the server's answer. Fields: identifier (decimal), ccs, scs, e, s, n, t, c, index, abort
    // code, NMT command and node, LSS command.
    ASSERT_GE(lines.size(), 15u) << text;
    const std::vector<std::string> requests = {
        lines[1], lines[3], lines[5], lines[7], lines[9], lines[11], lines[12], lines[13],
    };
    // Tabs separate the thirteen fields, and one a frame does not have stays empty. 1541 is 0x605
    // and 2021 is 0x7E5. The first row reads: ccs 1, no scs, e 1, s 1, n 3, no toggle or c, index
    // 0x2000.
    EXPECT_EQ(requests, (std::vector<std::string>{
                            "1541\t1\t\t1\t1\t3\t\t\t0x2000\t\t\t\t",
                            "1541\t1\t\t0\t1\t0\t\t\t0x2001\t\t\t\t",
                            "1541\t0\t\t\t\t7\t1\t1\t\t\t\t\t",
                            "1541\t2\t\t\t\t\t\t\t0x1008\t\t\t\t",
                            "1541\t3\t\t\t\t\t1\t\t\t\t\t\t",
                            "1541\t4\t\t\t\t\t\t\t0x1008\t0x08000000\t\t\t",
                            "0\t\t\t\t\t\t\t\t\t\t0x81\t0x05\t",
                            "2021\t\t\t\t\t\t\t\t\t\t\t\t0x04",
                        }))
        << text;
}

TEST_F(CanOpenGatewayOnHub, OnlyAnswersOfAnotherMultiplexerGiveSdoResponseNotReceived)
{
    // Answers to an initiate upload of 0x1018 sub 1, and what the command ends with.
    struct SCase
    {
        const char* name;
        std::vector<Bytes> answers;
        // The error code the command must end with; 0 means it must succeed.
        uint32_t code;
        // Expected in return 7. It is non-zero where the server aborted this very request, which
        // is a successful command and not an error.
        uint32_t abortCode;
    };
    // An initiate skips answers that do not fit its index, subindex and service and goes on
    // waiting, so a right answer after a wrong one still counts. At the time-out the error tells
    // the two failures apart: kSdoResponseNotReceived if unfitting answers came, kCanReceiveFrame
    // if nothing did. 0x43 is an expedited upload answer with four data bytes; the abort bytes 00
    // 00 02 06 read as 0x06020000.
    const SCase cases[] = {
        {"another subindex, then the right one", {{0x43, 0x18, 0x10, 0x02, 9, 9, 9, 9}, {0x43, 0x18, 0x10, 0x01, 1, 2, 3, 4}},
         0, 0},
        {"another index twice", {{0x43, 0x17, 0x10, 0x01, 1, 2, 3, 4}, {0x43, 0x19, 0x10, 0x01, 1, 2, 3, 4}},
         ErrorCode::kSdoResponseNotReceived, 0},
        {"a download answer", {{0x60, 0x18, 0x10, 0x01, 0, 0, 0, 0}}, ErrorCode::kSdoResponseNotReceived, 0},
        {"an abort of another subindex", {{0x80, 0x18, 0x10, 0x02, 0, 0, 2, 6}}, ErrorCode::kSdoResponseNotReceived,
         0},
        {"an abort of the request", {{0x80, 0x18, 0x10, 0x01, 0x00, 0x00, 0x02, 0x06}}, 0, 0x06020000},
        {"none", {}, ErrorCode::kCanReceiveFrame, 0},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Captures the current case by reference. That holds because the array outlives the loop
        // and the next pass installs a new responder before it runs its command.
        Respond([&](const Frame&) {
            std::vector<Frame> frames;
            for (const Bytes& answer : test.answers)
            {
                frames.push_back(Answer(answer));
            }
            return frames;
        });
        Command upload = InitiateUpload(kNode, 0x1018, 1);
        // The cases without a fitting answer wait out this whole time, so it is shorter than the
        // default.
        const bool ok = Run(*upload, 150);
        EXPECT_EQ(ok, test.code == 0);
        CErrorInfo error;
        upload->GetErrorInfo(&error);
        EXPECT_EQ(error.GetErrorCode(), test.code);
        if (test.code == ErrorCode::kSdoResponseNotReceived)
        {
            // The gateway's own errors carry the adapter kind's gateway as producer.
            ASSERT_NE(error.GetProducer(), nullptr);
            EXPECT_EQ(error.GetProducer()->GetProducerName(), "GatewayCANopenToIXXAT");
        }
        EXPECT_EQ(Returned<uint32_t>(*upload, 7), test.abortCode);
        if (ok && test.abortCode == 0)
        {
            EXPECT_EQ(ReturnedBytes(*upload, 6), (Bytes{1, 2, 3, 4}));
            EXPECT_EQ(Returned<uint32_t>(*upload, 1), 1u);
        }
        if (ok && test.abortCode != 0)
        {
            // After an abort the data return is four zero bytes, so a caller must look at the
            // abort code before using it. The answer's identifier is filled in all the same.
            EXPECT_EQ(ReturnedBytes(*upload, 6), (Bytes{0, 0, 0, 0}));
            EXPECT_EQ(Returned<uint32_t>(*upload, 0), AnswerCobId(kNode));
        }
        // Every outcome leaves the lock free: a segment has none to run under.
        Command segment = UploadSegment(kNode, false);
        EXPECT_FALSE(Run(*segment));
        EXPECT_EQ(ErrorCodeOf(*segment), ErrorCode::kFunctionNotSupported);
    }
}

TEST_F(CanOpenGatewayOnHub, AnAbortOfAnyMultiplexerEndsASegmentAsASuccessfulCommand)
{
    Respond([](const Frame& request) {
        // Accepts the initiate and answers everything else with an abort of index 0, subindex 0,
        // which differs from the 0x2001 being written. Segment requests carry no index, so such an
        // abort still ends the segment, whereas an initiate ignores one that does not match.
        if ((request.data[0] >> 5) == 1)
        {
            return std::vector<Frame>{Answer(AnswerData(request.data, 0x60))};
        }
        return std::vector<Frame>{Answer({0x80, 0, 0, 0, 0x00, 0x00, 0x03, 0x05})};
    });
    Command download = InitiateDownload(kNode, 0x2001, 0, {20, 0, 0, 0}, false, true);
    ASSERT_TRUE(Run(*download));
    Command segment = DownloadSegment(kNode, false, 0, false, {1, 2, 3, 4, 5, 6, 7});
    ASSERT_TRUE(Run(*segment)) << std::hex << ErrorCodeOf(*segment);
    EXPECT_EQ(Returned<uint32_t>(*segment, 2), 0x05030000u);
    EXPECT_EQ(Returned<uint32_t>(*segment, 0), AnswerCobId(kNode));
    // The abort released the lock.
    segment = DownloadSegment(kNode, true, 0, false, {1, 2, 3, 4, 5, 6, 7});
    EXPECT_FALSE(Run(*segment));
    EXPECT_EQ(ErrorCodeOf(*segment), ErrorCode::kFunctionNotSupported);
    // The initiate and the first segment; the second segment was refused without a frame.
    EXPECT_EQ(Requests(2).size(), 2u);
}

TEST_F(CanOpenGatewayOnHub, ReadLssFrameWaitsItsTimeoutForAFrameOn0x7E4)
{
    // A frame on another identifier does not count.
    Respond([](const Frame&) { return std::vector<Frame>{MakeFrame(0x7E5, {0x5E})}; });
    C lss(C::kSendLssFrame);
    SetBytes(lss, 0, {0x5E, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(Run(lss));
    C read(C::kReadLssFrame);
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(Run(read));
    const long long elapsed = MillisecondsSince(start);
    EXPECT_EQ(ErrorCodeOf(read), ErrorCode::kCanFrameNotReceived);
    // The lower bound shows that the command goes on waiting after the frame on 0x7E5 instead of
    // ending with it. The upper bound is wide to allow for a slow machine.
    EXPECT_GE(elapsed, 90);
    EXPECT_LT(elapsed, 100 + 500);
    EXPECT_TRUE(ReturnedBytes(read, 0).empty());
    // Read CAN Frame likewise, with its own time-out (0: one attempt) and any length.
    C readFrame(C::kReadCanFrame);
    Set<uint32_t>(readFrame, 0, 0x181);
    // The length of 2 does not filter: the five-byte frame below is accepted and returned whole.
    Set<uint8_t>(readFrame, 1, 2);
    Set<uint32_t>(readFrame, 2, 0);
    EXPECT_FALSE(Run(readFrame));
    EXPECT_EQ(ErrorCodeOf(readFrame), ErrorCode::kCanFrameNotReceived);
    ASSERT_TRUE(m_raw.Send(MakeFrame(0x181, {1, 2, 3, 4, 5})));
    // Raised from 0, because the frame just sent may still be on its way to the adapter.
    Set<uint32_t>(readFrame, 2, 1000);
    ASSERT_TRUE(Run(readFrame));
    EXPECT_EQ(ReturnedBytes(readFrame, 0), (Bytes{1, 2, 3, 4, 5}));
    // A remote request nobody answers.
    C request(C::kRequestCanFrame);
    // The responder is still installed and reacts to this request with its frame on 0x7E5. That is
    // not the requested identifier, so the command ends with its own error code, different from
    // that of the plain reads.
    Set<uint32_t>(request, 0, 0x282);
    Set<uint8_t>(request, 1, 4);
    EXPECT_FALSE(Run(request, 100));
    EXPECT_EQ(ErrorCodeOf(request), ErrorCode::kRequestedCanFrameNotReceived);
}

TEST_F(CanOpenGatewayOnHub, WhatTheGatewayDoesNotCarryOrRefusesSendsNothing)
{
    Respond(PlainServer);
    struct SCase
    {
        const char* name;
        // Owns its command, which is why the array is filled by moving and the loop below takes
        // its entries by non-const reference.
        Command command;
        uint32_t code;
    };
    auto cleanup = std::make_unique<C>(C::kCleanupCommunication);
    Set<uint32_t>(*cleanup, 0, 1);
    auto unknown = std::make_unique<C>(C::kCleanupCommunication);
    // Built from a known command and then given another id, so the gateway meets an id it has no
    // entry for.
    unknown->SetNameAndId("Unknown", 7);
    auto frameWithoutData = std::make_unique<C>(C::kSendCanFrame);
    // Parameter 2, the data, is deliberately left unset.
    Set<uint32_t>(*frameWithoutData, 0, 0x181);
    Set<uint8_t>(*frameWithoutData, 1, 0);
    auto frameOfNineBytes = std::make_unique<C>(C::kSendCanFrame);
    Set<uint32_t>(*frameOfNineBytes, 0, 0x181);
    SetBytes(*frameOfNineBytes, 2, Bytes(9, 1));
    auto lssWithoutData = std::make_unique<C>(C::kSendLssFrame);
    SCase cases[] = {
        {"Cleanup Communication", std::move(cleanup), ErrorCode::kFunctionNotSupported},
        {"an id outside the catalogue", std::move(unknown), ErrorCode::kFunctionNotSupported},
        {"a segment without initiate", DownloadSegment(kNode, false, 0, false, {1, 2}),
         ErrorCode::kFunctionNotSupported},
        {"an upload segment without initiate", UploadSegment(kNode, false), ErrorCode::kFunctionNotSupported},
        {"an initiate download without data", InitiateDownload(kNode, 0x2000, 1, {}), ErrorCode::kBadParameter},
        {"an initiate download of 5 bytes", InitiateDownload(kNode, 0x2000, 1, {1, 2, 3, 4, 5}),
         ErrorCode::kBadParameter},
        {"a CAN frame without data", std::move(frameWithoutData), ErrorCode::kBadParameter},
        {"a CAN frame of 9 bytes", std::move(frameOfNineBytes), ErrorCode::kBadParameter},
        {"an LSS frame without data", std::move(lssWithoutData), ErrorCode::kBadParameter},
    };
    for (SCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_FALSE(Run(*test.command));
        EXPECT_EQ(ErrorCodeOf(*test.command), test.code);
    }
    // A segment without data within a transfer: refused, and the transfer is over.
    Command download = InitiateDownload(kNode, 0x2001, 0, {20, 0, 0, 0}, false, true);
    ASSERT_TRUE(Run(*download));
    Command segment = DownloadSegment(kNode, false, 0, false, {});
    EXPECT_FALSE(Run(*segment));
    EXPECT_EQ(ErrorCodeOf(*segment), ErrorCode::kBadParameter);
    segment = DownloadSegment(kNode, false, 0, false, Bytes(8, 1));
    EXPECT_FALSE(Run(*segment));
    // Eight bytes are too many for a segment, yet the error is not kBadParameter: the refused
    // empty segment released the lock, and the check for a running transfer comes before the check
    // of the data.
    EXPECT_EQ(ErrorCodeOf(*segment), ErrorCode::kFunctionNotSupported);
    // Only the initiate reached the bus, and no frame on the NMT identifier.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Requests(), (std::vector<std::string>{Describe(RequestCobId(kNode), {0x21, 0x01, 0x20, 0x00, 20, 0, 0, 0})}));
}

class CanOpenGatewayOnEveryAdapter : public CanOpenGatewayOnHub, public ::testing::WithParamInterface<SAdapter>
{
protected:
    // Replaces the base set-up instead of extending it, since calling both would run Open twice on
    // the same members.
    void SetUp() override { Open(GetParam()); }
};

TEST_P(CanOpenGatewayOnEveryAdapter, CarriesTransfersAndNamesItsKindInItsErrors)
{
    Respond(PlainServer);
    Command download = InitiateDownload(kNode, 0x2000, 1, {1, 2, 3, 4});
    ASSERT_TRUE(Run(*download)) << std::hex << ErrorCodeOf(*download);
    // With the helper's default arguments the command byte is 0x23: specifier 1, n 0, e and s set,
    // so all four bytes are data.
    EXPECT_EQ(LastRequest(1), Describe(RequestCobId(kNode), {0x23, 0x00, 0x20, 0x01, 1, 2, 3, 4}));
    Command upload = InitiateUpload(kNode, 0x1008, 0);
    ASSERT_TRUE(Run(*upload));
    Command segment = UploadSegment(kNode, false);
    ASSERT_TRUE(Run(*segment));
    EXPECT_EQ(ReturnedBytes(*segment, 4), (Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g'}));
    segment = UploadSegment(kNode, true);
    ASSERT_TRUE(Run(*segment));
    EXPECT_EQ(Returned<uint32_t>(*segment, 3), 1u);
    // Only an answer of another index comes.
    upload = InitiateUpload(kNode, 0x1017, 1);
    // Installed after the transfer has ended, as the plain server would have answered index 0x1017
    // properly. This one offers 0x1018, so the gateway has to produce an error of its own, and
    // that error names its producer.
    Respond([](const Frame&) { return std::vector<Frame>{Answer({0x43, 0x18, 0x10, 0x01, 0, 0, 0, 0})}; });
    EXPECT_FALSE(Run(*upload, 100));
    CErrorInfo error;
    upload->GetErrorInfo(&error);
    EXPECT_EQ(error.GetErrorCode(), ErrorCode::kSdoResponseNotReceived);
    ASSERT_NE(error.GetProducer(), nullptr);
    EXPECT_EQ(error.GetProducer()->GetProducerName(), GetParam().producer);
}

// The name generator returns the adapter kind, so a failure shows the adapter in the test name
// instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Vendors, CanOpenGatewayOnEveryAdapter, ::testing::ValuesIn(kAdapters),
                         [](const ::testing::TestParamInfo<SAdapter>& info) { return std::string(info.param.kind); });
