// The EtherCAT socket gateway against a scripted socket interface: the datagram images and the
// frame they go out in, the answer checks (headers, working counters, misses, resends, time-outs),
// the copy-back rules of the mailbox telegrams, the inputs it refuses, its lock protocol, and the
// TwinCAT leaf and the dispatch of the base.
#include "core/error/ErrorCodes.h"
#include "protocol/Command_PS_EtherCAT.h"
#include "tests/protocol/EtherCatCommandValues.h"
#include "protocol/GatewayEtherCATToSocket.h"
#include "protocol/GatewayEtherCATToTwinCAT.h"
#include "tests/protocol/EtherCatScriptedSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace
{
using Bytes = std::vector<uint8_t>;
using EtherCat = CCommand_PS_EtherCAT;

// ASSERT_TRUE leaves only this helper when the parameter is refused. The calling test records the
// failure with the parameter index but goes on with whatever the command then holds.
void SetBytes(CCommandRoot& command, int index, const Bytes& bytes)
{
    ASSERT_TRUE(command.SetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()))) << index;
}

// The gateway tells lock holders apart by this value. Commands that never get it set count as one
// and the same owner, which is why several tests lock with one command and check or release with
// another.
void SetLockOwner(CCommandRoot& command, uint32_t owner)
{
    command.GetLayerParameterStack()->SetLockOwner(owner);
}

// A mailbox command with its datagram header: FPWR (requests) or FPRD (responses) of LEN bytes
// at the write or read mailbox, with mailbox length L.
std::unique_ptr<EtherCat> MakeMailbox(uint32_t commandId, uint16_t len, uint16_t mailboxLength, uint8_t keepLock = 0)
{
    auto command = std::make_unique<EtherCat>(commandId);
    const bool response = commandId == EtherCat::kSdoUploadNormalResponse ||
                          commandId == EtherCat::kSdoUploadExpeditedResponse ||
                          commandId == EtherCat::kSdoUploadSegmentResponse;
    // Command byte, address and parameter 10 all follow from whether the id is one of the three
    // upload responses: 4 at 0x1400 for those, 5 at 0x1000 for any other mailbox command.
    Set<uint8_t>(*command, 0, response ? 4 : 5);
    Set<uint8_t>(*command, 1, 0x90);
    Set<uint16_t>(*command, 2, 0x1001);
    Set<uint16_t>(*command, 3, response ? 0x1400 : 0x1000);
    Set<uint16_t>(*command, 4, len);
    Set<uint16_t>(*command, 6, mailboxLength);
    // The low four bits are the mailbox type, here 3, and 0x10 sits in the bits above it.
    // MailboxAnswer builds the same byte as 0x10 | type.
    Set<uint8_t>(*command, 9, 0x13);
    Set<uint16_t>(*command, 10, response ? 0x3000 : 0x2000);
    // The number of parameters differs between mailbox commands, so "KeepLock" is looked for by
    // name at the last place. For a command without it, the keepLock argument has no effect.
    const CParameter* last = command->GetParameterInfo()->GetParameter(command->GetParameterCount() - 1);
    if (last->GetName() == "KeepLock")
    {
        command->SetParameterData(last->GetIndex(), &keepLock, 1);
    }
    return command;
}

// Builds a plain datagram command. The low byte of the command id doubles as the EtherCAT command
// byte, for example 1 for kAprd and 7 for kBrd, so the ids must keep that byte.
std::unique_ptr<EtherCat> MakeDatagram(uint32_t commandId, uint16_t len, uint8_t index = 0x81)
{
    auto command = std::make_unique<EtherCat>(commandId);
    Set<uint8_t>(*command, 0, static_cast<uint8_t>(commandId & 0xFF));
    Set<uint8_t>(*command, 1, index);
    // The logical commands have one 32-bit address where the others have ADP and ADO. The length
    // therefore sits at parameter 3 instead of 4, and the data follow at 5 instead of 6.
    if (commandId == EtherCat::kLrd || commandId == EtherCat::kLwr)
    {
        Set<uint16_t>(*command, 3, len);
    }
    else
    {
        Set<uint16_t>(*command, 2, 0xFFFF);
        Set<uint16_t>(*command, 3, 0x0130);
        Set<uint16_t>(*command, 4, len);
    }
    return command;
}

// Each test gets a fresh gateway and a fresh scripted socket whose default responder processes
// every frame, so a command succeeds unless the test replaces the responder or makes writes fail.
class GatewayEtherCATToSocketTest : public ::testing::Test
{
protected:
    void SetUp() override { m_handle = m_socket.OpenInterfacePort("Socket", "ETH0", nullptr); }

    // Executes one command through the gateway on the calling thread and hands back its status.
    // The gateway is attached only for the duration of the call.
    int Run(CCommandRoot& command, uint32_t timeout = 200)
    {
        command.SetTimeout(timeout);
        command.SetGateway(&m_gateway);
        command.Execute(&m_socket, m_handle, 0);
        command.SetGateway(nullptr);
        // Whatever the outcome, an execution has to take its image out of both the pending and the
        // answered set. One left behind would go out with the next command's frame or keep a
        // pointer to a buffer that is gone.
        EXPECT_EQ(m_gateway.GetPendingCount(), 0u);
        EXPECT_EQ(m_gateway.GetAnsweredCount(), 0u);
        return command.GetStatus();
    }

    // The one image a command sent.
    Bytes SentImage(CCommandRoot& command)
    {
        // Earlier frames are dropped so that front() is this command's first send, even if resends
        // follow. The status from Run is ignored, and an empty result stands for a command that
        // sent nothing.
        m_socket.m_written.clear();
        Run(command);
        EXPECT_FALSE(m_socket.m_written.empty());
        return m_socket.m_written.empty() ? Bytes() : m_socket.m_written.front();
    }

    CEtherCatScriptedSocket m_socket;
    CGatewayEtherCATToSocket m_gateway;
    uint32_t m_handle = 0;
};

// An image is a 10-byte datagram header, n data bytes and a 2-byte working counter, so its size is
// 12 + n. The offsets used below follow from that.
TEST_F(GatewayEtherCATToSocketTest, ImagesAreFilledWith0xBAAndCarryTheHeaderWhole)
{
    // A read of 4 bytes: header, four 0xBA, the working counter input.
    auto aprd = MakeDatagram(EtherCat::kAprd, 4);
    SetBytes(*aprd, 6, {1, 2, 3, 4});
    Set<uint16_t>(*aprd, 7, 0x0102);
    // The input data 1, 2, 3, 4 must not show up, since a read sends filler. Words go out low byte
    // first: 0x0130 as 0x30, 0x01 and the working counter 0x0102 as 2, 1.
    EXPECT_EQ(SentImage(*aprd), (Bytes{1, 0x81, 0xFF, 0xFF, 0x30, 0x01, 4, 0, 0, 0, 0xBA, 0xBA, 0xBA, 0xBA, 2, 1}));

    // Bit 11 of the length word is not part of n and goes out unchanged.
    auto flagged = MakeDatagram(EtherCat::kFprd, 0x0804);
    // The low 11 bits of 0x0804 give n = 4, so the image has 12 + 4 = 16 bytes, while the length
    // word keeps its upper bits as 0x04, 0x08.
    const Bytes image = SentImage(*flagged);
    ASSERT_EQ(image.size(), 16u);
    EXPECT_EQ(image[6], 0x04);
    EXPECT_EQ(image[7], 0x08);

    // An expedited download in a mailbox of 128 bytes: the SDO part ends at 25, then 112 0xBA.
    auto download = MakeMailbox(EtherCat::kSdoDownloadExpeditedRequest, 0x80, 10);
    Set<uint8_t>(*download, 11, 0x23);
    Set<uint16_t>(*download, 12, 0x6060);
    Set<uint8_t>(*download, 13, 0);
    Set<uint32_t>(*download, 14, 0xA1B2C3D4);
    Set<uint16_t>(*download, 15, 0x0E0F);
    const Bytes mailbox = SentImage(*download);
    // 10 header bytes, 128 mailbox bytes and 2 for the working counter make 140. The telegram
    // takes 6 bytes of mailbox header, 2 of CoE header and 8 of SDO, thus 16 of the 128, which
    // leaves 112 bytes of filler.
    ASSERT_EQ(mailbox.size(), 140u);
    EXPECT_EQ(Bytes(mailbox.begin() + 10, mailbox.begin() + 26),
              (Bytes{10, 0, 0, 0, 0, 0x13, 0x00, 0x20, 0x23, 0x60, 0x60, 0, 0xD4, 0xC3, 0xB2, 0xA1}));
    EXPECT_EQ(Bytes(mailbox.begin() + 26, mailbox.begin() + 138), Bytes(112, 0xBA));
    // Parameter 15 is the working counter input 0x0E0F. It belongs behind the whole mailbox, at 10
    // + 128 = 138, not directly behind the SDO part.
    EXPECT_EQ(mailbox[138], 0x0F);
    EXPECT_EQ(mailbox[139], 0x0E);

    // A broadcast read's data go out as zeros: the slaves OR their bytes into them.
    auto broadcast = MakeDatagram(EtherCat::kBrd, 2);
    const Bytes broadcastImage = SentImage(*broadcast);
    // Two data bytes and the working counter are compared together, all zero. Filler of 0xBA here
    // would leave its bits set in the result of the OR.
    EXPECT_EQ(Bytes(broadcastImage.begin() + 10, broadcastImage.end()), (Bytes{0, 0, 0, 0}));

    // The logical address takes ADP and ADO and comes back with 32 bits.
    auto lrd = MakeDatagram(EtherCat::kLrd, 2);
    Set<uint32_t>(*lrd, 2, 0x00012345);
    const Bytes logical = SentImage(*lrd);
    EXPECT_EQ(Bytes(logical.begin() + 2, logical.begin() + 6), (Bytes{0x45, 0x23, 0x01, 0x00}));
    EXPECT_EQ(Returned<uint32_t>(*lrd, 2), 0x00012345u);
}

// The responder overwrites the data of read datagrams with 0x5A and adds one to the working
// counter, so outputs taken from the answer can be told from inputs left in place.
TEST_F(GatewayEtherCATToSocketTest, ReadsReturnTheAnsweredDataAndFailuresTheInputs)
{
    m_socket.m_responder = [](const Bytes& sent) { return CEtherCatScriptedSocket::Processed(sent, 0x5A); };
    for (const uint32_t commandId : {EtherCat::kAprd, EtherCat::kFprd, EtherCat::kBrd, EtherCat::kLrd})
    {
        auto read = MakeDatagram(commandId, 3);
        // The logical read has its data at parameter 5, because its single address moves the later
        // parameters down by one. The working counter follows directly behind the data in both
        // layouts.
        const int dataIndex = commandId == EtherCat::kLrd ? 5 : 6;
        SetBytes(*read, dataIndex, {7, 8, 9});
        ASSERT_EQ(Run(*read), CommandStatus::Successful) << commandId;
        EXPECT_EQ(ReturnedBytes(*read, dataIndex), (Bytes{0x5A, 0x5A, 0x5A}));
        EXPECT_EQ(Returned<uint16_t>(*read, dataIndex + 1), 1u);
        EXPECT_EQ(Returned<uint8_t>(*read, 1), 0x81);
    }
    // A write's data go out as given, zero-padded to n.
    auto write = MakeDatagram(EtherCat::kApwr, 4);
    SetBytes(*write, 6, {0xC1, 0xC2});
    const Bytes written = SentImage(*write);
    // Only two of the four bytes were given. The missing ones must be 0 and not the 0xBA filler of
    // reads, because a slave would store them.
    EXPECT_EQ(Bytes(written.begin() + 10, written.begin() + 14), (Bytes{0xC1, 0xC2, 0, 0}));

    m_socket.m_responder = [](const Bytes&) { return std::nullopt; };
    auto failed = MakeDatagram(EtherCat::kAprd, 3);
    SetBytes(*failed, 6, {7, 8, 9});
    EXPECT_EQ(Run(*failed, 20), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*failed), ErrorCode::kEtherCatFrameNotReceived);
    // Without an answer the outputs must equal the inputs. If the image were copied back here, the
    // caller would see the 0xBA filler in place of 7, 8, 9.
    EXPECT_EQ(ReturnedBytes(*failed, 6), (Bytes{7, 8, 9}));
    EXPECT_EQ(Returned<uint16_t>(*failed, 3), 0x0130u);
}

TEST_F(GatewayEtherCATToSocketTest, ASingleDatagramWithTheMoreBitOverrunsTheCopyAndFailsWithoutCode)
{
    // 0x8004 is a length of 4 with bit 15 set, which announces a further datagram. The frame has
    // only 16 bytes, so nothing stands behind the first datagram when the answer is walked.
    auto read = MakeDatagram(EtherCat::kAprd, 0x8004);
    EXPECT_EQ(Run(*read), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*read), ErrorCode::kNoError);
    // One write shows that this failure ends the command at once. It is not handled like a missing
    // answer, which would be sent again and end in the time-out error.
    EXPECT_EQ(m_socket.m_written.size(), 1u);
}

TEST_F(GatewayEtherCATToSocketTest, PendingImagesGoOutInOneFrameInCreationOrderAndTakeTheirOwnAnswers)
{
    // The length word 0x8002 means 2 data bytes and another datagram to come, so this image has 14
    // bytes and the second one starts at offset 14. The second has bit 15 clear and ends the
    // frame.
    Bytes first = {7, 0x85, 0, 0, 0x10, 0, 0x02, 0x80, 0, 0, 0xBA, 0xBA, 0, 0};
    Bytes second = {1, 0x86, 0, 0, 0x10, 0, 0x03, 0x00, 0, 0, 0xBA, 0xBA, 0xBA, 0, 0};
    // The exchange writes the answers into the registered vectors themselves, so the bytes as sent
    // have to be copied first for the comparison with the frame.
    const Bytes firstSent = first;
    const Bytes secondSent = second;
    m_socket.m_responder = [](const Bytes& sent) {
        Bytes answer = sent;
        answer[10] = 0x11;
        answer[11] = 0x12;
        answer[12] = 3;
        // 14 is the length of the first image. Behind it the second datagram has its 3 data bytes
        // at 10 to 12 and its working counter at 13. Both headers stay as sent, so that each
        // answer matches its image.
        answer[14 + 10] = 0x21;
        answer[14 + 11] = 0x22;
        answer[14 + 12] = 0x23;
        answer[14 + 13] = 1;
        return std::optional<Bytes>(answer);
    };
    // The gateway gets the address of the vector and later fills that vector with the answer. It
    // must therefore stay alive and in place until ForgetImage is called with the key.
    const uint64_t firstKey = m_gateway.RegisterImage(&first);
    const uint64_t secondKey = m_gateway.RegisterImage(&second);
    CErrorInfo error;
    ASSERT_TRUE(m_gateway.ExchangeFrame(&m_socket, m_handle, 0, 100, &error));
    ASSERT_EQ(m_socket.m_written.size(), 1u);
    Bytes joined = firstSent;
    joined.insert(joined.end(), secondSent.begin(), secondSent.end());
    // The frame is the plain concatenation of the images. The bit that announces another datagram
    // has to be in the images already, since the exchange sends the length words unchanged.
    EXPECT_EQ(m_socket.m_written[0], joined);
    EXPECT_EQ(first, (Bytes{7, 0x85, 0, 0, 0x10, 0, 0x02, 0x80, 0, 0, 0x11, 0x12, 3, 0}));
    EXPECT_EQ(second, (Bytes{1, 0x86, 0, 0, 0x10, 0, 0x03, 0x00, 0, 0, 0x21, 0x22, 0x23, 1, 0}));
    EXPECT_EQ(m_gateway.GetPendingCount(), 0u);
    // An exchange moves images from pending to answered, where they stay until they are forgotten.
    // A caller whose image went out in another caller's frame can thus still find its answer.
    EXPECT_EQ(m_gateway.GetAnsweredCount(), 2u);
    m_gateway.ForgetImage(firstKey);
    m_gateway.ForgetImage(secondKey);
    EXPECT_EQ(m_gateway.GetAnsweredCount(), 0u);
    // Nothing pending: no exchange, and the time-out error only for time-out 0.
    EXPECT_FALSE(m_gateway.ExchangeFrame(&m_socket, m_handle, 0, 100, &error));
    EXPECT_EQ(error.GetErrorCode(), ErrorCode::kNoError);
    EXPECT_FALSE(m_gateway.ExchangeFrame(&m_socket, m_handle, 0, 0, &error));
    EXPECT_EQ(error.GetErrorCode(), ErrorCode::kEtherCatFrameNotReceived);
}

TEST_F(GatewayEtherCATToSocketTest, AnswersAreJudgedByHeaderAndWorkingCounter)
{
    // Time is manual here, and the socket advances it by 1000 microseconds per read. The number of
    // reads therefore equals the milliseconds passed, which makes the expected counts exact.
    CScopedManualClock clock;
    m_socket.m_clock = &clock.Get();
    struct SCase
    {
        const char* what;
        // Answer of the nth read (counted from 0) to the frame sent.
        std::function<std::optional<Bytes>(int read, const Bytes& sent)> answer;
        uint32_t timeout;
        int status;
        uint32_t code;
        size_t writes;
        int reads;
    };
    const auto processed = [](const Bytes& sent) { return std::optional<Bytes>(CEtherCatScriptedSocket::Processed(sent, 0x42)); };
    // With time-out 50, reads happen at 0 to 49 ms and the second send falls at 25 ms, giving 2
    // writes and 50 reads. With time-out 10 the resend comes at 5 ms, giving 2 writes and 10
    // reads.
    const SCase cases[] = {
        {"WKC 0 is a miss: the frame goes out again, each time it comes back unprocessed",
         [&](int read, const Bytes& sent) { return read < 2 ? std::optional<Bytes>(sent) : processed(sent); }, 200,
         CommandStatus::Successful, 0, 3, 3},
        {"another ADP with equal CMD, IDX, ADO and length is taken",
         [&](int, const Bytes& sent) {
             Bytes answer = *processed(sent);
             // Slaves count up the ADP of auto-increment commands as the frame passes, so an
             // answer's ADP can rightly differ from the one sent. It cannot serve to identify the
             // answer.
             answer[2] = 0x34;
             answer[3] = 0x12;
             return std::optional<Bytes>(answer);
         },
         200, CommandStatus::Successful, 0, 1, 1},
        // A frame of reads that got no answer goes out once more at half its time-out.
        {"another IDX is polled again until the time-out",
         [&](int, const Bytes& sent) {
             Bytes answer = *processed(sent);
             // This turns index 0x81 into 0x80. Such a frame is an answer to some other datagram,
             // so it is dropped and polling goes on, whereas a working counter of 0 leads to an
             // immediate resend.
             answer[1] ^= 1;
             return std::optional<Bytes>(answer);
         },
         50, CommandStatus::Failed, ErrorCode::kEtherCatFrameNotReceived, 2, 50},
        {"another ADO is not the answer either",
         [&](int, const Bytes& sent) {
             Bytes answer = *processed(sent);
             answer[4] ^= 1;
             return std::optional<Bytes>(answer);
         },
         10, CommandStatus::Failed, ErrorCode::kEtherCatFrameNotReceived, 2, 10},
        {"time-out 0: one send, one poll", [](int, const Bytes&) { return std::nullopt; }, 0, CommandStatus::Failed,
         ErrorCode::kEtherCatFrameNotReceived, 1, 1},
        {"time-out 0 with an answer at the first poll", [&](int, const Bytes& sent) { return processed(sent); }, 0,
         CommandStatus::Successful, 0, 1, 1},
    };
    for (const SCase& test : cases)
    {
        // Socket and gateway are shared by all cases, so both counters start anew for each one.
        // Otherwise the expected writes and reads would add up over the table.
        m_socket.m_written.clear();
        m_socket.m_reads = 0;
        int reads = 0;
        // The lambda refers to the local counter and the current case, so it is valid only within
        // this pass of the loop and has to be replaced before any later read.
        m_socket.m_responder = [&](const Bytes& sent) { return test.answer(reads++, sent); };
        auto read = MakeDatagram(EtherCat::kFprd, 2);
        EXPECT_EQ(Run(*read, test.timeout), test.status) << test.what;
        EXPECT_EQ(ErrorCodeOf(*read), test.code) << test.what;
        EXPECT_EQ(m_socket.m_written.size(), test.writes) << test.what;
        EXPECT_EQ(m_socket.m_reads, test.reads) << test.what;
        if (test.status == CommandStatus::Successful)
        {
            EXPECT_EQ(ReturnedBytes(*read, 6), (Bytes{0x42, 0x42})) << test.what;
        }
    }
}

TEST_F(GatewayEtherCATToSocketTest, AFailedSendIsRetriedEvery20MillisecondsUntilTheTimeOut)
{
    CScopedManualClock clock;
    // More refusals than the time-out allows, so no write gets through. The socket's m_clock stays
    // null, which means the time measured below comes only from the gateway's own waits.
    m_socket.m_failedWrites = 1000;
    auto read = MakeDatagram(EtherCat::kBrd, 2);
    const uint64_t start = clock.Get().NowMilliseconds();
    EXPECT_EQ(Run(*read, 100), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*read), ErrorCode::kEtherCatFrameNotReceived);
    // The attempts fall at 0, 20, 40, 60 and 80 ms, and at 100 ms the time-out ends the command.
    // As nothing was sent, no read may be tried.
    EXPECT_EQ(m_socket.m_refusedWrites, 5);
    EXPECT_EQ(m_socket.m_reads, 0);
    EXPECT_EQ(clock.Get().NowMilliseconds() - start, 100u);
    // A send that goes through on the third try.
    m_socket.m_failedWrites = 2;
    m_socket.m_refusedWrites = 0;
    EXPECT_EQ(Run(*read, 100), CommandStatus::Successful);
    EXPECT_EQ(m_socket.m_refusedWrites, 2);
}

// Answers a read-mailbox poll with a mailbox of the type and length given and data bytes 0, 1, 2, ...
CEtherCatScriptedSocket::Responder MailboxAnswer(uint16_t answeredLength, uint8_t type = 3)
{
    return [answeredLength, type](const Bytes& sent) {
        Bytes answer = CEtherCatScriptedSocket::Processed(sent);
        // Numbering starts behind 10 bytes of datagram header and 6 of mailbox header and stops
        // before the working counter. A data byte's value thus tells its offset behind the mailbox
        // header, modulo 256.
        for (size_t position = 16; position + 2 < answer.size(); ++position)
        {
            answer[position] = static_cast<uint8_t>(position - 16);
        }
        // The mailbox length is stored low byte first at the start of the mailbox header,
        // independently of how many bytes the frame really has, so a test can claim lengths that
        // do not fit.
        answer[10] = static_cast<uint8_t>(answeredLength & 0xFF);
        answer[11] = static_cast<uint8_t>(answeredLength >> 8);
        answer[15] = static_cast<uint8_t>(0x10 | type);
        return std::optional<Bytes>(answer);
    };
}

// The caller's buffer is sized by the requested length, so the answered one must not be used
// unchecked. A length beyond the read mailbox is no answer at all and runs into the time-out,
// while other misfits end with kBufferTooSmall.
TEST_F(GatewayEtherCATToSocketTest, AnsweredMailboxLengthsAreKeptWithinTheRequest)
{
    struct SCase
    {
        uint32_t commandId;
        uint16_t requested;
        uint16_t answered;
        int status;
        uint32_t code;
        int dataIndex;
        size_t dataSize;
        // Offset in the image of the first data byte handed back.
        uint8_t firstByte;
    };
    // A normal upload has 10 bytes before its data: 20 requested and 14 answered give 14 - 10 = 4
    // bytes starting at offset 10. FoE data start at 6, so 46 gives 40. A segment's start at 3,
    // and their number follows the request: 40 - 3 = 37.
    const SCase cases[] = {
        {EtherCat::kSdoUploadNormalResponse, 10, 3, CommandStatus::Successful, 0, 15, 0, 0},
        {EtherCat::kSdoUploadNormalResponse, 10, 100, CommandStatus::Successful, 0, 15, 0, 0},
        // The read mailbox is 0x400 bytes: 0x3FA of them behind its header.
        {EtherCat::kSdoUploadNormalResponse, 10, 0x3FA, CommandStatus::Successful, 0, 15, 0, 0},
        {EtherCat::kSdoUploadNormalResponse, 10, 0x3FB, CommandStatus::Failed, ErrorCode::kEtherCatFrameNotReceived, 15,
         0, 0},
        {EtherCat::kSdoUploadNormalResponse, 10, 1453, CommandStatus::Failed, ErrorCode::kEtherCatFrameNotReceived, 15,
         0, 0},
        {EtherCat::kSdoUploadNormalResponse, 10, 2, CommandStatus::Failed, ErrorCode::kBufferTooSmall, 15, 0, 0},
        {EtherCat::kSdoUploadNormalResponse, 20, 14, CommandStatus::Successful, 0, 15, 4, 10},
        {EtherCat::kSdoUploadNormalResponse, 20, 8, CommandStatus::Successful, 0, 15, 0, 0},
        {EtherCat::kSdoUploadNormalResponse, 20, 30, CommandStatus::Failed, ErrorCode::kBufferTooSmall, 15, 0, 0},
        {EtherCat::kFoeDataRequest, 106, 46, CommandStatus::Successful, 0, 12, 40, 6},
        {EtherCat::kFoeDataRequest, 6, 6, CommandStatus::Successful, 0, 12, 0, 0},
        {EtherCat::kFoeDataRequest, 6, 46, CommandStatus::Failed, ErrorCode::kBufferTooSmall, 12, 0, 0},
        {EtherCat::kFoeDataRequest, 106, 5, CommandStatus::Failed, ErrorCode::kBufferTooSmall, 12, 0, 0},
        {EtherCat::kSdoUploadSegmentResponse, 40, 20, CommandStatus::Successful, 0, 12, 37, 3},
        {EtherCat::kSdoUploadSegmentResponse, 40, 2, CommandStatus::Failed, ErrorCode::kBufferTooSmall, 12, 0, 0},
    };
    for (const SCase& test : cases)
    {
        // FoE telegrams have mailbox type 4 and CoE telegrams type 3, so the answer's type has to
        // follow the command.
        m_socket.m_responder = MailboxAnswer(test.answered, test.commandId == EtherCat::kFoeDataRequest ? 4 : 3);
        auto command = MakeMailbox(test.commandId, 0x400, test.requested);
        // These telegrams continue an exchange and are refused without a held lock, so the test
        // takes it on the command's behalf before running it.
        m_gateway.Lock(command.get());
        EXPECT_EQ(Run(*command), test.status) << test.requested << " " << test.answered;
        EXPECT_EQ(ErrorCodeOf(*command), test.code) << test.requested << " " << test.answered;
        const Bytes data = ReturnedBytes(*command, test.dataIndex);
        if (test.status == CommandStatus::Successful)
        {
            ASSERT_EQ(data.size(), test.dataSize) << test.requested << " " << test.answered;
            for (size_t position = 0; position < data.size(); ++position)
            {
                EXPECT_EQ(data[position], static_cast<uint8_t>(test.firstByte + position));
            }
            // The length handed back is the answered one, even where it exceeds the request, as
            // with 10 requested and 100 answered.
            EXPECT_EQ(Returned<uint16_t>(*command, 6), test.answered);
        }
        else
        {
            // A refused answer hands back the inputs.
            EXPECT_EQ(Returned<uint16_t>(*command, 6), test.requested);
        }
        // "KeepLock" is 0 in each of these commands, so the lock has to be gone after a refused
        // answer as well as after an accepted one.
        EXPECT_FALSE(m_gateway.CheckLock(command.get()));
    }
}

TEST_F(GatewayEtherCATToSocketTest, InputsThatDoNotFitTheImageAreRefusedBeforeAnythingIsSent)
{
    struct SCase
    {
        uint32_t commandId;
        uint16_t len;
        uint16_t mailboxLength;
    };
    // LEN must hold the fixed part, 6 + 10 = 16 bytes for an expedited download, so 15 fails. L
    // must cover its own fixed fields, so 9 fails for a normal download. And 6 + L must fit in
    // LEN: 6 + 95 = 101 does not fit in 100. For 0x0800 | 100 only the low 11 bits count.
    const SCase cases[] = {
        {EtherCat::kSdoDownloadExpeditedRequest, 15, 10},
        {EtherCat::kAbortSdoTransferRequest, 8, 10},
        {EtherCat::kSdoDownloadNormalRequest, 0x400, 9},
        {EtherCat::kSdoDownloadNormalRequest, 100, 95},
        {EtherCat::kSdoDownloadNormalRequest, 0x0800 | 100, 200},
        {EtherCat::kSdoDownloadSegmentRequest, 0x400, 2},
        {EtherCat::kSdoUploadSegmentRequest, 15, 10},
        {EtherCat::kFoeWriteRequest, 0x400, 5},
        {EtherCat::kFoeWriteRequest, 20, 15},
        {EtherCat::kFoeAckRequest, 11, 6},
        {EtherCat::kFoeBusyRequest, 0x400, 4},
        // A frame longer than the socket interface carries.
        {EtherCat::kSdoUploadExpeditedRequest, 1459, 10},
        {EtherCat::kAprd, 2047, 0},
    };
    for (const SCase& test : cases)
    {
        m_socket.m_written.clear();
        auto command = test.commandId == EtherCat::kAprd ? MakeDatagram(test.commandId, test.len)
                                                         : MakeMailbox(test.commandId, test.len, test.mailboxLength);
        const Bytes large(3000, 0x77);
        // Offers far more data than any of the images can hold. Parameter 12 is not a byte block
        // in each of these commands, so the result is not asserted.
        command->SetParameterData(12, large.data(), static_cast<uint32_t>(large.size()));
        // With the lock held, a continuing telegram gets past the lock check. Without it the
        // command would fail with kFunctionNotSupported and the length check would not be reached.
        m_gateway.Lock(command.get());
        EXPECT_EQ(Run(*command), CommandStatus::Failed) << std::hex << test.commandId << " " << test.len;
        EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kBadParameter) << std::hex << test.commandId;
        EXPECT_TRUE(m_socket.m_written.empty());
    }
    // The largest frame that is carried goes out.
    auto largest = MakeDatagram(EtherCat::kAprd, 1458);
    // 1458 data bytes plus 12 make 1470. The refused 1459 in the table above is just one byte
    // more.
    EXPECT_EQ(SentImage(*largest).size(), 1470u);
}

TEST_F(GatewayEtherCATToSocketTest, VariablePartsTakeTheMailboxLengthAndCopyBackWithinIt)
{
    // A segment of L = 8 carries the command byte and 5 data bytes, the rest stays 0xBA.
    auto segment = MakeMailbox(EtherCat::kSdoDownloadSegmentRequest, 20, 8);
    Set<uint8_t>(*segment, 11, 0x05);
    SetBytes(*segment, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    m_gateway.Lock(segment.get());
    const Bytes image = SentImage(*segment);
    ASSERT_EQ(image.size(), 32u);
    // The command byte stands at 10 + 6 + 2 = 18. L = 8 less the 2-byte CoE header and the command
    // byte leaves 5 data bytes, so the given 6 to 9 are dropped and filler starts at 24.
    EXPECT_EQ(Bytes(image.begin() + 18, image.begin() + 25), (Bytes{0x05, 1, 2, 3, 4, 5, 0xBA}));
    EXPECT_EQ(ReturnedBytes(*segment, 12), (Bytes{1, 2, 3, 4, 5}));
    // A normal download's data behind the 8-byte part, zero-padded to L - 10.
    auto normal = MakeMailbox(EtherCat::kSdoDownloadNormalRequest, 30, 14);
    Set<uint32_t>(*normal, 14, 4);
    SetBytes(*normal, 15, {0xD1, 0xD2});
    const Bytes normalImage = SentImage(*normal);
    // Offset 22 holds the 32-bit size 4, and the data start at 26. L - 10 = 4 bytes are sent, of
    // which two were given, and the padded block is also what comes back to the caller.
    EXPECT_EQ(Bytes(normalImage.begin() + 22, normalImage.begin() + 31),
              (Bytes{4, 0, 0, 0, 0xD1, 0xD2, 0, 0, 0xBA}));
    EXPECT_EQ(ReturnedBytes(*normal, 15), (Bytes{0xD1, 0xD2, 0, 0}));
    // The reserved segments carry 7 bytes whatever L says; the expedited upload's data 4 bytes.
    auto reserved = MakeMailbox(EtherCat::kSdoUploadSegmentRequest, 16, 3);
    Set<uint8_t>(*reserved, 11, 0x60);
    m_gateway.Lock(reserved.get());
    const Bytes reservedImage = SentImage(*reserved);
    // L = 3 would leave no room behind the command byte, yet seven zero bytes follow it instead of
    // filler, because the size of this reserved part is fixed.
    EXPECT_EQ(Bytes(reservedImage.begin() + 18, reservedImage.begin() + 26), (Bytes{0x60, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ReturnedBytes(*reserved, 12).size(), 7u);
    auto expedited = MakeMailbox(EtherCat::kSdoUploadExpeditedResponse, 16, 10);
    m_gateway.Lock(expedited.get());
    m_socket.m_responder = MailboxAnswer(10);
    ASSERT_EQ(Run(*expedited), CommandStatus::Successful);
    // The answer's bytes are numbered from behind the mailbox header: 0 and 1 are the CoE header,
    // 2 the command byte, 3 to 5 index and subindex, 6 to 9 the data.
    EXPECT_EQ(ReturnedBytes(*expedited, 14), (Bytes{6, 7, 8, 9}));
    EXPECT_EQ(Returned<uint8_t>(*expedited, 11), 2u);
}

TEST_F(GatewayEtherCATToSocketTest, ContinuingTelegramsNeedTheLockThatTheRequestKept)
{
    // No request came before, so no lock is held. The response must be turned down before a frame
    // is written, since it would otherwise read a mailbox that belongs to nobody's exchange.
    auto response = MakeMailbox(EtherCat::kSdoUploadExpeditedResponse, 16, 10);
    EXPECT_EQ(Run(*response), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*response), ErrorCode::kFunctionNotSupported);
    EXPECT_TRUE(m_socket.m_written.empty());

    // Owner 1 keeps the lock with its request; owner 2's request waits for it.
    auto request = MakeMailbox(EtherCat::kSdoUploadExpeditedRequest, 16, 10, 1);
    SetLockOwner(*request, 1);
    ASSERT_EQ(Run(*request), CommandStatus::Successful);
    EXPECT_EQ(request->GetKeepLock(), 1);
    auto other = MakeDatagram(EtherCat::kAprd, 2);
    SetLockOwner(*other, 2);
    // The scripted socket has no synchronisation of its own, so the second thread gets a separate
    // one. Only the gateway, whose lock is under test, is shared between the threads.
    CEtherCatScriptedSocket otherSocket;
    const uint32_t otherHandle = otherSocket.OpenInterfacePort("Socket", "ETH0", nullptr);
    // The future from std::async joins in its destructor. As it is declared after the objects the
    // lambda refers to, the thread has ended before they are destroyed, even if an assertion
    // leaves the test early.
    auto waiting = std::async(std::launch::async, [&] {
        other->SetTimeout(200);
        other->SetGateway(&m_gateway);
        other->Execute(&otherSocket, otherHandle, 0);
        return other->GetStatus();
    });
    // A time-out of the wait is the wanted result here: it shows that owner 2 is still held up
    // inside Execute.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    // The unlock of an owner that holds nothing leaves owner 1's lock alone.
    EtherCat unlock(EtherCat::kUnlockMailboxService);
    SetLockOwner(unlock, 3);
    EXPECT_EQ(Run(unlock), CommandStatus::Successful);
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // The response of owner 1 with "KeepLock" 0, failing at that, releases.
    m_socket.m_responder = [](const Bytes&) { return std::nullopt; };
    // Same owner as the request, so the lock check passes. The release must not depend on success,
    // or a lost answer would block the other owners for good.
    auto last = MakeMailbox(EtherCat::kSdoUploadExpeditedResponse, 16, 10, 0);
    SetLockOwner(*last, 1);
    EXPECT_EQ(Run(*last, 10), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*last), ErrorCode::kEtherCatFrameNotReceived);
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Owner 2 now gets the lock and succeeds, because its own socket still has the default
    // responder while m_socket no longer answers.
    EXPECT_EQ(waiting.get(), CommandStatus::Successful);
    EXPECT_FALSE(m_gateway.CheckLock(last.get()));
}

TEST_F(GatewayEtherCATToSocketTest, TheUnlockServiceEndsAKeptLockAndTheAbortAlwaysReleases)
{
    m_socket.m_responder = [](const Bytes&) { return std::nullopt; };
    auto request = MakeMailbox(EtherCat::kFoeReadRequest, 20, 10, 1);
    EXPECT_EQ(Run(*request, 5), CommandStatus::Failed);
    // A failed request keeps the lock it was asked to keep.
    EXPECT_TRUE(m_gateway.CheckLock(request.get()));
    EtherCat unlock(EtherCat::kUnlockMailboxService);
    m_socket.m_written.clear();
    EXPECT_EQ(Run(unlock), CommandStatus::Successful);
    // The unlock service works on the gateway's lock alone, so no frame may reach the socket.
    EXPECT_TRUE(m_socket.m_written.empty());
    EXPECT_FALSE(m_gateway.CheckLock(request.get()));

    // The abort passes without a lock held, and with one; it releases either way.
    m_socket.m_responder = [](const Bytes& sent) { return CEtherCatScriptedSocket::Processed(sent); };
    auto abort = MakeMailbox(EtherCat::kAbortSdoTransferRequest, 16, 10);
    EXPECT_EQ(Run(*abort), CommandStatus::Successful);
    EXPECT_FALSE(m_gateway.CheckLock(abort.get()));
    m_gateway.Lock(abort.get());
    EXPECT_EQ(Run(*abort), CommandStatus::Successful);
    EXPECT_FALSE(m_gateway.CheckLock(abort.get()));
    // A datagram releases even a lock that was kept before.
    m_gateway.Lock(abort.get());
    // Neither command has an owner set, so the datagram counts as the holder of the lock and runs
    // without waiting. It has no way to ask for keeping, and the lock is free afterwards.
    auto read = MakeDatagram(EtherCat::kFprd, 2);
    EXPECT_EQ(Run(*read), CommandStatus::Successful);
    EXPECT_FALSE(m_gateway.CheckLock(read.get()));
}

// Records which operation the base dispatched to.
class CRecordingEtherCatGateway : public CGatewayEtherCATToI
{
public:
    // Neither override exchanges a frame, so the base gets no write or read command. Operations
    // that are not overridden keep the base's behaviour, which the dispatch test relies on.
    CRecordingEtherCatGateway() : CGatewayEtherCATToI(nullptr, nullptr) {}
    bool FoeWriteRequest(CCommandRoot* command, CInterfaceManager*, uint32_t, uintptr_t) override
    {
        m_called.push_back("write");
        command->SetResult(1, nullptr);
        return true;
    }
    bool FoeReadRequest(CCommandRoot* command, CInterfaceManager*, uint32_t, uintptr_t) override
    {
        m_called.push_back("read");
        command->SetResult(1, nullptr);
        return true;
    }
    std::vector<std::string> m_called;
};

// Checks the dispatch by command id in the base class alone. The recorded names prove both that
// the right operation was reached and that each was called once, in order.
TEST(GatewayEtherCATToI, IdsReachTheirOperationsAndOthersAreNotSupported)
{
    CRecordingEtherCatGateway gateway;
    CFakeInterfaceManager manager(0, {"Socket"});
    for (const uint32_t commandId : {EtherCat::kFoeWriteRequest, EtherCat::kFoeReadRequest})
    {
        EtherCat command(commandId);
        command.SetGateway(&gateway);
        command.Execute(&manager, 1, 0);
        EXPECT_EQ(command.GetStatus(), CommandStatus::Successful);
    }
    EXPECT_EQ(gateway.m_called, (std::vector<std::string>{"write", "read"}));
    // Ids between and around the catalogue's, the one behind its last and that of the unlock
    // service of another stack.
    for (const uint32_t commandId : {EtherCat::kFoeDataRequest, 0x00040014u, 0x00040003u, 0x00040000u, 0x00040036u,
                                     0x000400FFu, 0x00040101u, 0x0003FFFFu, 0x00030100u})
    {
        // A plain protocol command can be given any id, including ones the EtherCAT catalogue
        // lacks. kFoeDataRequest is a known id, but the recording gateway does not override its
        // operation, so it ends with the same error.
        CCommand_PS command;
        command.SetNameAndId("Other", commandId);
        command.SetGateway(&gateway);
        command.Execute(&manager, 1, 0);
        EXPECT_EQ(command.GetStatus(), CommandStatus::Failed);
        EXPECT_EQ(ErrorCodeOf(command), ErrorCode::kFunctionNotSupported);
    }
    // Commands of another layer are not taken.
    CCommand_I_Socket foreign(CCommand_I_Socket::kWriteFrame);
    // The return value 0 tells that the command was not handled, as the gateway accepts protocol
    // commands only and this one belongs to the interface layer.
    EXPECT_EQ(gateway.ProcessCommand(&foreign, &manager, 1, 0), 0);
    EXPECT_EQ(gateway.SetLayerParameterStack(nullptr), 1);
}

TEST(GatewayEtherCATToTwinCAT, AnswersNothingButTheUnlockService)
{
    CGatewayEtherCATToTwinCAT gateway;
    CStdStr producer;
    ASSERT_TRUE(gateway.GetProducerName(producer));
    EXPECT_EQ(producer, "GatewayEtherCATToTwinCAT");
    ASSERT_NE(gateway.GetWriteCommand(), nullptr);
    EXPECT_EQ(gateway.GetWriteCommand()->GetName(), "writeTwinCatFrame");
    EXPECT_EQ(gateway.GetReadCommand()->GetName(), "readTwinCatFrame");
    CFakeInterfaceManager manager(0, {"TwinCAT"});
    const uint32_t handle = manager.OpenInterfacePort("TwinCAT", "ADS0", nullptr);
    for (const uint32_t commandId : {EtherCat::kSdoUploadExpeditedRequest, EtherCat::kAprd, EtherCat::kLwr,
                                     EtherCat::kFoeBusyRequest, EtherCat::kAbortSdoTransferRequest})
    {
        EtherCat command(commandId);
        command.SetGateway(&gateway);
        command.Execute(&manager, handle, 0);
        EXPECT_EQ(command.GetStatus(), CommandStatus::Failed);
        EXPECT_EQ(ErrorCodeOf(command), ErrorCode::kFunctionNotSupported);
    }
    EtherCat unlock(EtherCat::kUnlockMailboxService);
    unlock.SetGateway(&gateway);
    unlock.Execute(&manager, handle, 0);
    EXPECT_EQ(unlock.GetStatus(), CommandStatus::Successful);
    // No handle was recorded, so neither the refused commands nor the successful unlock reached
    // the interface manager.
    EXPECT_TRUE(manager.m_executedHandles.empty());
    const std::unique_ptr<CGateway> clone = gateway.Clone();
    // The clone is held by a base pointer, so the cast checks that Clone gives the leaf type and
    // not one of its bases. The two layers must come along, too.
    ASSERT_NE(dynamic_cast<CGatewayEtherCATToTwinCAT*>(clone.get()), nullptr);
    EXPECT_EQ(clone->GetUpperLayer(), Layer::Protocol);
    EXPECT_EQ(clone->GetLowerLayer(), Layer::Interface);
}
}
