// The object reads of the Kora4, Kora3 and Soriv EtherCAT gateways through the whole mailbox
// path (SDO engine, mailbox telegrams, datagram gateway, scripted socket) against an honest
// slave whose answers are damaged one way per row: what the caller gets, that nothing the slave
// did not send is taken, and that the next read works without a reopen. Beside them the
// segmented reads with a wrong toggle or a last segment that fills the read mailbox, and the
// CPU time of a read that waits out its time-out on a silent slave.
#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "core/settings/SettingsKey.h"
#include "core/settings/TemporarySettingsRoot.h"
#include "drivers/handles/NetworkAdapters.h"
#include "device/Command_DCS_Kora3.h"
#include "device/Command_DCS_Kora4.h"
#include "device/Command_DCS_Soriv.h"
#include "device_gateways/ethercat/GatewayKora3ToEtherCAT.h"
#include "device_gateways/ethercat/GatewayKora4ToEtherCAT.h"
#include "device_gateways/ethercat/GatewaySorivToEtherCAT.h"
#include "protocol/GatewayEtherCATToSocket.h"
#include "protocol/ProtocolStackManager.h"
#include "tests/protocol/EtherCatScriptedSlave.h"
#include "tests/protocol/EtherCatScriptedSocket.h"
#include "tests/support/LoopbackUdpLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>

namespace
{
using Bytes = std::vector<uint8_t>;
using SMailbox = CEtherCatScriptedSlave::SMailbox;

// A protocol stack manager that runs each command on the datagram gateway over the scripted
// socket, with the command's time-out or else the stack's 100 ms.
class CRoutedManager : public CProtocolStackManager
{
public:
    CRoutedManager() : CProtocolStackManager(0x5EDA) { m_handle = m_socket.OpenInterfacePort("Socket", "ETH0", nullptr); }

    bool ExecuteCommand(CCommandRoot* command, uint32_t, uintptr_t) override
    {
        const bool unset = command->GetTimeout() == CCommandRoot::kNoTimeout;
        if (unset)
        {
            command->SetTimeout(100);
        }
        command->SetGateway(&m_gateway);
        command->Execute(&m_socket, m_handle, 0);
        command->SetGateway(nullptr);
        if (unset)
        {
            command->SetTimeout(CCommandRoot::kNoTimeout);
        }
        return command->GetStatus() == CommandStatus::Successful;
    }

    bool GetProtocolStackSettings(uint32_t, uint32_t*, uint32_t* timeout, CErrorInfo*) override
    {
        if (timeout != nullptr)
        {
            *timeout = 500;
        }
        return true;
    }

    CEtherCatScriptedSocket m_socket;
    CGatewayEtherCATToSocket m_gateway;
    uint32_t m_handle = 0;
};

struct SFamily
{
    const char* name;
    std::unique_ptr<CGateway> (*makeGateway)();
    std::unique_ptr<CCommandRoot> (*makeCommand)(uint32_t id);
    uint32_t readObject;
    uint32_t initiateRead;
    uint32_t segmentRead;
    SMailbox write;
    SMailbox read;
};

template <class TGateway>
std::unique_ptr<CGateway> MakeGateway()
{
    return std::make_unique<TGateway>();
}

template <class TCommand>
std::unique_ptr<CCommandRoot> MakeCommand(uint32_t id)
{
    return std::make_unique<TCommand>(id);
}

const SFamily kKora4 = {"Kora4",  MakeGateway<CGatewayKora4ToEtherCAT>, MakeCommand<CCommand_DCS_Kora4>,
                        0x70010,  0x70011,
                        0x70012,  {0x1000, 16},
                        {0x1080, 16}};
const SFamily kKora3 = {"Kora3",  MakeGateway<CGatewayKora3ToEtherCAT>, MakeCommand<CCommand_DCS_Kora3>,
                        0x50010,  0x50012,
                        0x50014,  {0x1000, 0x400},
                        {0x1400, 0x400}};
const SFamily kSoriv = {"Soriv",  MakeGateway<CGatewaySorivToEtherCAT>, MakeCommand<CCommand_DCS_Soriv>,
                        0x60010,  0x60012,
                        0x60014,  {0x1000, 0x400},
                        {0x1400, 0x400}};
const SFamily* const kFamilies[] = {&kKora4, &kKora3, &kSoriv};

const Bytes kVendorId = {0xFB, 0x00, 0x00, 0x00};
const Bytes kStatusword = {0x37, 0x02};

Bytes Pattern(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return bytes;
}

struct SOutcome
{
    bool ok = false;
    uint32_t code = 0;
    Bytes data;
};

class EtherCatDamagedAnswers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CDvxClock::Replace(&m_clock);
        m_manager.m_socket.m_clock = &m_clock;
    }
    void TearDown() override { CDvxClock::Replace(nullptr); }

    void Use(const SFamily& family)
    {
        m_family = &family;
        m_gateway = family.makeGateway();
        m_slave = std::make_unique<CEtherCatScriptedSlave>(family.write, family.read);
        m_slave->m_objects[{0x1018, 1}] = kVendorId;
        m_slave->m_objects[{0x6041, 0}] = kStatusword;
        m_slave->m_objects[{0x2201, 0}] = Pattern(1100);
        m_slave->m_objects[{0x1008, 0}] = Pattern(15);
        m_slave->m_objects[{0x2202, 0}] = Pattern(1000);
        // The initiate of a fixed mailbox carries 1008 bytes, the last segment fills it.
        m_slave->m_objects[{0x2203, 0}] = Pattern(2023);
        m_manager.m_socket.m_peer = [this](const Bytes& frame) { return m_slave->Process(frame); };
    }

    template <class T>
    static void Set(CCommandRoot& command, int index, T value)
    {
        command.SetParameterData(index, &value, sizeof(value));
    }

    static Bytes ReturnedBytes(const CCommandRoot& command, int index)
    {
        Bytes bytes(command.GetReturnParameterLength(index));
        command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
        return bytes;
    }

    SOutcome Run(CCommandRoot& command, int dataIndex)
    {
        command.SetTimeout(200);
        command.SetGateway(m_gateway.get());
        command.Execute(&m_manager, 1, 0);
        command.SetGateway(nullptr);
        SOutcome outcome;
        outcome.ok = command.GetStatus() == CommandStatus::Successful;
        command.GetErrorCode(&outcome.code);
        outcome.data = ReturnedBytes(command, dataIndex);
        return outcome;
    }

    SOutcome ReadObject(uint16_t index, uint8_t subIndex, uint32_t length)
    {
        auto command = m_family->makeCommand(m_family->readObject);
        Set(*command, 0, index);
        Set(*command, 1, subIndex);
        Set(*command, 2, length);
        return Run(*command, 1);
    }

    // An initiate and its segments until the last or a failure: the bytes of all of them.
    SOutcome ReadSegmented(uint16_t index, uint32_t length)
    {
        auto initiate = m_family->makeCommand(m_family->initiateRead);
        Set(*initiate, 0, index);
        Set(*initiate, 1, uint8_t{0});
        Set(*initiate, 2, length);
        SOutcome outcome = Run(*initiate, 3);
        uint32_t completeSize = 0;
        initiate->GetReturnParameterData(1, &completeSize, sizeof(completeSize));
        const bool kora4 = m_family == &kKora4;
        for (uint8_t toggle = 0; outcome.ok && outcome.data.size() < std::min(length, completeSize); toggle ^= 1)
        {
            auto segment = m_family->makeCommand(m_family->segmentRead);
            if (kora4)
            {
                Set(*segment, 0, toggle);
            }
            else
            {
                Set(*segment, 0, uint32_t{toggle});
            }
            Set(*segment, 1, static_cast<uint32_t>(length - outcome.data.size()));
            const SOutcome part = Run(*segment, 3);
            outcome.ok = part.ok;
            outcome.code = part.code;
            outcome.data.insert(outcome.data.end(), part.data.begin(), part.data.end());
            uint8_t control = 0;
            uint32_t more = 0;
            const bool last = kora4 ? (segment->GetReturnParameterData(1, &control, 1), (control & 2) != 0)
                                    : (segment->GetReturnParameterData(1, &more, 4), more == 0);
            if (last || part.data.empty())
            {
                break;
            }
        }
        return outcome;
    }

    // Whether the gateway holds no lock for the commands' owner.
    bool Released()
    {
        auto probe = m_family->makeCommand(m_family->readObject);
        return !m_gateway->CheckLock(probe.get()) && !m_manager.m_gateway.CheckLock(probe.get());
    }

    CDvxManualClock m_clock{1000};
    CRoutedManager m_manager;
    const SFamily* m_family = nullptr;
    std::unique_ptr<CGateway> m_gateway;
    std::unique_ptr<CEtherCatScriptedSlave> m_slave;
};

// Damages of the first answer to enter the read mailbox.
void SetLength(Bytes& mailbox, uint16_t length)
{
    mailbox[0] = static_cast<uint8_t>(length);
    mailbox[1] = static_cast<uint8_t>(length >> 8);
}
}

TEST_F(EtherCatDamagedAnswers, NoDamagedAnswerIsTakenAndTheNextReadWorks)
{
    using Slave = CEtherCatScriptedSlave;
    const struct
    {
        const char* damage;
        std::function<void(Slave& slave, const SFamily& family)> apply;
        bool ok;
        uint32_t code;
        Bytes data;
    } rows[] = {
        {"none", [](Slave&, const SFamily&) {}, true, 0, kVendorId},
        {"echo: every datagram counted, none served", [](Slave& slave, const SFamily&) { slave.m_unserved = -1; },
         false, ErrorCode::kEtherCatFrameNotReceived, {}},
        {"wrong mailbox type",
         [](Slave& slave, const SFamily&) {
             slave.m_damageAnswer = [](Bytes& mailbox, int answer) { mailbox[5] = answer == 1 ? 0x15 : mailbox[5]; };
         },
         false, ErrorCode::kEtherCatFrameNotReceived, {}},
        {"mailbox length shorter than the SDO part",
         [](Slave& slave, const SFamily&) {
             slave.m_damageAnswer = [](Bytes& mailbox, int answer) { SetLength(mailbox, answer == 1 ? 9 : 10); };
         },
         false, ErrorCode::kTimeout, {}},
        {"mailbox length 203 beyond the mailbox",
         [](Slave& slave, const SFamily& family) {
             slave.m_damageAnswer = [&family](Bytes& mailbox, int answer) {
                 SetLength(mailbox, answer == 1 ? static_cast<uint16_t>(family.read.size + 187) : 10);
             };
         },
         false, ErrorCode::kEtherCatFrameNotReceived, {}},
        {"short delivery: one byte more announced than the mailbox holds",
         [](Slave& slave, const SFamily& family) {
             slave.m_damageAnswer = [&family](Bytes& mailbox, int answer) {
                 SetLength(mailbox, answer == 1 ? static_cast<uint16_t>(family.read.size - 5) : 10);
             };
         },
         false, ErrorCode::kEtherCatFrameNotReceived, {}},
        {"stale answer of another object left in the read mailbox",
         [](Slave& slave, const SFamily&) { slave.LeaveAnswer({0x4B, 0x41, 0x60, 0, 0x37, 0x02, 0, 0}); }, true, 0,
         kVendorId},
        {"wrong index",
         [](Slave& slave, const SFamily&) {
             slave.m_damageAnswer = [](Bytes& mailbox, int answer) { mailbox[9] ^= answer == 1 ? 1 : 0; };
         },
         false, ErrorCode::kTimeout, {}},
        {"wrong sub-index",
         [](Slave& slave, const SFamily&) {
             slave.m_damageAnswer = [](Bytes& mailbox, int answer) { mailbox[11] ^= answer == 1 ? 2 : 0; };
         },
         false, ErrorCode::kTimeout, {}},
        {"wrong CoE service: a request",
         [](Slave& slave, const SFamily&) {
             slave.m_damageAnswer = [](Bytes& mailbox, int answer) { mailbox[7] = answer == 1 ? 0x20 : mailbox[7]; };
         },
         false, ErrorCode::kTimeout, {}},
        {"wrong SDO service: a download answer",
         [](Slave& slave, const SFamily&) {
             slave.m_damageAnswer = [](Bytes& mailbox, int answer) { mailbox[8] = answer == 1 ? 0x60 : mailbox[8]; };
         },
         false, ErrorCode::kTimeout, {}},
        {"empty poll twice, then the answer", [](Slave& slave, const SFamily&) { slave.m_refusedReads = 2; }, true, 0,
         kVendorId},
        {"lost poll: the frame that read the answer never comes back",
         [](Slave& slave, const SFamily&) {
             // Frame 1 reads the status, 2 writes the request, 3 reads the answer.
             slave.m_lostFrames[3] = true;
         },
         false, ErrorCode::kEtherCatFrameNotReceived, {}},
        {"lost request echo: the answer waits in the read mailbox",
         [](Slave& slave, const SFamily&) { slave.m_lostFrames[2] = true; }, false,
         ErrorCode::kEtherCatFrameNotReceived, {}},
        {"size announced short: 3 of the 4 bytes",
         [](Slave& slave, const SFamily&) {
             slave.m_damageAnswer = [](Bytes& mailbox, int answer) { mailbox[8] = answer == 1 ? 0x47 : mailbox[8]; };
         },
         true, 0, {0xFB, 0x00, 0x00}},
        {"abort of the object",
         [](Slave& slave, const SFamily&) {
             slave.m_damageAnswer = [](Bytes& mailbox, int answer) {
                 if (answer == 1)
                 {
                     mailbox[7] = 0x20;
                     mailbox[8] = 0x80;
                     mailbox[12] = 0x00;
                     mailbox[13] = 0x00;
                     mailbox[14] = 0x02;
                     mailbox[15] = 0x06;
                 }
             };
         },
         false, 0x06020000, {}},
    };
    for (const SFamily* family : kFamilies)
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE(std::string(family->name) + ": " + row.damage);
            Use(*family);
            row.apply(*m_slave, *family);
            const SOutcome outcome = ReadObject(0x1018, 1, 4);
            EXPECT_EQ(outcome.ok, row.ok);
            EXPECT_EQ(outcome.code, row.code) << std::hex << outcome.code;
            EXPECT_EQ(outcome.data, row.data);
            EXPECT_TRUE(Released());
            // Undamaged, the slave answers the next read at once.
            m_slave->m_unserved = 0;
            m_slave->m_damageAnswer = nullptr;
            m_slave->m_lostFrames.clear();
            const SOutcome next = ReadObject(0x6041, 0, 4);
            EXPECT_TRUE(next.ok) << std::hex << next.code;
            EXPECT_EQ(next.data, kStatusword);
        }
    }
}

TEST_F(EtherCatDamagedAnswers, ASegmentOfTheWrongToggleEndsTheReadWithItsAbortAtOnce)
{
    for (const SFamily* family : kFamilies)
    {
        SCOPED_TRACE(family->name);
        Use(*family);
        // The first segment's answer carries the other toggle.
        m_slave->m_damageAnswer = [](Bytes& mailbox, int answer) { mailbox[8] ^= answer == 2 ? 0x10 : 0; };
        const uint64_t start = m_clock.NowMicroseconds();
        const SOutcome outcome = ReadSegmented(0x2201, 1100);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.code, 0x05030000u) << std::hex << outcome.code;
        EXPECT_LT(m_clock.NowMicroseconds() - start, 100000u);
        ASSERT_EQ(m_slave->m_aborts.size(), 1u);
        EXPECT_EQ(m_slave->m_aborts[0], (Bytes{0x80, 0x01, 0x22, 0x00, 0x00, 0x00, 0x03, 0x05}));
        EXPECT_TRUE(Released());
    }
}

TEST_F(EtherCatDamagedAnswers, SegmentedReadsTakeTheObjectAsTheSlaveSendsIt)
{
    const struct
    {
        uint16_t index;
        uint32_t length;
        size_t size;
    } cases[] = {
        // Objects shorter than the caller's count: the count is what came.
        {0x1008, 16, 15},
        {0x1008, 64, 15},
        {0x2202, 1200, 1000},
        {0x2202, 1000, 1000},
        // A last segment that fills the read mailbox to its end.
        {0x2203, 2023, 2023},
    };
    for (const SFamily* family : kFamilies)
    {
        for (const auto& item : cases)
        {
            SCOPED_TRACE(std::string(family->name) + " " + std::to_string(item.index) + " into " +
                         std::to_string(item.length));
            Use(*family);
            const SOutcome outcome = ReadSegmented(item.index, item.length);
            EXPECT_TRUE(outcome.ok) << std::hex << outcome.code;
            EXPECT_EQ(outcome.data, Pattern(item.size));
            EXPECT_TRUE(Released());
            EXPECT_FALSE(m_slave->IsReadMailboxFull());
        }
    }
}

TEST(EtherCatSilentSlave, AReadThatWaitsOutItsTimeOutWaitsOnTheSocket)
{
    CLoopbackUdpLock lock;
    ASSERT_TRUE(lock.IsLocked());
    CTemporarySettingsRoot settings;
    const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, kSocketSettingsKey, true);
    ASSERT_TRUE(key->WriteValue("AdmittedAdapters", CSettingsKey::kTypeString, std::string("lo") + '\0'));
    CProtocolStackManager manager(0x5171);
    ASSERT_TRUE(manager.AddProtocolStackInterface("EtherCAT-CoE", "Socket", nullptr));
    CErrorInfo error;
    const uint32_t handle = manager.OpenProtocolStackHandle("EtherCAT-CoE", "lo", "ETH0", &error);
    ASSERT_NE(handle, 0u) << std::hex << error.GetErrorCode();
    CGatewayKora4ToEtherCAT gateway;
    CCommand_DCS_Kora4 read(0x70010);
    const uint16_t index = 0x1018;
    const uint8_t subIndex = 1;
    const uint32_t length = 4;
    read.SetParameterData(0, &index, sizeof(index));
    read.SetParameterData(1, &subIndex, sizeof(subIndex));
    read.SetParameterData(2, &length, sizeof(length));
    read.SetTimeout(2000);
    read.SetGateway(&gateway);
    const std::clock_t cpuStart = std::clock();
    const auto start = std::chrono::steady_clock::now();
    read.Execute(&manager, handle, 0);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const double cpuMilliseconds = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    read.SetGateway(nullptr);
    manager.CloseAllProtocolStackHandles(nullptr);
    EXPECT_NE(read.GetStatus(), CommandStatus::Successful);
    EXPECT_GE(elapsed, std::chrono::milliseconds(1900));
    EXPECT_LT(elapsed, std::chrono::milliseconds(2600));
    // Under 5 % of one core for the two seconds.
    EXPECT_LT(cpuMilliseconds, 100.0);
}
