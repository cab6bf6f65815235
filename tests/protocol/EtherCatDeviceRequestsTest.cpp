// What the EtherCAT device gateways build on, run through the protocol stack manager's seam onto
// the socket gateway and a scripted socket: the ESC register requests with the per-class datagram
// index, the address lookups, the mailbox wrappers, IsSameSdoHeader and the gateway's own abort.
#include "core/error/ErrorCodes.h"
#include "protocol/EtherCatEscRegisterRequests.h"
#include "protocol/EtherCatMailboxCommands.h"
#include "protocol/GatewayEtherCATToSocket.h"
#include "protocol/ProtocolStackManager.h"
#include "tests/protocol/EtherCatScriptedSocket.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Bytes = std::vector<uint8_t>;
using EtherCat = CCommand_PS_EtherCAT;

// Runs every command on one socket gateway over a scripted socket.
class CGatewayRoutedManager : public CProtocolStackManager
{
public:
    // The port is opened once here and its handle serves every later run, so all commands of a
    // test share one socket and one gateway, including the gateway's lock state.
    CGatewayRoutedManager() : CProtocolStackManager(0x5E77)
    {
        m_handle = m_socket.OpenInterfacePort("Socket", "ETH0", nullptr);
    }

    // The two unnamed arguments are ignored: the command always goes to m_socket with m_handle, so
    // the 1 and 0 that the tests pass as second and third argument have no effect on the routing.
    bool ExecuteCommand(CCommandRoot* command, uint32_t, uintptr_t) override
    {
        // Counted before anything else, so an unchanged m_runs proves that a refused request never
        // got as far as the manager.
        ++m_runs;
        command->SetTimeout(100);
        command->SetGateway(&m_gateway);
        command->Execute(&m_socket, m_handle, 0);
        // The gateway is attached only for the length of the run, so the command does not leave
        // here with a pointer to a member of this manager.
        command->SetGateway(nullptr);
        // The hook runs after the exchange but before the caller reads the returns, which lets a
        // test alter what the command appears to have answered.
        if (m_afterRun)
        {
            m_afterRun(*command);
        }
        // Success is read from the command's status, not from Execute, and only after the hook has
        // run.
        return command->GetStatus() == CommandStatus::Successful;
    }

    CEtherCatScriptedSocket m_socket;
    CGatewayEtherCATToSocket m_gateway;
    uint32_t m_handle = 0;
    int m_runs = 0;
    std::function<void(CCommandRoot&)> m_afterRun;
};

// Gives the command a set of layer-3 values.
void SetAddresses(CCommandRoot& command, const std::vector<std::pair<const char*, uint16_t>>& values)
{
    // Builds a stack with a single device-layer set. With an empty list the set is still added,
    // just without entries, which stands for a command that carries no address.
    CLayerParameterStack stack;
    auto set = std::make_unique<CLayerParameterSet>();
    set->SetLayer(Layer::Device);
    for (const auto& [name, value] : values)
    {
        // The entry is created before its value is set, and both calls pass the size of a
        // uint16_t, 2 bytes.
        set->AddEntry(name, &value, sizeof(value));
        set->SetValue(name, &value, sizeof(value));
    }
    stack.AddLayerParameterSet(std::move(set));
    command.SetLayerParameterStack(stack);
}

// A gateway with the given settings (none: a gateway of a class that creates none).
class CSettingsGateway : public CGateway
{
public:
    // The settings go into the gateway's own parameter set. An empty list adds nothing, so lookups
    // that fall back to the gateway find no address there.
    explicit CSettingsGateway(const std::vector<std::pair<const char*, uint16_t>>& settings)
    {
        for (const auto& [name, value] : settings)
        {
            GetParameterSet()->AddEntry(name, &value, sizeof(value));
            GetParameterSet()->SetValue(name, &value, sizeof(value));
        }
    }
};

TEST(EtherCatEscRegisterRequests, TheDatagramIndexRunsFrom0x80To0xFFPerClass)
{
    // Each pair gives the stored index and the one that must follow. 0x7E + 1 is 0x7F, still below
    // the range, so it is raised to 0x80; 0xFF + 1 no longer fits into a byte and starts again at
    // 0x80.
    const std::pair<uint8_t, uint8_t> cases[] = {{0x00, 0x80}, {0x7E, 0x80}, {0x80, 0x81}, {0xFE, 0xFF}, {0xFF, 0x80}};
    for (const auto& [stored, next] : cases)
    {
        // The counter is static and belongs to the gateway class, not to an object. It outlives a
        // test, so a test that expects a certain index has to store a starting value first.
        CEtherCatEscRegisterRequests::StoreDatagramIndex(EEtherCatGatewayClass::Soriv, stored);
        EXPECT_EQ(CEtherCatEscRegisterRequests::NextDatagramIndex(EEtherCatGatewayClass::Soriv), next) << +stored;
    }
    // The classes count apart.
    CEtherCatEscRegisterRequests::StoreDatagramIndex(EEtherCatGatewayClass::Kora3, 0x90);
    // Stored after the Kora3 value and before that one is read, so a counter shared by both
    // classes would give 0xC1 instead of 0x91 below.
    CEtherCatEscRegisterRequests::StoreDatagramIndex(EEtherCatGatewayClass::Kora4, 0xC0);
    EXPECT_EQ(CEtherCatEscRegisterRequests::NextDatagramIndex(EEtherCatGatewayClass::Kora3), 0x91);
    EXPECT_EQ(CEtherCatEscRegisterRequests::NextDatagramIndex(EEtherCatGatewayClass::Kora4), 0xC1);
}

TEST(EtherCatEscRegisterRequests, RequestsSendOneDatagramAndTakeTheAnsweredIndex)
{
    CGatewayRoutedManager manager;
    manager.m_socket.m_responder = [](const Bytes& sent) {
        return std::optional<Bytes>(CEtherCatScriptedSocket::Processed(sent, 0x3C));
    };
    CEtherCatEscRegisterRequests requests(EEtherCatGatewayClass::Kora4);
    // Starting at 0xFE takes the four requests below across the wrap: they go out with 0xFF, 0x80,
    // 0x81 and 0x82. The order of the table rows therefore matters.
    CEtherCatEscRegisterRequests::StoreDatagramIndex(EEtherCatGatewayClass::Kora4, 0xFE);
    struct SCase
    {
        // The four requests share one signature, so a member pointer lets the same loop body run
        // and check them all.
        bool (CEtherCatEscRegisterRequests::*request)(CProtocolStackManager*, uint32_t, uintptr_t, uint16_t, uint16_t,
                                                      uint16_t, uint8_t*, uint16_t*, CErrorInfo*);
        uint8_t code;
        uint8_t index;
        // What the caller's buffer holds afterwards: a read replaces it with the answered 0x3C
        // bytes, a write leaves the bytes that were sent.
        Bytes dataAfter;
    };
    const SCase cases[] = {
        {&CEtherCatEscRegisterRequests::ProcessAprd, 1, 0xFF, {0x3C, 0x3C}},
        {&CEtherCatEscRegisterRequests::ProcessApwr, 2, 0x80, {0xA1, 0xA2}},
        {&CEtherCatEscRegisterRequests::ProcessFprd, 4, 0x81, {0x3C, 0x3C}},
        {&CEtherCatEscRegisterRequests::ProcessFpwr, 5, 0x82, {0xA1, 0xA2}},
    };
    for (const SCase& test : cases)
    {
        // Emptied for each row, so the size check below counts the datagrams of this request
        // alone.
        manager.m_socket.m_written.clear();
        // One buffer serves both directions: it supplies the data of a write and receives the
        // answer. The bytes differ from 0x3C and from the filler 0xBA, so each source can be told
        // apart.
        Bytes buffer = {0xA1, 0xA2};
        uint16_t returnedLength = 0;
        CErrorInfo error;
        ASSERT_TRUE((requests.*test.request)(&manager, 1, 0, 0x1234, 0x0130, 2, buffer.data(), &returnedLength,
                                             &error));
        ASSERT_EQ(manager.m_socket.m_written.size(), 1u);
        // The address goes into ADP as it is; the flags and working counter are 0; a read's
        // placeholders go out as filler.
        const bool write = test.code == 2 || test.code == 5;
        // The image has 14 bytes: command, index, then 0x1234, 0x0130 and the length 2 with the
        // low byte first, two flag bytes, two data bytes and the working counter.
        EXPECT_EQ(manager.m_socket.m_written[0],
                  (Bytes{test.code, test.index, 0x34, 0x12, 0x30, 0x01, 2, 0, 0, 0, static_cast<uint8_t>(write ? 0xA1 : 0xBA),
                         static_cast<uint8_t>(write ? 0xA2 : 0xBA), 0, 0}));
        EXPECT_EQ(buffer, test.dataAfter);
        EXPECT_EQ(returnedLength, 2u);
    }
    // The counter continues from the IDX the command returned.
    manager.m_afterRun = [](CCommandRoot& command) {
        // The request itself goes out with 0x83, so counting on from the sent index would give
        // 0x84. With 0xA0 put into the returned index, the next one must be 0xA1.
        const uint8_t answered = 0xA0;
        command.SetReturnParameterData(1, &answered, 1);
    };
    uint16_t returnedLength = 0;
    Bytes buffer(1);
    ASSERT_TRUE(requests.ProcessFprd(&manager, 1, 0, 1, 0x10, 1, buffer.data(), &returnedLength, nullptr));
    EXPECT_EQ(CEtherCatEscRegisterRequests::NextDatagramIndex(EEtherCatGatewayClass::Kora4), 0xA1);
    manager.m_afterRun = nullptr;

    // A request of length 0 sends LEN 0 and copies nothing back.
    manager.m_socket.m_written.clear();
    // A null buffer is acceptable here because a length of 0 leaves nothing to read from it or
    // write to it.
    ASSERT_TRUE(requests.ProcessAprd(&manager, 1, 0, 0, 0x0130, 0, nullptr, &returnedLength, nullptr));
    ASSERT_EQ(manager.m_socket.m_written.size(), 1u);
    // 12 bytes are the 10-byte datagram header and the 2-byte working counter with no data between
    // them.
    EXPECT_EQ(manager.m_socket.m_written[0].size(), 12u);
    EXPECT_EQ(returnedLength, 0u);

    // A failure: the error of the command, the length asked and the buffer as it was.
    manager.m_socket.m_responder = [](const Bytes&) { return std::nullopt; };
    // 0x55 is neither the filler nor an answer byte used in this test, so any write to the buffer
    // during the failed request would be noticed.
    buffer = {0x55};
    CErrorInfo error;
    EXPECT_FALSE(requests.ProcessFprd(&manager, 1, 0, 1, 0x10, 1, buffer.data(), &returnedLength, &error));
    EXPECT_EQ(error.GetErrorCode(), ErrorCode::kEtherCatFrameNotReceived);
    EXPECT_EQ(buffer, Bytes{0x55});
    EXPECT_EQ(returnedLength, 1u);
    // Without a manager nothing happens.
    const int runs = manager.m_runs;
    EXPECT_FALSE(requests.ProcessFprd(nullptr, 1, 0, 1, 0x10, 1, buffer.data(), &returnedLength, &error));
    EXPECT_EQ(manager.m_runs, runs);
}

TEST(EtherCatEscRegisterRequests, AddressesComeFromTheCommandBeforeTheGatewaySettings)
{
    // The first two expected results belong to the separate lookups, the rest to SelectAddressing.
    // They are kept apart because a lookup can succeed for an address that the selection then
    // passes over.
    struct SCase
    {
        const char* what;
        std::vector<std::pair<const char*, uint16_t>> command;
        std::vector<std::pair<const char*, uint16_t>> settings;
        bool stationFound;
        bool positionFound;
        bool selected;
        int stationFlag;
        int positionFlag;
        uint16_t address;
    };
    // A StationId of 0 counts as not found, a PositionAddr of 0 as found. In the first row the
    // command's StationId 0 still hides the gateway's 5 and is selected with address 0; with both
    // settings 0 the selection falls to the position instead.
    const SCase cases[] = {
        {"StationId 0 in the command", {{"StationId", 0}}, {{"StationId", 5}, {"PositionAddr", 0}}, false, true, true,
         1, 0, 0},
        {"PositionAddr in the command wins", {{"PositionAddr", 3}}, {{"StationId", 0x1001}}, true, true, true, 0, 1, 3},
        {"both in the command", {{"StationId", 0x1002}, {"PositionAddr", 3}}, {}, true, true, true, 1, 0, 0x1002},
        {"gateway StationId", {}, {{"StationId", 0x1003}, {"PositionAddr", 0}}, true, true, true, 1, 0, 0x1003},
        {"settings both 0", {}, {{"StationId", 0}, {"PositionAddr", 0}}, false, true, true, 0, 1, 0},
        {"no address anywhere (a gateway without settings)", {}, {}, false, false, false, 0, 0, 0x7777},
        {"a value of another size is not found", {}, {{"StationId", 0}}, false, false, false, 0, 0, 0x7777},
    };
    for (const SCase& test : cases)
    {
        CSettingsGateway gateway(test.settings);
        CCommand_PS command;
        SetAddresses(command, test.command);
        uint16_t station = 0x7777;
        // The lookup looks at the gateway even if the command carries the other kind of address:
        // in the second row it finds 0x1001, although the selection below takes the command's
        // PositionAddr 3.
        EXPECT_EQ(CEtherCatEscRegisterRequests::GetStationId(gateway, &command, &station), test.stationFound)
            << test.what;
        uint16_t position = 0x7777;
        EXPECT_EQ(CEtherCatEscRegisterRequests::GetPositionAddr(gateway, &command, &position), test.positionFound)
            << test.what;
        // 9 is no valid flag, so the rows without an address, which expect 0, prove that
        // SelectAddressing clears both flags even when it fails.
        int stationFlag = 9;
        int positionFlag = 9;
        // No row supplies 0x7777. Where it is expected afterwards, the failed selection must have
        // left the caller's address alone.
        uint16_t address = 0x7777;
        EXPECT_EQ(CEtherCatEscRegisterRequests::SelectAddressing(gateway, command, &stationFlag, &positionFlag,
                                                                 &address),
                  test.selected)
            << test.what;
        EXPECT_EQ(stationFlag, test.stationFlag) << test.what;
        EXPECT_EQ(positionFlag, test.positionFlag) << test.what;
        EXPECT_EQ(address, test.address) << test.what;
    }
}

SEtherCatPduHeader MailboxPdu(uint8_t cmd, uint16_t ado, uint16_t len)
{
    // Only the command, the register offset and the length vary between the tests. The index 0x85
    // is set by hand here, so these telegrams do not draw on the per-class counter.
    SEtherCatPduHeader pdu;
    pdu.cmd = cmd;
    pdu.idx = 0x85;
    pdu.adp = 0x1001;
    pdu.ado = ado;
    pdu.len = len;
    return pdu;
}

SEtherCatMailboxHeader Mailbox(uint16_t length)
{
    // The length counts what follows the 6-byte mailbox header. For an SDO telegram that is 2
    // bytes of CoE header plus the SDO part, so 10 means a plain 8-byte SDO.
    SEtherCatMailboxHeader mailbox;
    mailbox.length = length;
    mailbox.typeCount = 0x13;
    return mailbox;
}

// Answers with a CoE mailbox of the given length (a read goes out empty, a write comes back as
// it went).
CEtherCatScriptedSocket::Responder AnswerWithLength(uint16_t length)
{
    // The length is captured by value, because the returned function is called long after this one
    // has ended.
    return [length](const Bytes& sent) {
        Bytes answer = CEtherCatScriptedSocket::Processed(sent);
        // The mailbox starts at offset 10, right behind the datagram header, with its length low
        // byte first: 306 is written as 0x32, 0x01. Offset 15 is the last byte of the mailbox
        // header and gets the same type and count as Mailbox sets.
        answer[10] = static_cast<uint8_t>(length & 0xFF);
        answer[11] = static_cast<uint8_t>(length >> 8);
        answer[15] = 0x13;
        return std::optional<Bytes>(answer);
    };
}

class EtherCatMailboxCommandsTest : public ::testing::Test
{
protected:
    // Runs an SDO telegram; false when the wrapper answered false.
    bool Sdo(uint32_t commandId, uint16_t mailboxLength, const SEtherCatSdoRecord& record,
             SEtherCatSdoRecord& recordOut, uint16_t& workingCounter, CErrorInfo* error = nullptr)
    {
        // The response telegram is a read (command 4) from 0x1400 with CoE header 0x3000; any
        // other id is sent as a write (command 5) to 0x1000 with 0x2000. Only the upload normal
        // response is recognised, so other response ids would go out as writes.
        const bool response = commandId == EtherCat::kSdoUploadNormalResponse;
        SEtherCatMailboxHeader mailboxOut;
        uint16_t coeOut = 0;
        const bool result = m_commands.ProcessSdoCommand(
            commandId, &m_manager, 1, 0, MailboxPdu(response ? 4 : 5, response ? 0x1400 : 0x1000, 0x400),
            Mailbox(mailboxLength), &mailboxOut, response ? 0x3000 : 0x2000, &coeOut, record, &recordOut,
            &workingCounter, error);
        // Stored whatever the result, so a test can look at the returned mailbox header without
        // passing its own variable.
        m_mailboxOut = mailboxOut;
        return result;
    }

    // GoogleTest builds a new fixture for each test, so a lock kept on this gateway in one test
    // cannot disturb the next. The static datagram counters are not reset that way.
    CGatewayRoutedManager m_manager;
    // The flag switches the FoE wrappers on. With false they refuse to run, while this fixture
    // needs both kinds.
    CEtherCatMailboxCommands m_commands{true};
    SEtherCatMailboxHeader m_mailboxOut;
    // A command of the same lock owner as the wrappers' commands.
    CCommand_PS m_probe;
};

TEST_F(EtherCatMailboxCommandsTest, WrappersKeepTheLockAndCopyTheAnswerBack)
{
    SEtherCatSdoRecord request;
    // This record is reused below as the reference for IsSameSdoHeader, so its command, index and
    // subindex must stay as they are set here.
    request.command = 0x40;
    request.index = 0x1018;
    request.subIndex = 1;
    SEtherCatSdoRecord answer;
    uint16_t workingCounter = 0;
    ASSERT_TRUE(Sdo(EtherCat::kSdoUploadNormalRequest, 10, request, answer, workingCounter));
    EXPECT_EQ(workingCounter, 1u);
    EXPECT_TRUE(CEtherCatMailboxCommands::IsSameSdoHeader(request, answer));
    // The lock stays for the response polls.
    EXPECT_TRUE(m_manager.m_gateway.CheckLock(&m_probe));
    for (const uint16_t answered : {10, 17})
    {
        m_manager.m_socket.m_responder = AnswerWithLength(answered);
        workingCounter = 0;
        // 100 is only the length asked for; the answered one decides how much data is copied. An
        // answer of 10 leaves 10 - 10 = 0 bytes, an answer of 17 leaves 7.
        ASSERT_TRUE(Sdo(EtherCat::kSdoUploadNormalResponse, 100, request, answer, workingCounter));
        EXPECT_EQ(m_mailboxOut.length, answered);
        // Behind the 8-byte part exactly L' - 10 bytes (the echo of the zero placeholders).
        EXPECT_EQ(answer.data, Bytes(answered - 10u, 0));
    }
    // A segment of L = 3 carries its command byte and nothing more.
    m_manager.m_socket.m_responder = AnswerWithLength(3);
    m_manager.m_socket.m_written.clear();
    SEtherCatSdoRecord segment;
    segment.command = 0x0B;
    segment.data = {1, 2, 3};
    // The record holds three data bytes, but L = 3 has room only for the 2-byte CoE header and the
    // command byte. The length in the mailbox header, not the size of the data, limits what is
    // sent.
    ASSERT_TRUE(Sdo(EtherCat::kSdoDownloadSegmentRequest, 3, segment, answer, workingCounter));
    ASSERT_EQ(m_manager.m_socket.m_written.size(), 1u);
    // Offset 18 is 10 bytes of datagram header, 6 of mailbox header and 2 of CoE header. The
    // filler right behind it shows that the first data byte, 1, was not put into the telegram.
    EXPECT_EQ(m_manager.m_socket.m_written[0][18], 0x0B);
    EXPECT_EQ(m_manager.m_socket.m_written[0][19], 0xBA);
    EXPECT_TRUE(answer.data.empty());
    // An answered abort byte comes back unchanged.
    m_manager.m_socket.m_responder = [](const Bytes& sent) {
        Bytes echoed = CEtherCatScriptedSocket::Processed(sent);
        // Overwrites the SDO command byte in the echo, again at offset 18.
        echoed[18] = 0x80;
        return std::optional<Bytes>(echoed);
    };
    // The wrapper still answers true, since the exchange itself worked. Telling an abort from the
    // expected answer is left to the caller, who compares the headers as below.
    ASSERT_TRUE(Sdo(EtherCat::kSdoUploadExpeditedRequest, 10, request, answer, workingCounter));
    EXPECT_EQ(answer.command, 0x80);
    EXPECT_FALSE(CEtherCatMailboxCommands::IsSameSdoHeader(request, answer));
    // A wrapper without a working counter variable sends nothing.
    const int runs = m_manager.m_runs;
    SEtherCatMailboxHeader mailboxOut;
    uint16_t coeOut = 0;
    EXPECT_FALSE(m_commands.ProcessSdoCommand(EtherCat::kSdoUploadExpeditedRequest, &m_manager, 1, 0,
                                              MailboxPdu(5, 0x1000, 0x400), Mailbox(10), &mailboxOut, 0x2000,
                                              &coeOut, request, &answer, nullptr, nullptr));
    // Nor does one given an id that is no SDO telegram: an FoE one (whose command is built), ids
    // between the SDO telegrams' and beyond them.
    for (const uint32_t commandId : {EtherCat::kFoeReadRequest, 0x00040014u, 0x0004001Au, 0x0004000Fu, 0x00040034u,
                                     EtherCat::kFprd})
    {
        EXPECT_FALSE(m_commands.ProcessSdoCommand(commandId, &m_manager, 1, 0, MailboxPdu(5, 0x1000, 0x400),
                                                  Mailbox(10), &mailboxOut, 0x2000, &coeOut, request, &answer,
                                                  &workingCounter, nullptr))
            << std::hex << commandId;
    }
    // One comparison covers the call without a working counter and all six foreign ids: none of
    // them reached ExecuteCommand.
    EXPECT_EQ(m_manager.m_runs, runs);
}

TEST_F(EtherCatMailboxCommandsTest, FoeWrappersPassCountsAndTheWorkingCounter)
{
    // The 6 bytes are the 2-byte FoE header and the 4-byte password or packet number; the 4 bytes
    // after them are the file name.
    m_manager.m_socket.m_responder = AnswerWithLength(6 + 4);
    SEtherCatMailboxHeader mailboxOut;
    uint16_t foeOut = 0;
    uint16_t workingCounter = 0;
    const Bytes name = {'f', 'w', '.', 'b'};
    Bytes nameOut;
    ASSERT_TRUE(m_commands.ProcessFoeWriteRequest(&m_manager, 1, 0, MailboxPdu(5, 0x1000, 0x400), Mailbox(10),
                                                  &mailboxOut, 0x0002, &foeOut, 0xCAFE, name, &nameOut,
                                                  &workingCounter, 1, nullptr));
    EXPECT_EQ(nameOut, name);
    EXPECT_EQ(workingCounter, 1u);
    // A data request of 1024 bytes whose answer holds 300.
    m_manager.m_socket.m_responder = AnswerWithLength(6 + 300);
    // The same vector is the data to send and the place for the answer, so it shrinks from 1024 to
    // 300 bytes. The datagram length 1036 is 6 bytes of mailbox header, 6 of FoE fields and 1024
    // of data.
    Bytes data(1024, 0x61);
    uint32_t packetOut = 0;
    // A start value other than 0 shows that the counter is sent along and not just read back: 4
    // goes out and the answer returns 5.
    workingCounter = 4;
    ASSERT_TRUE(m_commands.ProcessFoeDataRequest(&m_manager, 1, 0, MailboxPdu(5, 0x1000, 1036), Mailbox(6 + 1024),
                                                 &mailboxOut, 0x0003, &foeOut, 7, &packetOut, &data,
                                                 &workingCounter, 1, nullptr));
    EXPECT_EQ(data, Bytes(300, 0x61));
    EXPECT_EQ(packetOut, 7u);
    EXPECT_EQ(workingCounter, 5u);
    // The acknowledge passes the working counter in and out too.
    m_manager.m_socket.m_responder = AnswerWithLength(6);
    workingCounter = 2;
    ASSERT_TRUE(m_commands.ProcessFoeAckRequest(&m_manager, 1, 0, MailboxPdu(5, 0x1000, 16), Mailbox(6),
                                                &mailboxOut, 0x0004, &foeOut, 9, &packetOut, &workingCounter, 0,
                                                nullptr));
    EXPECT_EQ(workingCounter, 3u);
    EXPECT_EQ(packetOut, 9u);
    // Without FoE commands the FoE wrappers run nothing.
    CEtherCatMailboxCommands sdoOnly(false);
    // Apart from the object, the arguments match the acknowledge that has just succeeded, so the
    // refusal can only come from the flag given to the constructor.
    EXPECT_FALSE(sdoOnly.ProcessFoeAckRequest(&m_manager, 1, 0, MailboxPdu(5, 0x1000, 16), Mailbox(6), &mailboxOut,
                                              0x0004, &foeOut, 9, &packetOut, &workingCounter, 0, nullptr));
}

TEST(EtherCatMailboxCommands, IsSameSdoHeaderLeavesOutTheToggleAndTheValue)
{
    struct SCase
    {
        uint8_t sent;
        uint8_t answered;
        uint16_t answeredIndex;
        uint8_t answeredSubIndex;
        bool same;
    };
    // 0x00 and 0x10, like 0x23 and 0x33, differ only in bit 0x10, the toggle, and still match. A
    // difference in 0x02, 0x04 or 0x80, in the index or in the subindex makes the headers unequal.
    const SCase cases[] = {
        {0x00, 0x10, 0x2000, 1, true}, {0x41, 0x43, 0x2000, 1, false}, {0x60, 0x60, 0x2001, 1, false},
        {0x60, 0x60, 0x2000, 2, false}, {0x23, 0x33, 0x2000, 1, true},  {0x23, 0x27, 0x2000, 1, false},
        {0x20, 0xA0, 0x2000, 1, false},
    };
    for (const SCase& test : cases)
    {
        SEtherCatSdoRecord sent;
        sent.command = test.sent;
        sent.index = 0x2000;
        sent.subIndex = 1;
        // The value is 5 here and 6 in the answer for every row, so the rows that expect a match
        // also prove that the value is not compared.
        sent.value = 5;
        SEtherCatSdoRecord answered;
        answered.command = test.answered;
        answered.index = test.answeredIndex;
        answered.subIndex = test.answeredSubIndex;
        answered.value = 6;
        EXPECT_EQ(CEtherCatMailboxCommands::IsSameSdoHeader(sent, answered), test.same) << std::hex << +test.sent;
    }
}

TEST_F(EtherCatMailboxCommandsTest, TheGatewaysOwnAbortGoesOutOnceAndChecksItsEcho)
{
    // Fixes the counter so that the abort must go out with the next index, 0xA1, as its second
    // byte.
    CEtherCatEscRegisterRequests::StoreDatagramIndex(EEtherCatGatewayClass::Kora3, 0xA0);
    CErrorInfo error;
    ASSERT_TRUE(m_commands.AbortSdoTransfer(&m_manager, 1, 0, EEtherCatGatewayClass::Kora3, 0x1001, 0x1000, 0x400, 2,
                                            0x2000, 3, 0x08000000, &error));
    ASSERT_EQ(m_manager.m_socket.m_written.size(), 1u);
    // This refers to an element of m_written, so its checks have to come before the next abort:
    // adding another frame may invalidate the reference.
    const Bytes& image = m_manager.m_socket.m_written[0];
    // Bytes 8 and 9, the flags, are left out of both comparisons. These first eight are command 5,
    // index 0xA1, then 0x1001, 0x1000 and the length 0x400, low byte first.
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 8), (Bytes{5, 0xA1, 0x01, 0x10, 0x00, 0x10, 0x00, 0x04}));
    // In order: mailbox length 10, three zero bytes, 0x23 with the passed count 2 in its upper
    // half and type 3 in the lower, CoE header 0x2000, abort command 0x80, index 0x2000, subindex
    // 3 and the code 0x08000000 with its low byte first.
    EXPECT_EQ(Bytes(image.begin() + 10, image.begin() + 26),
              (Bytes{10, 0, 0, 0, 0, 0x23, 0x00, 0x20, 0x80, 0x00, 0x20, 3, 0, 0, 0, 0x08}));
    // The abort took no lock and kept none.
    EXPECT_FALSE(m_manager.m_gateway.CheckLock(&m_probe));
    // An echo with another subindex, or one that is a response, is not the abort sent.
    m_manager.m_socket.m_responder = [](const Bytes& sent) {
        Bytes echoed = CEtherCatScriptedSocket::Processed(sent);
        // Offset 21 is the subindex: the command byte stands at 18 and the index at 19 and 20. The
        // echo now says 4 where 3 was sent.
        echoed[21] = 4;
        return std::optional<Bytes>(echoed);
    };
    EXPECT_FALSE(m_commands.AbortSdoTransfer(&m_manager, 1, 0, EEtherCatGatewayClass::Kora3, 0x1001, 0x1000, 0x400,
                                             2, 0x2000, 3, 0x08000000, &error));
    m_manager.m_socket.m_responder = [](const Bytes& sent) {
        Bytes echoed = CEtherCatScriptedSocket::Processed(sent);
        // Offset 17 is the high byte of the CoE header, so 0x2000 comes back as 0x3000, an SDO
        // response instead of a request.
        echoed[17] = 0x30;
        return std::optional<Bytes>(echoed);
    };
    EXPECT_FALSE(m_commands.AbortSdoTransfer(&m_manager, 1, 0, EEtherCatGatewayClass::Kora3, 0x1001, 0x1000, 0x400,
                                             2, 0x2000, 3, 0x08000000, &error));
    // The datagram itself was exchanged without trouble, so a mismatched echo shows only in the
    // false result. A caller that looks at the error code alone would miss it.
    EXPECT_EQ(error.GetErrorCode(), ErrorCode::kNoError);
}
}
