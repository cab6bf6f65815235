// Two callers on one Torv drive gateway: the gateway lock keeps each one's segmented transfer and
// store whole, so the other's commands never run between its segments or under its raised
// time-out.
#include "core/command/KmxCommandIds.h"
#include "tests/family_gateways/torv/TorvTestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using namespace TorvTest;
using D = CScriptedTorvDcs;

TEST(TorvGatewayConcurrency, TransfersAndStoresOfOneCallerAreNeverInterleaved)
{
    CScriptedTorvDcs dcs;
    CGatewayDriveToTorv gateway;
    dcs.SetObject(0x2201, 0, {});
    dcs.SetValue<uint32_t>(0x1010, 1, 0);
    dcs.SetValue<uint16_t>(0x6041, 0, 0x0437);
    // Each command takes a little real time, so that the other thread has the chance to come in.
    dcs.m_intercept = [](CCommandRoot&) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        return false;
    };
    auto run = [&](CCommandRoot& command) {
        command.SetGateway(&gateway);
        command.Execute(&dcs, D::kHandle, 0);
        command.SetGateway(nullptr);
        return command.GetStatus() == CommandStatus::Successful;
    };
    std::atomic<bool> writerDone{false};
    std::atomic<int> failures{0};
    std::thread writer([&] {
        const std::vector<uint8_t> data(600, 0x5A);
        for (int round = 0; round < 10; ++round)
        {
            auto write = MakeKmxCommand(KmxCommandId::CanOpen::kSetObject);
            SetInput(*write, 0, uint16_t{0x2201});
            write->SetParameterData(2, data.data(), static_cast<uint32_t>(data.size()));
            SetInput(*write, 3, static_cast<uint32_t>(data.size()));
            auto store = MakeKmxCommand(KmxCommandId::CanOpen::kStore);
            failures += run(*write) ? 0 : 1;
            failures += run(*store) ? 0 : 1;
        }
        writerDone = true;
    });
    const std::thread::id writerId = writer.get_id();
    int reads = 0;
    while (!writerDone && reads < 2000)
    {
        auto read = MakeKmxCommand(KmxCommandId::Motion::kGetMovementState);
        failures += run(*read) ? 0 : 1;
        ++reads;
    }
    writer.join();
    EXPECT_EQ(failures, 0);

    // Within a transfer (its initiate up to its last segment) only the writer's commands run, and
    // no read runs with the store's time-out.
    bool inTransfer = false;
    size_t readerCalls = 0;
    for (const D::SCall& call : dcs.Calls())
    {
        const bool byWriter = call.thread == writerId;
        readerCalls += byWriter ? 0 : 1;
        if (call.commandId == D::kInitiateSegmentedWrite)
        {
            inTransfer = true;
        }
        EXPECT_FALSE(inTransfer && !byWriter);
        EXPECT_FALSE(!byWriter && call.stackTimeout != 500);
        if (call.commandId == D::kSegmentedWrite && (call.controlByte & 0x02) != 0)
        {
            inTransfer = false;
        }
    }
    EXPECT_GT(readerCalls, 0u);
    EXPECT_EQ(dcs.CallsOf(D::kSegmentedWrite).size(), 30u);
}
}
