/*
 * Checks how the wrapper turns object, parameter and device calls into numbered commands and what
 * it makes of the answers. A test places bytes in a model device, calls the wrapper, then looks at
 * the entry or the device and at the commands that passed through the recorder. Taking the
 * commands also empties the recorder, so each check sees just what was sent since the last one.
 * The cases cover value sizes, refusals, layer settings, a changed handle and a wrapper with no
 * model.
 */
#include "core/command/LayerParameterStack.h"
#include "core/platform/DvxCurrentIds.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "parameters/model/ParameterEntry.h"
#include "tests/parameters/model/ParameterFixture.h"
#include "tests/exportimport/engine/ObjectDeviceModel.h"
#include "tests/exportimport/engine/ObjectEntries.h"
#include "tests/exportimport/engine/RecordingCommunicationModel.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class ExportImportCommunicationWrapperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_wrapper.SetCommunicationModel(&m_recorder);
        // The model device answers on this handle until a test makes it fail there.
        m_wrapper.SetHandle(0x40001);
    }

    // A layer-3 set with the byte settings.
    static std::unique_ptr<CLayerParameterStack> MakeStack(std::initializer_list<std::pair<const char*, uint8_t>> settings)
    {
        // An entry needs both calls, one to add it with its size and one to give it the value. The
        // set is then moved into the stack, which owns it from there on.
        auto set = std::make_unique<CLayerParameterSet>();
        set->SetLayer(3);
        for (const auto& [name, value] : settings)
        {
            set->AddEntry(name, &value, 1);
            set->SetValue(name, &value, 1);
        }
        auto stack = std::make_unique<CLayerParameterStack>();
        stack->AddLayerParameterSet(std::move(set));
        return stack;
    }

    // The order matters: members are built as declared, and the recorder needs the device. They
    // are destroyed in reverse, so the wrapper goes before the model it was given.
    CObjectDeviceModel m_device;
    CRecordingCommunicationModel m_recorder{m_device};
    CExportImportCommunicationWrapper m_wrapper;
};

TEST_F(ExportImportCommunicationWrapperTest, ReadsAndWritesEachTypeWithItsSize)
{
    struct SCase
    {
        int dataType;
        uint32_t size;
    };
    const SCase cases[] = {{DataTypeBoolean, 1}, {DataTypeInt8, 1},   {DataTypeUInt8, 1},  {DataTypeInt16, 2},
                           {DataTypeUInt16, 2},  {DataTypeInt32, 4},  {DataTypeUInt32, 4}, {DataTypeFloat, 4},
                           {DataTypeInt64, 8},   {DataTypeUInt64, 8},  {DataTypeReal64, 8}};
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.dataType);
        // The object holds eight bytes, 01 to 08, whatever the type, so the size the wrapper asks
        // for decides how many arrive. A 16-bit type gets 01 02, an Int32 gets 01 02 03 04.
        m_device.SetObject(0x2000, 1, LittleEndian(0x0807060504030201, 8));
        auto entry = MakeObjectEntry(0x2000, 1, test.dataType);
        uint32_t code = 0xABCD;
        ASSERT_TRUE(m_wrapper.ReadObject(entry.get(), &code));
        // The Boolean's value is that of its text "TRUE".
        if (test.dataType == DataTypeBoolean)
        {
            EXPECT_EQ(entry->m_value, LittleEndian(1, 1));
        }
        else
        {
            EXPECT_EQ(entry->m_value, LittleEndian(0x0807060504030201, test.size));
        }
        // Writing back the value just read shows that both directions use the same size; the read
        // is the first command and the write the second.
        ASSERT_TRUE(m_wrapper.WriteObject(entry.get(), &code));
        const auto commands = m_recorder.TakeCommands();
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_EQ(commands[0].id, 0x10001u);
        EXPECT_EQ(commands[0].size, test.size);
        EXPECT_EQ(commands[1].id, 0x10002u);
        EXPECT_EQ(commands[1].size, test.size);
        EXPECT_EQ(commands[1].data.size(), test.size);
    }
}

TEST_F(ExportImportCommunicationWrapperTest, BooleanTextFromAFileTravelsAsOneByte)
{
    for (const auto& [text, byte] : {std::pair<const char*, uint8_t>{"TRUE", 1}, {"FALSE", 0}})
    {
        auto entry = MakeObjectEntry(0x2001, 0, DataTypeBoolean);
        ASSERT_TRUE(entry->SetValueText(text));
        ASSERT_EQ(entry->m_value.size(), 1u);
        // The error code is optional: null is accepted here and in the other calls that have no
        // use for it.
        ASSERT_TRUE(m_wrapper.WriteObject(entry.get(), nullptr));
        const auto commands = m_recorder.TakeCommands();
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].data, std::vector<uint8_t>{byte}) << text;
    }
    // A Boolean kept as a 16-bit word goes as its low byte.
    auto word = MakeObjectEntry(0x2001, 0, DataTypeBoolean, {1, 0});
    ASSERT_TRUE(m_wrapper.WriteObject(word.get(), nullptr));
    const auto commands = m_recorder.TakeCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].data, std::vector<uint8_t>{1});
}

TEST_F(ExportImportCommunicationWrapperTest, RefusesWritesItCannotSizeOrWhoseValueHasAnotherSize)
{
    // Containers and unknown types have no size of their own (0x10000010); a fixed-size type's value
    // must have its size (0x1000000C).
    const struct
    {
        int dataType;
        std::vector<uint8_t> value;
        // A Boolean may hold one or two bytes, so three are needed to have it refused. Values that
        // are too long are refused as well as those too short: four bytes for a UInt16 are not cut
        // to two.
        uint32_t code;
    } refused[] = {
        {DataTypeStruct, {1}, 0x10000010},          {DataTypeArray, {1, 2}, 0x10000010},
        {DataTypeUnknown, {1}, 0x10000010},         {DataTypeUInt32, {1, 2}, 0x1000000C},
        {DataTypeBoolean, {1, 0, 0}, 0x1000000C},   {DataTypeUInt16, {1, 2, 3, 4}, 0x1000000C},
        {DataTypeReal64, {1, 2, 3, 4}, 0x1000000C},
    };
    for (const auto& test : refused)
    {
        SCOPED_TRACE(test.dataType);
        auto entry = MakeObjectEntry(0x2002, 0, test.dataType, test.value);
        uint32_t code = 0;
        EXPECT_FALSE(m_wrapper.WriteObject(entry.get(), &code));
        EXPECT_EQ(code, test.code);
        // The refusal comes before anything is sent, so no command is recorded and the device
        // never gets the object.
        EXPECT_TRUE(m_recorder.TakeCommands().empty());
        EXPECT_EQ(m_device.FindObject(0x2002, 0), nullptr);
    }
    // Sizes that are right go out; entries without a value or not to be downloaded succeed unsent.
    auto readOnly = MakeObjectEntry(0x2003, 0, DataTypeUInt8, {7}, AccessRO);
    auto empty = MakeObjectEntry(0x2004, 0, DataTypeUInt8);
    // Both return success although nothing was sent, so the result alone does not tell a caller
    // that the device was written.
    EXPECT_TRUE(m_wrapper.WriteObject(readOnly.get(), nullptr));
    EXPECT_TRUE(m_wrapper.WriteObject(empty.get(), nullptr));
    EXPECT_TRUE(m_recorder.TakeCommands().empty());
}

// Strings, octet strings and domains are read with room for the longest value and hold exactly
// the bytes the device sent, empty ones included; they are written with exactly the bytes held.
TEST_F(ExportImportCommunicationWrapperTest, VariableSizeValuesTravelWhole)
{
    std::vector<uint8_t> domain(1000);
    for (size_t i = 0; i < domain.size(); ++i)
    {
        // The cast keeps the low byte, so the pattern wraps (i = 37 gives 259, stored as 3) and
        // repeats only after 256 bytes. A shifted or shortened copy would not compare equal.
        domain[i] = static_cast<uint8_t>(i * 7);
    }
    const std::vector<uint8_t> longText(600, 'x');
    const struct
    {
        int dataType;
        std::vector<uint8_t> device;
    } cases[] = {
        {DataTypeString, longText},
        {DataTypeString, {'a', 'b'}},
        {DataTypeOctetString, {0, 0xFF, 0}},
        {DataTypeUnicodeString, {'Z', 0, 0xAC, 0x20}},
        {DataTypeDomain, domain},
        {DataTypeDomain, {}},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(::testing::Message() << test.dataType << " of " << test.device.size());
        m_device.SetObject(0x2100, 1, test.device);
        // The entry starts with two bytes of its own, so the empty domain case shows that an empty
        // answer replaces an old value instead of leaving it.
        auto entry = MakeObjectEntry(0x2100, 1, test.dataType, {9, 9});
        uint32_t code = 0xABCD;
        ASSERT_TRUE(m_wrapper.ReadObject(entry.get(), &code));
        EXPECT_EQ(entry->m_value, test.device);
        auto commands = m_recorder.TakeCommands();
        ASSERT_EQ(commands.size(), 1u);
        // The read asks for one byte more than the longest value allowed, which lets an overlong
        // value be noticed instead of arriving cut to a size that looks valid.
        EXPECT_EQ(commands[0].size, CExportImportCommunicationWrapper::kMaxValueSize + 1);

        // The object is emptied first, so the bytes found afterwards can only come from the write.
        // For the empty domain no write goes out, and the object is still equal to the expected
        // empty value.
        m_device.SetObject(0x2100, 1, {});
        ASSERT_TRUE(m_wrapper.WriteObject(entry.get(), &code));
        commands = m_recorder.TakeCommands();
        EXPECT_EQ(commands.size(), test.device.empty() ? 0u : 1u);
        EXPECT_EQ(*m_device.FindObject(0x2100, 1), test.device);
    }
}

// A visible string from a file holds the terminating zero its text was given; the device gets the
// characters. An empty text goes as its zero, as no write carries 0 bytes.
TEST_F(ExportImportCommunicationWrapperTest, AStringFromATextGoesWithoutItsTerminatingZero)
{
    // "Axis" is held as five bytes and sent as four. The empty text is held as its zero alone;
    // dropping that would leave nothing to send, so it stays.
    for (const auto& [text, sent] : {std::pair<const char*, std::vector<uint8_t>>{"Axis", {'A', 'x', 'i', 's'}},
                                     {"", {0}}})
    {
        auto entry = MakeObjectEntry(0x2101, 0, DataTypeString);
        ASSERT_TRUE(entry->SetValueText(text));
        ASSERT_TRUE(m_wrapper.WriteObject(entry.get(), nullptr));
        const auto commands = m_recorder.TakeCommands();
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].data, sent) << text;
    }
    // The octet string's and the domain's last zero is a byte of the value.
    for (const int dataType : {DataTypeOctetString, DataTypeDomain})
    {
        // The same two bytes in a visible string would lose the zero; here the data type decides
        // that it is kept.
        auto entry = MakeObjectEntry(0x2101, 0, dataType, {'A', 0});
        ASSERT_TRUE(m_wrapper.WriteObject(entry.get(), nullptr));
        const auto commands = m_recorder.TakeCommands();
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].data, (std::vector<uint8_t>{'A', 0})) << dataType;
    }
}

// A value longer than the wrapper can write back is refused, not cut.
TEST_F(ExportImportCommunicationWrapperTest, AValueBeyondTheLongestWriteIsRefused)
{
    // One byte over the limit still fits the size the read asks for, so the device answers in full
    // and the refusal comes from the wrapper.
    m_device.SetObject(0x2102, 0, std::vector<uint8_t>(CExportImportCommunicationWrapper::kMaxValueSize + 1, 'y'));
    auto entry = MakeObjectEntry(0x2102, 0, DataTypeDomain, {1});
    uint32_t code = 0;
    EXPECT_FALSE(m_wrapper.ReadObject(entry.get(), &code));
    EXPECT_EQ(code, 0x1000000Eu);
    // A failed read leaves the entry's earlier value as it was.
    EXPECT_EQ(entry->m_value, std::vector<uint8_t>{1});
}

TEST_F(ExportImportCommunicationWrapperTest, WrongSizeIsReportedAsBadParameter)
{
    auto entry = MakeObjectEntry(0x2002, 0, DataTypeUInt32, {1, 2});
    uint32_t code = 0;
    EXPECT_FALSE(m_wrapper.WriteObject(entry.get(), &code));
    EXPECT_EQ(code, 0x1000000Cu);
}

TEST_F(ExportImportCommunicationWrapperTest, StringRefusedWholeIsReadAgainShorter)
{
    m_device.SetObject(0x1008, 0, {'K', 'o', 'r', 'a', '4'});
    constexpr uint32_t kWhole = CExportImportCommunicationWrapper::kMaxValueSize + 1;
    struct SCase
    {
        uint32_t largestRead;
        std::vector<uint32_t> sizesAsked;
        std::vector<uint8_t> value;
    };
    // The wrapper asks for the whole length first, then for 4 bytes, then for 3, and stops at the
    // first size the device accepts. With a limit of 4 the five characters come back as "Kora";
    // with a limit of 2 all three requests fail and the read fails with them.
    const SCase cases[] = {
        {kWhole, {kWhole}, {'K', 'o', 'r', 'a', '4'}},
        {4, {kWhole, 4}, {'K', 'o', 'r', 'a'}},
        {3, {kWhole, 4, 3}, {'K', 'o', 'r'}},
        {2, {kWhole, 4, 3}, {}},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.largestRead);
        m_device.LimitReads(0x1008, 0, test.largestRead);
        auto entry = MakeObjectEntry(0x1008, 0, DataTypeString, {}, AccessRO);
        EXPECT_EQ(m_wrapper.ReadObject(entry.get(), nullptr), test.value.empty() ? 0 : 1);
        // A shortened string counts as a successful read, so the entry may hold less than the
        // device does.
        EXPECT_EQ(entry->m_value, test.value);
        std::vector<uint32_t> sizes;
        for (const SRecordedCommand& command : m_recorder.TakeCommands())
        {
            sizes.push_back(command.size);
        }
        EXPECT_EQ(sizes, test.sizesAsked);
    }
}

TEST_F(ExportImportCommunicationWrapperTest, ReadsNothingOfUnsizedOrNotUploadableEntries)
{
    for (const int dataType : {DataTypeUnknown, DataTypeStruct, DataTypeArray})
    {
        auto entry = MakeObjectEntry(0x2201, 0, dataType);
        uint32_t code = 0;
        EXPECT_FALSE(m_wrapper.ReadObject(entry.get(), &code)) << dataType;
        EXPECT_EQ(code, 0x10000010u) << dataType;
    }
    auto writeOnly = MakeObjectEntry(0x2201, 0, DataTypeUInt8, {}, AccessWO);
    // A write-only entry is skipped with success, while a type without a size is an error. Neither
    // sends a command, which the check below confirms for both.
    EXPECT_TRUE(m_wrapper.ReadObject(writeOnly.get(), nullptr));
    EXPECT_TRUE(m_recorder.TakeCommands().empty());
}

TEST_F(ExportImportCommunicationWrapperTest, LockOwnerIsTheCallingThreadExactlyWhenSettingsTravel)
{
    m_device.SetObject(0x1000, 0, LittleEndian(0, 4));
    uint32_t workerId = 0;
    // Reading on a thread of its own makes the owner's id differ from the test thread's, so an id
    // taken from the wrong thread would show. The join comes before workerId is read, so the two
    // threads never touch it at once.
    const auto readOnWorker = [&] {
        std::thread worker([&] {
            workerId = DvxGetCurrentThreadId();
            uint32_t value = 0;
            m_wrapper.ReadObjectData(0x1000, 0, &value, 4, nullptr);
        });
        worker.join();
        const auto commands = m_recorder.TakeCommands();
        // An ASSERT cannot be used in a lambda that returns a value, so the check goes on after a
        // failure and the return below guards against an empty list.
        EXPECT_EQ(commands.size(), 1u);
        return commands.empty() ? SRecordedCommand() : commands[0];
    };
    // An empty base stack: no settings, owner 0 (the calling thread below).
    SRecordedCommand command = readOnWorker();
    EXPECT_EQ(command.lockOwner, 0u);
    EXPECT_TRUE(command.settings.empty());
    // The base stack's sets travel with the worker as owner.
    m_wrapper.SetBaseLayerParameterStack(*MakeStack({{"NodeId", 5}}));
    command = readOnWorker();
    EXPECT_EQ(command.lockOwner, workerId);
    EXPECT_EQ(command.settings, (std::map<std::string, uint32_t>{{"NodeId", 5}}));
    // An override takes the base stack's place until it is reset.
    ASSERT_TRUE(m_wrapper.SetLayerParameterStack(*MakeStack({{"NodeId", 9}, {"RemoteNodeId", 3}})));
    command = readOnWorker();
    EXPECT_EQ(command.lockOwner, workerId);
    EXPECT_EQ(command.settings, (std::map<std::string, uint32_t>{{"NodeId", 9}, {"RemoteNodeId", 3}}));
    // The reset drops just the override: the base stack set earlier applies again, with NodeId 5
    // and no RemoteNodeId.
    ASSERT_TRUE(m_wrapper.ResetLayerParameterStack());
    EXPECT_EQ(readOnWorker().settings, (std::map<std::string, uint32_t>{{"NodeId", 5}}));
}

TEST_F(ExportImportCommunicationWrapperTest, NodeIdComesFromTheStackThatHoldsSetsElseFromTheHandle)
{
    // No stack holds a set yet, so the node id is asked of the device through the handle.
    m_device.m_nodeId = 7;
    uint16_t nodeId = 0;
    ASSERT_TRUE(m_wrapper.GetNodeId(nodeId));
    EXPECT_EQ(nodeId, 7);
    // A stack with sets is the only source asked, also when it lacks the setting.
    ASSERT_TRUE(m_wrapper.SetLayerParameterStack(*MakeStack({{"RemoteNodeId", 3}})));
    // The override has a set without a NodeId, so the call fails; it does not fall back to the 7
    // the device would give.
    EXPECT_FALSE(m_wrapper.GetNodeId(nodeId));
    int networkId = -1;
    // A missing network setting is no error, unlike a missing node id: the network id becomes 0,
    // and the name is built from it.
    EXPECT_TRUE(m_wrapper.GetRemoteNetworkId(networkId));
    EXPECT_EQ(networkId, 0);
    CStdStr name;
    EXPECT_TRUE(m_wrapper.GetNetworkName(name));
    EXPECT_EQ(name, "Network 0");
}

TEST_F(ExportImportCommunicationWrapperTest, CanBitRateCodes)
{
    // The index is the code read from the object. Codes 5 and 9 to 11 have no rate and give 0,
    // still with success, so a caller has to check for 0 itself.
    const uint16_t expected[] = {1000, 800, 500, 250, 125, 0, 50, 20, 10, 0, 0, 0};
    for (uint8_t code = 0; code < 12; ++code)
    {
        m_device.SetObject(0x200A, 0, {code});
        // Starting from 0xFFFF shows that a rate of 0 was really written and not just left over.
        uint16_t kbit = 0xFFFF;
        ASSERT_TRUE(m_wrapper.GetCanBitRate(kbit));
        // The code is widened to int because a uint8_t would be printed as a character.
        EXPECT_EQ(kbit, expected[code]) << int{code};
    }
    m_device.SetObject(0x200A, 0, {0xFF});
    uint16_t kbit = 0;
    EXPECT_TRUE(m_wrapper.GetCanBitRate(kbit));
    EXPECT_EQ(kbit, 0);
}

TEST_F(ExportImportCommunicationWrapperTest, VersionsComeInRecordOrderAndResetWaitsForTheReboot)
{
    uint16_t versions[4] = {};
    ASSERT_TRUE(m_wrapper.GetDeviceVersions(&versions[0], &versions[1], &versions[2], &versions[3], nullptr));
    // The four values come back in the order of the arguments; the last one is 0 and still counts
    // as a good answer.
    EXPECT_EQ(std::vector<uint16_t>(versions, versions + 4), (std::vector<uint16_t>{0x0170, 0x0402, 0x0001, 0}));
    ASSERT_TRUE(m_wrapper.ResetDevice(nullptr));
    const auto commands = m_recorder.TakeCommands();
    // The version request is the first command, so the reset is at index 1.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1].id, 0x50001u);
    EXPECT_EQ(commands[1].firstInput, 1u);
}

TEST_F(ExportImportCommunicationWrapperTest, DeviceFoundAgainByASearchIsReachedOnItsNewHandle)
{
    // As long as the current handle answers, the check succeeds without a search.
    EXPECT_TRUE(m_wrapper.CheckCommunication(0));
    EXPECT_EQ(m_device.m_searches, 0);
    // The device answers only on another handle now.
    m_device.FailCommand(0x40001, 0x1000000B);
    // The old handle fails and the model has no other handle to offer yet, so the check fails.
    EXPECT_FALSE(m_wrapper.CheckCommunication(0));
    m_device.m_foundHandle = 0x40002;
    // The search now yields a handle, and the wrapper adopts it in place of the one it was given.
    EXPECT_TRUE(m_wrapper.CheckCommunication(0));
    EXPECT_EQ(m_wrapper.GetHandle(), 0x40002u);
    m_device.SetObject(0x1000, 0, LittleEndian(0x00020192, 4));
    uint32_t value = 0;
    EXPECT_TRUE(m_wrapper.ReadObjectData(0x1000, 0, &value, 4, nullptr));
    // The last command is the read just made; the checks before it may have left commands of their
    // own in the recorder.
    EXPECT_EQ(m_recorder.TakeCommands().back().handle, 0x40002u);
}

TEST_F(ExportImportCommunicationWrapperTest, ParametersTravelWithTheParameterSetsCommands)
{
    const CParameterSimpleDataType type = ParameterTest::Simple("UDINT");
    const auto entry = ParameterFixture::Entry("P", 0x4122, type, "7");
    ASSERT_TRUE(m_wrapper.WriteParameter(entry.get(), nullptr));
    // The text "7" was turned into a four-byte value, sent with the lowest byte first.
    EXPECT_EQ(*m_device.FindObject(0x4122, 0), LittleEndian(7, 4));
    // The object is made one byte longer than the value. The read asks for the value's four bytes,
    // so the 11 is not fetched and the value keeps its size.
    m_device.SetObject(0x4122, 0, {7, 8, 9, 10, 11});
    ASSERT_TRUE(m_wrapper.ReadParameter(entry.get(), nullptr));
    // The device's bytes land in the value, as many as it holds.
    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(entry->GetValueData(&bytes, &count));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + count), (std::vector<uint8_t>{7, 8, 9, 10}));
    const auto commands = m_recorder.TakeCommands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].id, 0xB0002u);
    EXPECT_EQ(commands[1].id, 0xB0001u);
    EXPECT_EQ(commands[1].size, 4u);
    // No value: nothing to send.
    CParameterEntry empty;
    // A parameter without a value is a failure, whereas an object entry without one is skipped
    // with success.
    EXPECT_FALSE(m_wrapper.WriteParameter(&empty, nullptr));
    EXPECT_FALSE(m_wrapper.ReadParameter(&empty, nullptr));
    EXPECT_TRUE(m_recorder.TakeCommands().empty());
}

TEST_F(ExportImportCommunicationWrapperTest, WithoutModelEveryCommandFailsUntouched)
{
    // A wrapper of its own is needed because the fixture's has been given a model in SetUp.
    CExportImportCommunicationWrapper wrapper;
    uint32_t value = 0x12345678;
    uint32_t code = 0xABCD;
    EXPECT_FALSE(wrapper.ReadObjectData(0x1000, 0, &value, 4, &code));
    EXPECT_EQ(value, 0x12345678u);
    // With no model the error code is not set either, so a caller must go by the return value and
    // not by the code.
    EXPECT_EQ(code, 0xABCDu);
    EXPECT_FALSE(wrapper.StoreParameters(&code));
    EXPECT_FALSE(wrapper.CheckCommunication(0));
    // The layer settings work without one.
    CStdStr name;
    // The name comes from the layer settings, and with no stack set the network id defaults to 0.
    EXPECT_TRUE(wrapper.GetNetworkName(name));
    EXPECT_EQ(name, "Network 0");
}
} // namespace
