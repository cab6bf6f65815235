// The communication model's searches, library information and transactions on a fake KMX
// manager: the handle a search hands back replaces the caller's, the current device follows it,
// SearchDevice tests with "GetDeviceType" and the caller's layer settings, and a transaction
// provider sees open, the command and close in this order.
#include "api/CommunicationModel.h"
#include "api/ui/ScriptedUiHost.h"
#include "core/command/Command_KMX_Device.h"
#include "core/command/KmxCommandIds.h"
#include "core/command/ParameterSet.h"
#include "core/platform/ModuleVersion.h"
#include "tests/api/search/FakeSearchManager.h"
#include "tests/support/ManualClockScope.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The two settings differ only in the port name, so a scripted answer can accept one and refuse
// the other by that name alone.
const SFakeCombination kPortA{"DRIVE 3", "KORA4", "ZELTO SERIAL V2", "RS232", "/dev/ttyA", {115200}};
const SFakeCombination kPortB{"DRIVE 3", "KORA4", "ZELTO SERIAL V2", "RS232", "/dev/ttyB", {115200}};

// The model on a fake manager, without the default combinations.
class CFakeManagerModel : public CCommunicationModel
{
public:
    // The plain pointer is taken before the base class's member receives the manager, since the
    // move empties the local one.
    explicit CFakeManagerModel(std::vector<SFakeCombination> combinations)
    {
        auto manager = std::make_unique<CFakeSearchManager>(std::move(combinations));
        m_fake = manager.get();
        m_manager = std::move(manager);
    }
    CFakeSearchManager& Fake() { return *m_fake; }

private:
    // Does not own the manager: it is valid as long as m_manager holds the one set in the
    // constructor.
    CFakeSearchManager* m_fake;
};

// Records its operations, and the commands of the fake manager between them.
class CRecordingProvider : public CTransactionProvider
{
public:
    explicit CRecordingProvider(std::vector<std::string>& trace) : m_trace(trace) {}
    // Hands out 0x77 as the transaction's handle. It comes back in the trace of the close as
    // decimal 119, which shows that the model passes it on.
    bool OpenTransaction(uintptr_t handle, uintptr_t value, uintptr_t* transactionHandle) override
    {
        m_trace.push_back("open " + std::to_string(handle) + " " + std::to_string(value));
        *transactionHandle = 0x77;
        return true;
    }
    bool CloseTransaction(uintptr_t handle, uintptr_t value, uintptr_t transactionHandle) override
    {
        m_trace.push_back("close " + std::to_string(handle) + " " + std::to_string(value) + " " +
                          std::to_string(transactionHandle));
        return true;
    }
    // Only the query number and the first value are recorded; the other two values go unchecked.
    bool QueryTransaction(int query, uintptr_t first, uintptr_t, uintptr_t) override
    {
        m_trace.push_back("query " + std::to_string(query) + " " + std::to_string(first));
        return true;
    }

private:
    std::vector<std::string>& m_trace;
};

// Each test gets its own clock and its own host, so a record holds only the dialogs of that test.
// The script provides for one search dialog.
class CommunicationModelSearchTest : public ::testing::Test
{
protected:
    CManualClockScope m_clock;
    CScriptedUiHost m_host{"dialog 7683\nwait\n"};
};

TEST_F(CommunicationModelSearchTest, SearchDeviceHandsBackTheHandleOnTheSettingFound)
{
    CFakeManagerModel model({kPortA, kPortB});
    std::vector<std::string> commands;
    // Refuses the first port and accepts the second, so the search has to move on from the
    // starting setting. The node id is noted to show where the test command was sent.
    model.Fake().SetAnswer([&commands](CCommandRoot& command, const SFakeHandle& handle, int nodeId) {
        commands.push_back(command.GetName() + " " + std::to_string(nodeId));
        return handle.names.portName == "/dev/ttyB";
    });
    uint32_t handle = model.Fake().OpenStart(0, 115200, 100);
    // Kept apart, because SearchDevice overwrites the handle it is given.
    const uint32_t start = handle;
    // The caller's layer settings name node 4. The commands must then run on node 4, which shows
    // that these settings reach the test command.
    CLayerParameterStack layers;
    auto set = std::make_unique<CLayerParameterSet>();
    set->SetLayer(Layer::Device);
    const uint8_t nodeId = 4;
    set->AddEntry("NodeId", &nodeId, 1);
    set->SetValue("NodeId", &nodeId, 1);
    layers.AddLayerParameterSet(std::move(set));
    EXPECT_TRUE(model.SearchDevice(&handle, &layers, "", "DRIVE 3", "KORA4", "ZELTO SERIAL V2", 3));
    EXPECT_NE(handle, start);
    const SFakeHandle* found = model.Fake().FindHandle(handle);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->names.portName, "/dev/ttyB");
    // One test command for each port: the refused one on /dev/ttyA and the accepted one on
    // /dev/ttyB.
    EXPECT_EQ(commands, (std::vector<std::string>{"GetDeviceType 4", "GetDeviceType 4"}));
}

TEST_F(CommunicationModelSearchTest, TheCurrentDeviceFollowsTheSearch)
{
    CFakeManagerModel model({kPortA, kPortB});
    model.Fake().SetAnswer([](CCommandRoot&, const SFakeHandle& handle, int) {
        return handle.names.portName == "/dev/ttyB";
    });
    // The search starts from the current device, so one has to be set first.
    ASSERT_TRUE(model.SetCurrentDeviceHandle(model.Fake().OpenStart(0, 115200, 100)));
    CCommand_KMX_Device testCommand(KmxCommandId::Device::kGetDeviceType);
    uint32_t found = 0;
    EXPECT_TRUE(model.SearchCurrentDeviceOnPort(&testCommand, "", "DRIVE 3", "KORA4", "ZELTO SERIAL V2", "RS232", "",
                                                &found, 3));
    uint32_t current = 0;
    ASSERT_TRUE(model.GetCurrentDeviceHandle(&current));
    // The handle handed back and the model's current one must agree; otherwise later commands
    // would still go to the old port.
    EXPECT_EQ(current, found);
    CStdStr port;
    ASSERT_TRUE(model.GetCurrentPortName(&port, nullptr));
    EXPECT_EQ(port, "/dev/ttyB");
}

TEST_F(CommunicationModelSearchTest, ASearchWithoutTestCommandOrPlaceForTheHandleRunsNoDialog)
{
    CFakeManagerModel model({kPortA});
    uint32_t handle = model.Fake().OpenStart(0, 115200, 100);
    uint16_t nodeId = 0;
    CCommand_KMX_Device testCommand(KmxCommandId::Device::kGetDeviceType);
    // The four calls each lack one thing: the test command, the caller's handle, and twice the
    // place for the handle found.
    EXPECT_FALSE(model.SearchCommunication(&handle, nullptr, "", "DRIVE 3", "", "", 3));
    EXPECT_FALSE(model.SearchCommunication(nullptr, &testCommand, "", "DRIVE 3", "", "", 3));
    EXPECT_FALSE(model.SearchCommunicationOnPort(handle, &testCommand, "", "", "", "", "", "", nullptr, 3));
    EXPECT_FALSE(
        model.SearchCommunicationWholeCanIdRange(handle, &testCommand, "", "", "", "", "", "", &nodeId, nullptr, 3));
    // Checked along with the record: the refusal has to come before the manager is asked to do
    // anything, not just before a dialog shows.
    EXPECT_TRUE(model.Fake().GetTrace().empty());
    EXPECT_TRUE(m_host.GetRecord().empty());
}

TEST_F(CommunicationModelSearchTest, TheLibraryInfoIsTheCompiledInProductAndVersion)
{
    CCommunicationModel model;
    CStdStr product;
    CStdStr version;
    ASSERT_TRUE(model.GetLibraryInfo(&product, &version));
    // The name follows the pointer size of the build: 8 bytes give "Tarvex64", otherwise it is
    // "Tarvex".
    EXPECT_EQ(product, sizeof(void*) == 8 ? "Tarvex64" : "Tarvex");
    const SModuleVersion compiled = {TARVEX_VERSION_MAJOR, TARVEX_VERSION_MINOR, TARVEX_VERSION_PATCH,
                                     TARVEX_VERSION_TWEAK};
    EXPECT_EQ(version, FormatProductVersion(compiled));
    // Both places are required; one null is enough for a refusal.
    EXPECT_FALSE(model.GetLibraryInfo(nullptr, &version));
    EXPECT_FALSE(model.GetLibraryInfo(&product, nullptr));
}

TEST_F(CommunicationModelSearchTest, WithoutProviderEveryTransactionOperationAnswersFalse)
{
    CFakeManagerModel model({kPortA});
    const uint32_t handle = model.Fake().OpenStart(0, 115200, 100);
    CCommand_KMX_Device command(KmxCommandId::Device::kGetDeviceType);
    uintptr_t transaction = 0;
    EXPECT_FALSE(model.ExecuteCommandInTransaction(&command, handle, 1));
    EXPECT_FALSE(model.OpenTransaction(handle, 1, &transaction));
    EXPECT_FALSE(model.CloseTransaction(handle, 1, 0));
    for (int query = 0; query < CTransactionProvider::kQueryCount; ++query)
    {
        EXPECT_FALSE(model.QueryTransaction(query, 1, 2, 3)) << query;
    }
    // Without a provider the command is refused and not simply run outside a transaction.
    EXPECT_TRUE(model.Fake().GetTrace("run").empty()) << "no command ran";
}

TEST_F(CommunicationModelSearchTest, AProviderSeesOpenTheCommandAndCloseInOrder)
{
    CFakeManagerModel model({kPortA});
    std::vector<std::string> trace;
    model.SetTransactionProvider(std::make_unique<CRecordingProvider>(trace));
    // Writes into the provider's own trace, so the order between the provider's calls and the
    // command can be seen in a single list.
    model.Fake().SetAnswer([&trace](CCommandRoot& command, const SFakeHandle&, int) {
        trace.push_back("run " + command.GetName());
        return true;
    });
    ASSERT_TRUE(model.SetCurrentDeviceHandle(model.Fake().OpenStart(0, 115200, 100)));
    CCommand_KMX_Device command(KmxCommandId::Device::kGetDeviceType);
    EXPECT_TRUE(model.ExecuteCommandInTransactionOnCurrentDevice(&command, 9));
    EXPECT_TRUE(model.QueryTransaction(5, 8, 0, 0));
    // The valid queries are 0 to 5. The model refuses 6 itself, and so the trace below has no
    // entry for it.
    EXPECT_FALSE(model.QueryTransaction(6, 8, 0, 0)) << "there are six queries";
    // The handle the fake manager gave to the opened setting. In the trace it is written in
    // decimal, as 262145.
    const std::string handle = std::to_string(0x40001);
    EXPECT_EQ(trace, (std::vector<std::string>{"open " + handle + " 9", "run GetDeviceType",
                                               "close " + handle + " 9 119", "query 5 8"}));
}
}
