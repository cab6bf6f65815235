// The host's object access through every family's drive handlers, on each family's scripted DCS
// layer: the bytes and counts of reads and writes, a count of 4 GiB that must not size the buffer,
// and the writes refused before anything is copied or sent. Then the growth of the read buffer
// step by step on a read function that stands in for a device.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "core/gateway/Gateway.h"
#include "core/log/Log.h"
#include "family_gateways/ObjectAccessRoad.h"
#include "family_gateways/brel/GatewayDriveToBrel.h"
#include "family_gateways/brel/GatewayDrive2ToPrax2.h"
#include "family_gateways/dekt/GatewayDriveToDekt.h"
#include "family_gateways/kora/GatewayDriveToKora.h"
#include "family_gateways/kora2/GatewayDriveToKora2.h"
#include "family_gateways/kora3/GatewayDriveToKora3.h"
#include "family_gateways/kora4/GatewayDrive2ToQuel.h"
#include "family_gateways/kora4/GatewayDriveToKora4.h"
#include "family_gateways/lumo/GatewayDriveToLumo.h"
#include "family_gateways/lumo/GatewayPlc2ToLumo2.h"
#include "family_gateways/prax/GatewayServoToPrax.h"
#include "family_gateways/soriv/GatewayDriveToSoriv.h"
#include "family_gateways/torv/GatewayDriveToTorv.h"
#include "tests/family_gateways/LayerSettingsSteps.h"
#include "tests/family_gateways/dekt/DektTestSupport.h"
#include "tests/family_gateways/kora2/ScriptedKora2Dcs.h"
#include "tests/family_gateways/kora3/ScriptedKora3Dcs.h"
#include "tests/family_gateways/kora4/ScriptedKora4Dcs.h"
#include "tests/family_gateways/lumo/LumoTestSupport.h"
#include "tests/family_gateways/prax/ScriptedPraxDcs.h"
#include "tests/family_gateways/soriv/SorivTestSupport.h"
#include "tests/family_gateways/torv/ScriptedTorvDcs.h"
#include "tests/family_gateways/torv/TorvTestSupport.h"
#include "tests/support/AllocationCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
using namespace TorvTest;

// This is 65536 bytes. A host count up to this value sizes the returned data by itself; above it,
// the data take the length actually read.
constexpr uint32_t kFirstCapacity = 64 * 1024;
// This is 16777216 bytes, the largest count a write may carry. The write test uses one more,
// 16777217, as the smallest oversized count.
constexpr uint32_t kLongestWrite = 16 * 1024 * 1024;
constexpr uint16_t kIndex = 0x2100;

using FamilyTest::Counting;

// One family's gateway on its scripted DCS layer, as the table test drives it.
class IFamilyRig
{
public:
    // Rigs are held and destroyed through pointers to this interface, so the destructor has to be
    // virtual.
    virtual ~IFamilyRig() = default;
    virtual void Put(uint8_t subIndex, const std::vector<uint8_t>& bytes) = 0;
    virtual std::vector<uint8_t> Held(uint8_t subIndex) = 0;
    // Compared before and after a refused write, to show that the device layer was not called in
    // between.
    virtual size_t CallCount() = 0;
    // The largest data size the device was asked for (0 where the wire carries none).
    virtual uint32_t LargestAsk() = 0;
    // Gives the command the device-layer settings of the rig, once before its first run.
    virtual void Prepare(CCommandRoot& command) = 0;
    // Gives the command the step's lock owner and, after the rig's own set, the step's sets.
    virtual void Prepare(CCommandRoot& command, const LayerSettingsSteps::SStep& step) = 0;
    // The node ids of the rig's own set (none or one), as the device layer receives them.
    virtual std::vector<uint8_t> OwnNodeIds() = 0;
    // What the last device command carried.
    virtual const LayerSettingsSteps::SReceived& Received() = 0;
    virtual void Run(CCommandRoot& command) = 0;
};

// A scripted layer whose own allocations stay out of the allocation count, and which keeps the
// settings the last device command carried.
template <class TDcs>
class CUncountedDcs : public TDcs
{
public:
    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override
    {
        // Lives until the function returns, so it covers both the copying of the settings and the
        // scripted layer's own work. Without it, a zero count in the allocation test would be out
        // of reach for reasons that have nothing to do with the gateways.
        const AllocationCount::CPause pause;
        if (command != nullptr)
        {
            // Taken before the call is passed on, so the settings are those the command arrived
            // with, whatever the scripted layer does to it afterwards.
            m_received.Take(*command);
        }
        return TDcs::ExecuteCommand(command, handle, transactionHandle);
    }

    LayerSettingsSteps::SReceived m_received;
};

// Joins one scripted layer and one gateway behind the common interface. Where the layers differ in
// their signatures or call records, the choice falls at compile time, so the table tests need no
// branch for a family.
template <class TDcs, class TGateway>
class CFamilyRig : public IFamilyRig
{
public:
    // Lumo dictionaries are kept per address and node; Prax and Lumo gateways take the node from
    // the device layer's parameters.
    explicit CFamilyRig(LumoTest::SLayerParameters layer = {}, uint16_t address = 0)
        : m_layer(std::move(layer)), m_address(address)
    {
    }

    void Put(uint8_t subIndex, const std::vector<uint8_t>& bytes) override
    {
        // The branch not taken is not instantiated. An ordinary if would have to compile both
        // calls against a layer that offers only one of the two signatures.
        if constexpr (kPerNode)
        {
            m_dcs.SetObject(m_address, kNode, kIndex, subIndex, bytes);
        }
        else
        {
            m_dcs.SetObject(kIndex, subIndex, bytes);
        }
    }
    std::vector<uint8_t> Held(uint8_t subIndex) override
    {
        if constexpr (kPerNode)
        {
            return m_dcs.BytesOf(m_address, kNode, kIndex, subIndex);
        }
        else
        {
            return m_dcs.BytesOf(kIndex, subIndex);
        }
    }
    size_t CallCount() override { return m_dcs.Calls().size(); }
    uint32_t LargestAsk() override
    {
        uint32_t largest = 0;
        for (const auto& call : m_dcs.Calls())
        {
            // Call records without a size member are skipped at compile time. If no record has
            // one, or nothing was called, the result stays 0 and an upper bound on it holds
            // trivially.
            if constexpr (requires { call.size; })
            {
                largest = std::max(largest, call.size);
            }
        }
        return largest;
    }
    // A rig built without layer parameters leaves the command untouched.
    void Prepare(CCommandRoot& command) override
    {
        if (!m_layer.empty())
        {
            LumoTest::SetLayerParameters(command, m_layer);
        }
    }
    void Prepare(CCommandRoot& command, const LayerSettingsSteps::SStep& step) override
    {
        // The stack is built apart and put on the command at the end, replacing the one that the
        // rig's own preparation left there.
        CLayerParameterStack stack;
        stack.SetLockOwner(step.owner);
        // Has to come before the copy below, which reads set 0 of the command's stack, and that
        // set is put there by this call.
        Prepare(command);
        if (!m_layer.empty())
        {
            auto own = std::make_unique<CLayerParameterSet>();
            // The set is copied into a new object because the command's present stack is replaced
            // further down, while the new stack takes ownership of what it is given.
            own->AssignLayerSet(*command.GetLayerParameterStack()->GetSet(0));
            stack.AddLayerParameterSet(std::move(own));
        }
        // Added after the rig's own set. The test compares node ids in order and expects the rig's
        // own id in front.
        for (const uint8_t nodeId : step.deviceNodeIds)
        {
            LayerSettingsSteps::AddNodeSet(stack, Layer::Device, nodeId);
        }
        command.SetLayerParameterStack(stack);
    }
    std::vector<uint8_t> OwnNodeIds() override
    {
        // Answers with the constant and not with the stored parameters, so a family given layer
        // parameters must name node 3 in them.
        return m_layer.empty() ? std::vector<uint8_t>{} : std::vector<uint8_t>{kNode};
    }
    const LayerSettingsSteps::SReceived& Received() override { return m_dcs.m_received; }
    void Run(CCommandRoot& command) override
    {
        // The gateway is lent for this run only. Clearing it afterwards leaves the returned
        // command without a pointer into the rig, and the same command can be run again later.
        command.SetGateway(&m_gateway);
        command.Execute(&m_dcs, TDcs::kHandle, 0);
        command.SetGateway(nullptr);
    }

    // Must equal the NodeId in the family table: per-node dictionaries are filled and read under
    // this number, while the gateway finds the node through the layer parameters.
    static constexpr uint8_t kNode = 3;
    static constexpr bool kPerNode = std::is_same_v<TDcs, CScriptedLumoDcs>;
    CUncountedDcs<TDcs> m_dcs;
    // Public so that a table entry can set up the gateway after construction, as the Soriv entry
    // does. It lives as long as the rig, so whatever it keeps between commands carries over from
    // one run to the next.
    TGateway m_gateway;

private:
    LumoTest::SLayerParameters m_layer;
    uint16_t m_address;
};

// One row of the table tests. Each call of make builds a new rig, so no device state passes
// between cases; the command ids default to the CanOpen pair and are overridden where a family
// uses others.
struct SFamily
{
    std::string name;
    std::function<std::unique_ptr<IFamilyRig>()> make;
    uint32_t getObject = KmxCommandId::CanOpen::kGetObject;
    uint32_t setObject = KmxCommandId::CanOpen::kSetObject;
};

template <class TDcs, class TGateway>
std::function<std::unique_ptr<IFamilyRig>()> Rig(LumoTest::SLayerParameters layer = {}, uint16_t address = 0)
{
    // Captures by value, since the factory is called long after the arguments of Rig are gone.
    return [=] { return std::make_unique<CFamilyRig<TDcs, TGateway>>(layer, address); };
}

// A family added here runs through all four table tests: reads, writes, allocations and layer
// settings.
std::vector<SFamily> Families()
{
    const LumoTest::SLayerParameters node = {{"NodeId", {3}}};
    // The Lumo row pairs port 1 with address 1, and the Lumo2 row gives no port and uses address
    // 0. The address is where the rig stores its objects, so a wrong pairing would leave the
    // gateway looking in another dictionary.
    const LumoTest::SLayerParameters portAndNode = {{"NodeId", {3}}, {"PortNumber", {1}}};
    return {
        {"Kora4", Rig<CScriptedKora4Dcs, CGatewayDriveToKora4>()},
        {"Quel", Rig<CScriptedKora4Dcs, CGatewayDrive2ToQuel>()},
        {"Dekt", Rig<CScriptedDektDcs, CGatewayDriveToDekt>()},
        {"Torv", Rig<CScriptedTorvDcs, CGatewayDriveToTorv>()},
        {"Brel", Rig<CScriptedTorvDcs, CGatewayDriveToBrel>()},
        {"Prax2", Rig<CScriptedTorvDcs, CGatewayDrive2ToPrax2>()},
        {"Kora3", Rig<CScriptedKora3Dcs, CGatewayDriveToKora3>()},
        {"Soriv",
         [] {
             // Written out because Rig only constructs, and this gateway needs its axis set before
             // the first command runs.
             auto rig = std::make_unique<CFamilyRig<CScriptedKora3Dcs, CGatewayDriveToSoriv>>();
             SorivTest::SetHandleAxis(rig->m_gateway, 1);
             return rig;
         }},
        {"Kora", Rig<CScriptedKora2Dcs, CGatewayDriveToKora>(node)},
        {"Kora2", Rig<CScriptedKora2Dcs, CGatewayDriveToKora2>(node)},
        {"Prax", Rig<CScriptedPraxDcs, CGatewayServoToPrax>(node), KmxCommandId::Parameter::kGetObject,
         KmxCommandId::Parameter::kSetObject},
        {"Lumo", Rig<CScriptedLumoDcs, CGatewayDriveToLumo>(portAndNode, 1)},
        {"Lumo2", Rig<CScriptedLumoDcs, CGatewayPlc2ToLumo2>(node, 0)},
    };
}

// Runs one complete read. The returned command holds the data in return parameter 0 and the number
// of bytes read in return parameter 1, and it can be run again as it stands.
std::unique_ptr<CCommandRoot> GetObject(IFamilyRig& rig, const SFamily& family, uint8_t subIndex, uint32_t count)
{
    auto command = MakeKmxCommand(family.getObject);
    SetInput(*command, 0, kIndex);
    SetInput(*command, 1, subIndex);
    SetInput(*command, 2, count);
    // The settings must be on the command before it runs, because some gateways take the node from
    // them.
    rig.Prepare(*command);
    rig.Run(*command);
    return command;
}

// The count is passed apart from the data so that a test can claim a length the data do not have.
// Return parameter 0 holds the number of bytes written.
std::unique_ptr<CCommandRoot> SetObject(IFamilyRig& rig, const SFamily& family, uint8_t subIndex,
                                        const std::vector<uint8_t>& data, uint32_t count)
{
    auto command = MakeKmxCommand(family.setObject);
    SetInput(*command, 0, kIndex);
    SetInput(*command, 1, subIndex);
    // Carries the real bytes whatever the count says. With nine bytes and a count of 0xFFFFFFFF, a
    // copy by count would run far past them.
    command->SetParameterData(2, data.data(), static_cast<uint32_t>(data.size()));
    SetInput(*command, 3, count);
    rig.Prepare(*command);
    rig.Run(*command);
    return command;
}

TEST(ObjectAccessRoad, EveryFamilyReadsTheDevicesBytesWhateverCountTheHostGives)
{
    struct SCase
    {
        const char* name;
        size_t objectSize;
        uint32_t count;
        uint32_t expectedCount;
    };
    // With 20 bytes held and a count of 100, the host gets 100 bytes of which the last 80 are
    // zero, and a reported count of 20. With 0xFFFFFFFF it gets exactly 20 bytes, as that count
    // lies above the first step.
    const SCase cases[] = {
        {"expedited", 4, 4, 4},
        {"segmented", 20, 20, 20},
        {"segmented into a larger count", 20, 100, 20},
        {"a count of 4 GiB", 20, 0xFFFFFFFF, 20},
    };
    for (const SFamily& family : Families())
    {
        for (const SCase& entry : cases)
        {
            SCOPED_TRACE(family.name + ": " + entry.name);
            // A new rig for each case, so that the largest request checked at the end belongs to
            // this read alone.
            const auto rig = family.make();
            const std::vector<uint8_t> object = Counting(entry.objectSize);
            rig->Put(1, object);
            const auto command = GetObject(*rig, family, 1, entry.count);
            ASSERT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << TorvTest::ErrorCodeOf(*command);
            EXPECT_EQ(Return<uint32_t>(*command, 1), entry.expectedCount);
            const std::vector<uint8_t> data = ReturnBytes(*command, 0);
            // The data are the host's count when that fits the first step, else the bytes read.
            EXPECT_EQ(data.size(), entry.count <= kFirstCapacity ? entry.count : entry.expectedCount);
            // Stops the case here if the data are too short, because the comparison below reads as
            // many bytes from them as the object has.
            ASSERT_GE(data.size(), object.size());
            EXPECT_TRUE(std::equal(object.begin(), object.end(), data.begin()));
            // Covers the tail between the bytes read and the host's count. Where both are equal
            // the range is empty and the check holds.
            EXPECT_TRUE(std::all_of(data.begin() + static_cast<ptrdiff_t>(object.size()), data.end(),
                                    [](uint8_t byte) { return byte == 0; }));
            // Holds for the count of 0xFFFFFFFF too: these objects have at most 20 bytes, so the
            // first step is never filled and no larger one follows.
            EXPECT_LE(rig->LargestAsk(), kFirstCapacity);
        }
    }
}

TEST(ObjectAccessRoad, EveryFamilyWritesTheHostsBytesAndRefusesEmptyAndOversizedWrites)
{
    const std::vector<uint8_t> data = Counting(9);
    for (const SFamily& family : Families())
    {
        SCOPED_TRACE(family.name);
        const auto rig = family.make();
        // Creates the object at the length the write will have, with contents the write has to
        // replace.
        rig->Put(2, std::vector<uint8_t>(9, 0));
        const auto written = SetObject(*rig, family, 2, data, 9);
        ASSERT_EQ(written->GetStatus(), CommandStatus::Successful) << std::hex << TorvTest::ErrorCodeOf(*written);
        EXPECT_EQ(Return<uint32_t>(*written, 0), 9u);
        EXPECT_EQ(rig->Held(2), data);

        // Refused before anything is copied or reaches the device.
        for (const uint32_t count : {0u, kLongestWrite + 1, 0xFFFFFFFFu})
        {
            SCOPED_TRACE(count);
            // Taken just before the refused write, so the successful write and earlier rounds do
            // not enter the comparison.
            const size_t calls = rig->CallCount();
            const auto refused = SetObject(*rig, family, 2, data, count);
            EXPECT_EQ(refused->GetStatus(), CommandStatus::Failed);
            EXPECT_EQ(TorvTest::ErrorCodeOf(*refused), ErrorCode::kBadParameter);
            EXPECT_EQ(Return<uint32_t>(*refused, 0), 0u);
            EXPECT_EQ(rig->CallCount(), calls);
            // The object still holds the bytes of the successful write, so the refusal changed
            // nothing either.
            EXPECT_EQ(rig->Held(2), data);
        }
    }
}

// Logging off, as a host runs without a log configured: the check of every step then answers
// without building a line.
class CLogOff
{
public:
    CLogOff() { g_processLogMayPass = false; }
    // Sets the flag to true and not back to an earlier value, so the guard expects logging to be
    // on when it is created and must not be nested.
    ~CLogOff() { g_processLogMayPass = true; }
    // A copy's destructor would switch logging on again while the original still counts on it
    // being off.
    CLogOff(const CLogOff&) = delete;
    CLogOff& operator=(const CLogOff&) = delete;
};

TEST(ObjectAccessRoad, AFourByteReadOrWriteAfterTheFirstAllocatesNothing)
{
    {
        // The watch sees an allocation of its thread, so that a count of 0 below means something.
        const AllocationCount::CWatch watch;
        // Asks the heap for the vector object and for its 16 bytes, on the thread being watched.
        const auto held = std::make_unique<std::vector<uint8_t>>(16);
        EXPECT_GT(watch.Count(), 0u);
        EXPECT_EQ(held->size(), 16u);
    }
    for (const SFamily& family : Families())
    {
        SCOPED_TRACE(family.name);
        const auto rig = family.make();
        const std::vector<uint8_t> object = Counting(4);
        rig->Put(1, object);
        // These first runs are not measured. They give the gateway and both commands the chance to
        // allocate what they keep; the loop below then runs the same two commands again.
        const auto read = GetObject(*rig, family, 1, 4);
        const auto written = SetObject(*rig, family, 1, object, 4);
        // Starts after the first runs and ends with this family's pass, so the next family's first
        // runs have logging on again.
        const CLogOff logOff;
        // The order is read, write, read, write, so each kind also runs directly after the other
        // on the same gateway.
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(round);
            for (CCommandRoot* command : {read.get(), written.get()})
            {
                // A new watch for each run, so a failure points at one command. The name streamed
                // below is only asked for when the check has already failed.
                const AllocationCount::CWatch watch;
                rig->Run(*command);
                EXPECT_EQ(watch.Count(), 0u) << command->GetName();
                EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
            }
        }
        // Checked after the measured runs, as copying the bytes out into a vector allocates.
        EXPECT_EQ(ReturnBytes(*read, 0), object);
        EXPECT_EQ(Return<uint32_t>(*read, 1), 4u);
        EXPECT_EQ(Return<uint32_t>(*written, 0), 4u);
    }
}

// Each family hands a command's layer settings down to its pre-built device commands only when
// they differ from the ones handed down before: every change (a value, the lock owner, a set more
// or less) must still reach the device layer.
TEST(ObjectAccessRoad, EachChangeOfTheLayerSettingsReachesTheDeviceLayer)
{
    for (const SFamily& family : Families())
    {
        SCOPED_TRACE(family.name);
        // One rig serves all steps, because the gateway must remember the settings of the step
        // before. A new rig for each step would hide a change that was wrongly taken for no
        // change.
        const auto rig = family.make();
        rig->Put(1, Counting(4));
        int step = 0;
        for (const LayerSettingsSteps::SStep& expected : LayerSettingsSteps::Steps())
        {
            SCOPED_TRACE(step++);
            // The host command is new in each step while the gateway stays, so only the gateway
            // side can carry old settings over.
            auto command = MakeKmxCommand(family.getObject);
            SetInput(*command, 0, kIndex);
            SetInput(*command, 1, uint8_t{1});
            SetInput(*command, 2, uint32_t{4});
            rig->Prepare(*command, expected);
            rig->Run(*command);
            ASSERT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << TorvTest::ErrorCodeOf(*command);
            // The rig's own id comes first and the step's ids follow. A rig on node 3 thus expects
            // 3 ahead of the step's list, and a rig without parameters expects the list alone.
            std::vector<uint8_t> nodeIds = rig->OwnNodeIds();
            nodeIds.insert(nodeIds.end(), expected.deviceNodeIds.begin(), expected.deviceNodeIds.end());
            EXPECT_EQ(rig->Received().owner, expected.owner);
            EXPECT_EQ(rig->Received().nodeIds, nodeIds);
        }
    }
}

// A device whose object holds `size` bytes: each read fills the buffer with what fits and counts it.
struct SDeviceObject
{
    uint32_t size = 0;
    // The buffer size of each call in order, which is the record of the growth steps.
    std::vector<uint32_t> capacities;

    // The reader holds a pointer to this object, so the object must outlive it and stay where it
    // is.
    CObjectAccessRoad::Read Reader()
    {
        return [this](uint16_t, uint8_t, std::vector<uint8_t>& buffer, uint32_t* bytesRead, CErrorInfo*) {
            const auto capacity = static_cast<uint32_t>(buffer.size());
            capacities.push_back(capacity);
            *bytesRead = std::min(size, capacity);
            // Only the bytes counted as read are written. The rest of the buffer keeps what the
            // caller put there, so zeros behind the data have to come from the caller.
            std::fill_n(buffer.begin(), *bytesRead, uint8_t{0xA5});
            return 1;
        };
    }
};

TEST(ObjectAccessRoad, TheReadBufferGrowsOnlyWhileTheDeviceFillsIt)
{
    struct SCase
    {
        uint32_t objectSize;
        uint32_t count;
        std::vector<uint32_t> capacities;
        uint32_t expectedCount;
    };
    // The steps are 65536, 524288 and 4194304 bytes, each cut to the count. An object of 600000
    // bytes fills the first two and leaves room in the third, which ends the growth. With 200000
    // bytes and a count of 100000, the second step is filled but already equals the count. A count
    // of 0 still makes one call, with an empty buffer.
    const SCase cases[] = {
        {10, 0xFFFFFFFF, {kFirstCapacity}, 10},
        {0, 0xFFFFFFFF, {kFirstCapacity}, 0},
        {10, 3, {3}, 3},
        {0, 0, {0}, 0},
        // A full first step is read again into a larger buffer, never beyond the count.
        {kFirstCapacity, 0xFFFFFFFF, {kFirstCapacity, 8 * kFirstCapacity}, kFirstCapacity},
        {70000, 100000, {kFirstCapacity, 100000}, 70000},
        {200000, 100000, {kFirstCapacity, 100000}, 100000},
        {600000, 0xFFFFFFFF, {kFirstCapacity, 8 * kFirstCapacity, 64 * kFirstCapacity}, 600000},
    };
    CGateway gateway;
    for (const SCase& entry : cases)
    {
        SCOPED_TRACE(testing::Message() << entry.objectSize << " of " << entry.count);
        SDeviceObject device{entry.objectSize, {}};
        auto command = MakeKmxCommand(KmxCommandId::CanOpen::kGetObject);
        SetInput(*command, 0, kIndex);
        SetInput(*command, 1, uint8_t{1});
        SetInput(*command, 2, entry.count);
        // Calls the shared read directly, without a family's handler, so the capacities seen are
        // its own choice.
        EXPECT_EQ(CObjectAccessRoad::GetObject(gateway, *command, device.Reader()), 1);
        EXPECT_EQ(device.capacities, entry.capacities);
        EXPECT_EQ(Return<uint32_t>(*command, 1), entry.expectedCount);
        // A count within the first step is returned at full length, so it equals the only capacity
        // used. Above it the length is trimmed: 70000 bytes read with a count of 100000 return
        // 70000.
        EXPECT_EQ(command->GetReturnParameterLength(0),
                  entry.count <= kFirstCapacity ? entry.capacities.back() : entry.expectedCount);
    }
}

// The host's command is used again for its next call: a later, smaller read hands back its own
// bytes and zeros, nothing of the read before.
TEST(ObjectAccessRoad, AReadOnTheSameCommandHoldsNothingOfTheOneBefore)
{
    CGateway gateway;
    auto command = MakeKmxCommand(KmxCommandId::CanOpen::kGetObject);
    SetInput(*command, 0, kIndex);
    // Leaves ten bytes of 0xA5 as the command's return data, which would show up in the next read
    // if anything were kept.
    SDeviceObject large{10, {}};
    SetInput(*command, 2, 0xFFFFFFFFu);
    ASSERT_EQ(CObjectAccessRoad::GetObject(gateway, *command, large.Reader()), 1);
    ASSERT_EQ(command->GetReturnParameterLength(0), 10u);
    SDeviceObject small{2, {}};
    // The buffer has three bytes and the device fills two. The third must be zero, although the
    // read before had 0xA5 in that place.
    SetInput(*command, 2, 3u);
    ASSERT_EQ(CObjectAccessRoad::GetObject(gateway, *command, small.Reader()), 1);
    // Sized by the returned length, so a length left over from the earlier read would fail the
    // comparison as well.
    std::vector<uint8_t> data(command->GetReturnParameterLength(0));
    command->GetReturnParameterData(0, data.data(), static_cast<uint32_t>(data.size()));
    EXPECT_EQ(data, (std::vector<uint8_t>{0xA5, 0xA5, 0}));
    EXPECT_EQ(Return<uint32_t>(*command, 1), 2u);
}

TEST(ObjectAccessRoad, AFailedReadEndsTheGrowthAndKeepsTheDevicesError)
{
    CGateway gateway;
    std::vector<uint32_t> capacities;
    const CObjectAccessRoad::Read failing = [&](uint16_t, uint8_t, std::vector<uint8_t>& buffer, uint32_t* bytesRead,
                                                CErrorInfo* errorInfo) {
        // The reader claims a full buffer and fails at the same time. The full count alone would
        // ask for a larger step, so the growth has to look at the result first.
        capacities.push_back(static_cast<uint32_t>(buffer.size()));
        *bytesRead = static_cast<uint32_t>(buffer.size());
        errorInfo->SetError(ErrorCode::kBadDataSizeReceived);
        return 0;
    };
    auto command = MakeKmxCommand(KmxCommandId::CanOpen::kGetObject);
    SetInput(*command, 2, 0xFFFFFFFFu);
    EXPECT_EQ(CObjectAccessRoad::GetObject(gateway, *command, failing), 0);
    // A single entry shows that no second read followed the failure.
    EXPECT_EQ(capacities, std::vector<uint32_t>{kFirstCapacity});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(TorvTest::ErrorCodeOf(*command), ErrorCode::kBadDataSizeReceived);
}

// A device behind the steps of a write of any length: the journal of what it was sent, and how
// many bytes it takes of each segment (none listed: all offered).
struct SWritingDevice
{
    struct SSegment
    {
        uint8_t toggle = 0;
        bool last = false;
        uint32_t size = 0;
    };
    std::vector<uint32_t> expedited;
    std::vector<uint32_t> initiated;
    std::vector<SSegment> segments;
    // Matched to segments by position. With one entry of 100, the first segment is taken up to 100
    // bytes and the later ones whole.
    std::vector<uint32_t> takes;
    int userAborts = 0;
    int badCountAborts = 0;
    bool userAbortAnswered = true;
    // The gateway's mode is set once this many segments have gone (-1: never).
    int abortAfter = -1;
    // Must be set wherever abortAfter is, since the segment step uses it without a check. With
    // abortAfter at -1 it is not touched.
    CGateway* gateway = nullptr;

    // The steps hold a pointer to this device, so it must outlive them and must not be moved. The
    // values are given by position and have to follow the order of the members of SAnySizeWrite.
    CObjectAccessRoad::SAnySizeWrite Steps()
    {
        return {
            true,
            255,
            [this](const uint8_t*, uint32_t length, CErrorInfo*) {
                expedited.push_back(length);
                return 1;
            },
            [this](uint32_t length, CErrorInfo*) {
                initiated.push_back(length);
                return 1;
            },
            [this](uint8_t toggle, bool last, const uint8_t*, uint32_t length, uint32_t* accepted, CErrorInfo*) {
                segments.push_back({toggle, last, length});
                // Read after the segment is recorded, so it is the index of the present one,
                // starting at 0.
                const size_t position = segments.size() - 1;
                *accepted = position < takes.size() ? takes[position] : length;
                if (static_cast<int>(segments.size()) == abortAfter)
                {
                    // The mode changes while a segment is under way, so that segment still
                    // completes and is counted.
                    gateway->SetMode(1);
                }
                return 1;
            },
            [this] {
                // The answer tells the write whether the transfer was ended on the device, which
                // decides if it may stop.
                ++userAborts;
                return userAbortAnswered;
            },
            [this] { ++badCountAborts; },
        };
    }
};

TEST(ObjectAccessRoad, AWriteOfAnyLengthGoesInSegmentsNoLongerThanTheDeviceTook)
{
    struct SCase
    {
        const char* name;
        uint32_t length;
        std::vector<uint32_t> takes;
        // Each segment as toggle bit, last-segment flag and size.
        std::vector<SWritingDevice::SSegment> segments;
        int ok;
        uint32_t written;
        uint32_t code;
        int badCountAborts;
    };
    // A write of 600 bytes goes as 255, 255 and 90 with the toggle at 0, 1, 0. When the device
    // takes only 100 of the first 255 out of 300, 200 remain and go as two segments of 100, with
    // only the second marked last. Taking 0, or 11 of 10 offered, fails the write.
    const SCase cases[] = {
        {"four bytes expedited", 4, {}, {}, 1, 4, 0, 0},
        {"600 bytes", 600, {}, {{0, false, 255}, {1, false, 255}, {0, true, 90}}, 1, 600, 0, 0},
        {"a device that takes less", 300, {100}, {{0, false, 255}, {1, false, 100}, {0, true, 100}}, 1, 300, 0, 0},
        {"a device that takes nothing", 300, {0}, {{0, false, 255}}, 0, 0, ErrorCode::kBadDataSizeReceived, 1},
        {"a device that takes more than offered", 10, {11}, {{0, true, 10}}, 0, 0, ErrorCode::kBadDataSizeReceived,
         1},
    };
    for (const SCase& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        CGateway gateway;
        SWritingDevice device;
        device.takes = entry.takes;
        const std::vector<uint8_t> data(entry.length, 7);
        // Starts at a value no case expects, so a failed write has to set it to 0 and cannot
        // merely leave it alone.
        uint32_t written = 99;
        CErrorInfo errorInfo;
        EXPECT_EQ(CObjectAccessRoad::WriteAnySize(gateway, device.Steps(), data.data(), entry.length, &written,
                                                  &errorInfo),
                  entry.ok);
        EXPECT_EQ(written, entry.written);
        EXPECT_EQ(errorInfo.GetErrorCode(), entry.code);
        // Up to four bytes go in one expedited step and more than four start a segmented transfer,
        // so one of the two journals is always empty.
        EXPECT_EQ(device.expedited, entry.length <= 4 ? std::vector<uint32_t>{entry.length} : std::vector<uint32_t>{});
        EXPECT_EQ(device.initiated, entry.length > 4 ? std::vector<uint32_t>{entry.length} : std::vector<uint32_t>{});
        // Ends the case on a different number of segments, because the loop below indexes both
        // lists by the expected one.
        ASSERT_EQ(device.segments.size(), entry.segments.size());
        for (size_t position = 0; position < entry.segments.size(); ++position)
        {
            SCOPED_TRACE(position);
            EXPECT_EQ(device.segments[position].toggle, entry.segments[position].toggle);
            EXPECT_EQ(device.segments[position].last, entry.segments[position].last);
            EXPECT_EQ(device.segments[position].size, entry.segments[position].size);
        }
        EXPECT_EQ(device.badCountAborts, entry.badCountAborts);
    }
}

TEST(ObjectAccessRoad, AUserAbortStopsAWriteOnceTheTransferIsEnded)
{
    // Set before the start: nothing reaches the device.
    {
        CGateway gateway;
        // Mode 1 is the user's request to abort.
        gateway.SetMode(1);
        SWritingDevice device;
        const std::vector<uint8_t> data(600, 7);
        CErrorInfo errorInfo;
        // The count of written bytes is optional: null is passed for it here.
        EXPECT_EQ(CObjectAccessRoad::WriteAnySize(gateway, device.Steps(), data.data(), 600, nullptr, &errorInfo), 0);
        EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kCommandAbortedByUser);
        EXPECT_TRUE(device.initiated.empty());
    }
    // Set after the first segment: an answered abort stops the transfer there, an unanswered one
    // lets the segments go on.
    for (const bool answered : {true, false})
    {
        SCOPED_TRACE(answered);
        CGateway gateway;
        SWritingDevice device;
        device.gateway = &gateway;
        // The request arrives during the first segment, when 255 of the 600 bytes have gone.
        device.abortAfter = 1;
        device.userAbortAnswered = answered;
        const std::vector<uint8_t> data(600, 7);
        uint32_t written = 0;
        CErrorInfo errorInfo;
        EXPECT_EQ(CObjectAccessRoad::WriteAnySize(gateway, device.Steps(), data.data(), 600, &written, &errorInfo),
                  answered ? 0 : 1);
        // An abort still reports the 255 bytes the device took. Without an answer all three
        // segments go out, and the write succeeds with no error code.
        EXPECT_EQ(written, answered ? 255u : 600u);
        EXPECT_EQ(device.segments.size(), answered ? 1u : 3u);
        EXPECT_EQ(errorInfo.GetErrorCode(), answered ? ErrorCode::kCommandAbortedByUser : 0u);
    }
}

TEST(ObjectAccessRoad, AWriteWithoutADeviceOrDataFailsBeforeAnyStep)
{
    CGateway gateway;
    // Shared by both passes, so the check after the loop covers both.
    SWritingDevice device;
    CObjectAccessRoad::SAnySizeWrite steps = device.Steps();
    const uint8_t byte = 1;
    for (const bool ready : {false, true})
    {
        steps.ready = ready;
        CErrorInfo errorInfo;
        // Each pass breaks one condition only: first there is data but no device, then a device
        // but null data.
        EXPECT_EQ(CObjectAccessRoad::WriteAnySize(gateway, steps, ready ? nullptr : &byte, 1, nullptr, &errorInfo), 0);
        EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kInternal);
    }
    // One byte would have gone by the expedited step, so an empty journal shows that the write
    // stopped before it.
    EXPECT_TRUE(device.expedited.empty());
}
}
