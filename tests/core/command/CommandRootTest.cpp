/*
 * Checks commands from definition to result. The fixture defines a GetObject command and connects
 * it to a small gateway; Execute hands the command to that gateway, which writes return values and
 * a result into the command, and the tests read back status, error info, trace lines, journal
 * events and XML text. The command has to be defined and given its gateway before it is executed,
 * because without a gateway Execute leaves the previous result standing. The plain CommandRoot and
 * DeviceCommand tests need no gateway and work on the command's own state: parameters, layer
 * parameter stack, copying, resetting and table definitions.
 */
#include "core/command/CommandRoot.h"
#include "core/command/Command_I.h"
#include "core/command/Command_KMX.h"
#include "core/command/Command_PS.h"
#include "core/command/KmxCommandIds.h"
#include "core/command/SettingLookup.h"
#include "core/error/ErrorCodes.h"
#include "core/gateway/Gateway.h"
#include "core/xml/XXMLFile.h"
#include "device/Command_DCS.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using KmxCommandId::CanOpen::kGetObject;
using KmxCommandId::CanOpen::kSetObject;

// Three inputs and two returns as index, name and type. The trace and XML tests spell out these
// names, their order and the widths of their types, so a change here has to be carried into the
// expected strings.
const SCommandDefinition kGetObjectDefinition = {
    kGetObject,
    "GetObject",
    {{0, "objectIndex", ParameterType::UInt16},
     {1, "objectSubIndex", ParameterType::UInt8},
     {2, "nbOfBytesToRead", ParameterType::UInt32}},
    {{0, "data", ParameterType::Void}, {1, "nbOfBytesRead", ParameterType::UInt32}}};

// The KMX "GetObject" of object 0x1000, subindex 0, 4 bytes.
void DefineGetObject(CCommandRoot& command)
{
    // The definition comes first because SetParameterData finds a parameter by its index and
    // returns false when there is none. ASSERT_TRUE in a helper leaves the helper alone: the
    // calling test goes on, with the failure recorded.
    command.DefineCommand(kGetObjectDefinition, Layer::Application);
    const uint16_t index = 0x1000;
    const uint8_t subIndex = 0;
    const uint32_t toRead = 4;
    ASSERT_TRUE(command.SetParameterData(0, &index, sizeof(index)));
    ASSERT_TRUE(command.SetParameterData(1, &subIndex, sizeof(subIndex)));
    ASSERT_TRUE(command.SetParameterData(2, &toRead, sizeof(toRead)));
}

// A KMX-to-device gateway that answers GetObject from a fixed object without the layer below,
// writes the IN and OUT trace lines as the outermost gateway and leaves every other command
// untouched.
class CObjectGateway : public CGateway
{
public:
    // ProcessCommand compares a command's layer with m_upperLayer, so a command of another layer
    // than Application is turned away with 0.
    CObjectGateway()
    {
        m_upperLayer = Layer::Application;
        m_lowerLayer = Layer::Device;
    }

    // Answers 0 for no command or one of another layer, 7 for an id it does not handle and 1 for
    // GetObject. A GetObject made to fail also answers 1: the failure is in the command's result,
    // not in the return value.
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase*, uint32_t, uintptr_t) override
    {
        // Counted before the checks, so that refused and unhandled commands count as well. The
        // support probe test relies on this.
        ++m_calls;
        if (command == nullptr || command->GetLayer() != m_upperLayer)
        {
            return 0;
        }
        if (command->GetCommandId() != kGetObject)
        {
            // Differs from both 0 and 1, so a test can recognise it when Execute passes it on. No
            // result is set here; the "Function not supported" error that the test then finds does
            // not come from this gateway.
            return 7;
        }
        // The flag is kept in a local and cleared while the command is processed, then set again
        // after the OUT line, so that nothing inside would trace the command a second time. With a
        // flag of 0 on entry neither line is written and the flag stays as it is.
        const int traceFlag = command->GetTraceFlag();
        CStdStr line;
        if (traceFlag != 0)
        {
            command->GetTraceText(line, "CGatewayTest", 0);
            m_trace.push_back(line);
            command->SetTraceFlag(0);
        }
        // Both branches below run through to Unlock; an early return added between the two would
        // leave the command locked.
        Lock(command);
        // Stays without an error on the success path, where the command then reports error code 0.
        CErrorInfo errorInfo;
        if (m_failWith != 0)
        {
            CErrorProducer producer;
            // The producer gets a layer and a name but no command name. The command adds its own
            // when it takes the result, which the failure test checks.
            producer.Init(Layer::Application, "GatewayTest");
            errorInfo.SetErrorWithProducer(m_failWith, &producer);
            command->SetResult(0, &errorInfo);
        }
        else
        {
            const uint8_t data[4] = {0x92, 0x01, 0x02, 0x00};
            const uint32_t read = sizeof(data);
            // Return values are set before the OUT line is built, since that line lists them: the
            // four data bytes, then 4 as nbOfBytesRead.
            command->SetReturnParameterData(0, data, sizeof(data));
            command->SetReturnParameterData(1, &read, sizeof(read));
            // The empty error info is passed rather than a null pointer: with null the command
            // would hold no error info and GetErrorCode would return false instead of giving 0.
            command->SetResult(1, &errorInfo);
        }
        Unlock(command);
        if (traceFlag != 0)
        {
            // Built after SetResult, so the status field reads OK or Err where the IN line had
            // Idle.
            command->GetTraceText(line, "CGatewayTest", 1);
            m_trace.push_back(line);
            command->SetTraceFlag(1);
        }
        return 1;
    }

    int m_calls = 0;
    // Zero lets GetObject succeed; another value is the error code it fails with.
    uint32_t m_failWith = 0;
    // One traced execution adds two lines, IN at position 0 and OUT at position 1.
    std::vector<CStdStr> m_trace;
};

// Records what a command tells its journal.
class CRecordingJournal : public CCommandJournal
{
public:
    void BeginCommand(CJournalTime* journalTime) override
    {
        m_events.push_back("begin");
        // Taken as microseconds, 1234567 is 1.234567 seconds, which the XML test expects rounded
        // to milliseconds as 00:00:01.235.
        journalTime->m_runTime = 1234567;
    }
    void EndCommand(CJournalTime* journalTime) override
    {
        m_events.push_back("end");
        // 61 seconds in microseconds. The XML test expects 01.000.000: the seconds field shows 61
        // modulo 60, and the full minute does not appear.
        journalTime->m_duration = 61000000;
    }
    // The four overrides differ in their tag alone, so the recorded text tells which of them the
    // command chose for its layer.
    void RecordApplicationLayerCommand(uintptr_t transaction, CCommandRoot*) override { Record("KMX", transaction); }
    void RecordDeviceLayerCommand(uintptr_t transaction, CCommandRoot*) override { Record("DCS", transaction); }
    void RecordProtocolLayerCommand(uintptr_t transaction, CCommandRoot*) override { Record("PS", transaction); }
    void RecordInterfaceLayerCommand(uintptr_t transaction, CCommandRoot*) override { Record("I", transaction); }

    std::vector<CStdStr> m_events;

private:
    void Record(const char* layer, uintptr_t transaction)
    {
        CStdStr event;
        // The cast matches the argument to %u, as uintptr_t may be wider than unsigned int.
        // Transaction 0x55 on the application layer becomes "KMX 85".
        event.Format("%s %u", layer, static_cast<unsigned int>(transaction));
        m_events.push_back(event);
    }
};

// GoogleTest builds a new fixture for each test, so the call count, the trace and the command's
// result start afresh.
class CommandExecution : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DefineGetObject(m_command);
        m_command.SetGateway(&m_gateway);
    }

    CCommand_KMX m_command;
    CObjectGateway m_gateway;
};
}

TEST_F(CommandExecution, GetObjectTracesInAndOutAndSucceeds)
{
    // The null layer manager does no harm here because the gateway ignores its last three
    // parameters. The last argument is the transaction, and 0 stands for none.
    EXPECT_EQ(m_command.Execute(nullptr, 0, 0), 1);
    ASSERT_EQ(m_gateway.m_trace.size(), 2u);
    // The fields are direction, status, gateway name and command name, then pairs of parameter
    // name and value. The hexadecimal width follows the type: 4 digits for UInt16, 2 for UInt8, 8
    // for UInt32. The IN line leaves out the return parameters.
    EXPECT_EQ(m_gateway.m_trace[0], "Cmd;IN;Idle;CGatewayTest;GetObject;objectIndex;0x1000;objectSubIndex;0x00;"
                                    "nbOfBytesToRead;0x00000004");
    EXPECT_EQ(m_gateway.m_trace[1], "Cmd;OUT;OK;CGatewayTest;GetObject;objectIndex;0x1000;objectSubIndex;0x00;"
                                    "nbOfBytesToRead;0x00000004;data;0x92 0x01 0x02 0x00;nbOfBytesRead;0x00000004");
    EXPECT_EQ(m_command.GetStatus(), CommandStatus::Successful);
    // The gateway cleared the flag during processing, so 1 shows that it was put back.
    EXPECT_EQ(m_command.GetTraceFlag(), 1);
    EXPECT_EQ(m_command.GetKeepLock(), 0);
    // Preset to a value other than 0, so that a call which leaves it untouched cannot pass for
    // success.
    uint32_t code = 0xFFFFFFFF;
    EXPECT_TRUE(m_command.GetErrorCode(&code));
    EXPECT_EQ(code, 0u);
    uint8_t data[4] = {};
    EXPECT_TRUE(m_command.GetReturnParameterData(0, data, sizeof(data)));
    EXPECT_EQ(data[0], 0x92);
    EXPECT_EQ(m_command.GetReturnParameterLength(0), 4u);
}

TEST_F(CommandExecution, FailureCarriesTheProducerWithTheCommandName)
{
    m_gateway.m_failWith = ErrorCode::kHandleNotValid;
    // The gateway did handle the command, so Execute returns 1 although the command failed.
    EXPECT_EQ(m_command.Execute(nullptr, 0, 0), 1);
    EXPECT_EQ(m_command.GetStatus(), CommandStatus::Failed);
    // "Cmd;OUT;" is 8 characters long, which puts the status field at position 8.
    EXPECT_EQ(m_gateway.m_trace[1].substr(0, 8), "Cmd;OUT;");
    EXPECT_EQ(m_gateway.m_trace[1].substr(8, 4), "Err;");
    // The failed line ends with the code it failed with; the line before execution has none.
    const std::string codeField = ";errorCode;0x10000003";
    // Guards the subtraction in the next check: with a shorter line the unsigned start position
    // would wrap round and substr would throw.
    ASSERT_GE(m_gateway.m_trace[1].size(), codeField.size());
    EXPECT_EQ(m_gateway.m_trace[1].substr(m_gateway.m_trace[1].size() - codeField.size()), codeField);
    EXPECT_EQ(m_gateway.m_trace[0].find("errorCode"), std::string::npos);
    CErrorInfo errorInfo;
    ASSERT_TRUE(m_command.GetErrorInfo(&errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kHandleNotValid);
    ASSERT_NE(errorInfo.GetProducer(), nullptr);
    EXPECT_EQ(errorInfo.GetProducer()->GetProducerName(), "GatewayTest");
    EXPECT_EQ(errorInfo.GetProducer()->GetCommandName(), "GetObject");
}

TEST_F(CommandExecution, UnhandledCommandFailsWithFunctionNotSupported)
{
    // Changes the id to one the gateway does not handle. Gateway and layer stay, so the command
    // passes the layer check and gets the answer 7.
    m_command.SetCommand("SetObject", Layer::Application, kSetObject);
    EXPECT_EQ(m_command.Execute(nullptr, 0, 0), 7) << "the gateway's answer is returned unchanged";
    EXPECT_EQ(m_command.GetStatus(), CommandStatus::Failed);
    CErrorInfo errorInfo;
    ASSERT_TRUE(m_command.GetErrorInfo(&errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kFunctionNotSupported);
    ASSERT_NE(errorInfo.GetError(), nullptr);
    EXPECT_EQ(errorInfo.GetError()->GetErrorText(), "Function not supported");
    // The gateway set no error, so there is no producer to name.
    EXPECT_EQ(errorInfo.GetProducer(), nullptr);
    // The text is decimal: 268435472 is 0x10000010.
    EXPECT_EQ(m_command.GetErrorCodeText(), "268435472");
}

TEST_F(CommandExecution, WithoutGatewayNothingHappens)
{
    // A result is placed beforehand, success paired with an error code, so the test can see that
    // Execute without a gateway neither resets the status nor replaces the error.
    CErrorInfo previous;
    previous.SetError(ErrorCode::kHandleNotValid);
    m_command.SetResult(1, &previous);
    m_command.SetGateway(nullptr);
    EXPECT_EQ(m_command.Execute(nullptr, 0, 0), 0);
    EXPECT_EQ(m_command.GetStatus(), CommandStatus::Successful) << "SetResult never derives the status from the code";
    uint32_t code = 0;
    EXPECT_TRUE(m_command.GetErrorCode(&code));
    EXPECT_EQ(code, ErrorCode::kHandleNotValid);
}

// WriteCommandInfoIfSupported with a last argument of 1 asks the gateway first and writes the
// element if the command is supported; with 0 it writes without asking.
TEST_F(CommandExecution, SupportProbeAsksTheGatewayWithoutTheLayerBelow)
{
    CXXMLFile file;
    CXXMLFile::CElement* element = m_command.WriteCommandInfoIfSupported(&file, file.GetRootElement(), 1);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetName(), "Command");
    EXPECT_EQ(m_gateway.m_calls, 1);
    // The gateway set a successful result while it was being asked, yet the command shows Idle and
    // no error info afterwards: a probe must not look like an execution.
    EXPECT_EQ(m_command.GetStatus(), CommandStatus::Idle);
    EXPECT_EQ(m_command.GetResultErrorInfo(), nullptr);

    m_command.SetCommand("SetObject", Layer::Application, kSetObject);
    CXXMLFile unsupported;
    // An unsupported command gives null and leaves the file without a new element.
    EXPECT_EQ(m_command.WriteCommandInfoIfSupported(&unsupported, unsupported.GetRootElement(), 1), nullptr);
    EXPECT_TRUE(unsupported.GetRootElement()->GetChildren().empty());
    EXPECT_EQ(m_command.GetStatus(), CommandStatus::Idle);

    // Without the check the gateway is not asked.
    EXPECT_NE(m_command.WriteCommandInfoIfSupported(&unsupported, unsupported.GetRootElement(), 0), nullptr);
    // Still 2, one call for each of the two checked probes; the unchecked write added none.
    EXPECT_EQ(m_gateway.m_calls, 2);
    m_command.SetGateway(nullptr);
    // With the check asked for and no gateway to answer, the command counts as unsupported.
    EXPECT_EQ(m_command.WriteCommandInfoIfSupported(&unsupported, unsupported.GetRootElement(), 1), nullptr);
}

TEST_F(CommandExecution, JournalSeesTheExecutionAndRecordsByLayer)
{
    CRecordingJournal journal;
    m_command.SetJournal(&journal);
    // Transaction 0: the journal is told of begin and end, but no record for a layer follows.
    m_command.Execute(nullptr, 0, 0);
    EXPECT_EQ(journal.m_events, (std::vector<CStdStr>{"begin", "end"})) << "no record without a transaction";

    struct SCase
    {
        int layer;
        int journaling;
        std::vector<CStdStr> events;
    };
    // The record comes after "end" and needs a transaction, a journaling flag other than 0 and a
    // layer with a hook of its own, so Layer::None gives none. The gateway turns away the layers
    // other than Application with 0, and the journal is told of those executions all the same.
    const SCase cases[] = {
        {Layer::Application, 1, {"begin", "end", "KMX 85"}},
        {Layer::Device, 1, {"begin", "end", "DCS 85"}},
        {Layer::Protocol, 1, {"begin", "end", "PS 85"}},
        {Layer::Interface, 1, {"begin", "end", "I 85"}},
        {Layer::None, 1, {"begin", "end"}},
        {Layer::Application, 0, {"begin", "end"}},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.layer);
        // The journal and the command are shared by the cases, so the events are cleared and both
        // layer and flag are set anew each time.
        journal.m_events.clear();
        m_command.SetLayer(testCase.layer);
        m_command.SetJournalingFlag(testCase.journaling);
        m_command.Execute(nullptr, 0, 0x55);
        EXPECT_EQ(journal.m_events, testCase.events);
    }
}

TEST_F(CommandExecution, CommandInfoDescribesTheCommand)
{
    CRecordingJournal journal;
    m_command.SetJournal(&journal);
    m_command.Execute(nullptr, 0, 0);
    CXXMLFile file;
    ASSERT_NE(m_command.WriteCommandInfo(&file, file.GetRootElement(), 0), nullptr);
    CStdStr text;
    ASSERT_TRUE(file.WriteText(&text));
    // The attributes appear in alphabetical order, and the command id is decimal: 65537 is
    // 0x10001. The two times come from the recording journal, and the parameter values have the
    // same text as in the trace line.
    EXPECT_EQ(text, "<Command CommandDuration=\"01.000.000\" CommandId=\"65537\" ErrorCode=\"0\" "
                    "JournalRunTime=\"00:00:01.235\" Layer=\"Application Layer\" Name=\"GetObject\" "
                    "Status=\"Successful\">\n"
                    " <ParameterInfo>\n"
                    "  <Parameter Id=\"0\" Name=\"objectIndex\" Type=\"UInt16\" Value=\"0x1000\"/>\n"
                    "  <Parameter Id=\"1\" Name=\"objectSubIndex\" Type=\"UInt8\" Value=\"0x00\"/>\n"
                    "  <Parameter Id=\"2\" Name=\"nbOfBytesToRead\" Type=\"UInt32\" Value=\"0x00000004\"/>\n"
                    "  <ReturnParameter Id=\"0\" Name=\"data\" Type=\"Void\" Value=\"0x92 0x01 0x02 0x00\"/>\n"
                    "  <ReturnParameter Id=\"1\" Name=\"nbOfBytesRead\" Type=\"UInt32\" Value=\"0x00000004\"/>\n"
                    " </ParameterInfo></Command>");
    // A missing file or a missing parent element gives null instead of an element.
    EXPECT_EQ(m_command.WriteCommandInfo(nullptr, file.GetRootElement(), 0), nullptr);
    EXPECT_EQ(m_command.WriteCommandInfo(&file, nullptr, 0), nullptr);
}

TEST(CommandRoot, CommandWithoutJournalShowsZeroTimes)
{
    CCommand_PS command;
    // Sets name and id and leaves the layer to the class, which is why the layer name below is
    // "Protocol Layer".
    command.SetNameAndId("Reset", 5);
    CXXMLFile file;
    CXXMLFile::CElement* element = command.WriteCommandInfo(&file, file.GetRootElement(), 1);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetAttributes().at("JournalRunTime"), "00:00:00.000");
    EXPECT_EQ(element->GetAttributes().at("CommandDuration"), "00.000.000");
    EXPECT_EQ(element->GetAttributes().at("Layer"), "Protocol Layer");
    EXPECT_EQ(element->GetAttributes().at("Status"), "Idle");
    // Without parameters there is no ParameterInfo element, not even an empty one.
    EXPECT_TRUE(element->GetChildren().empty());
}

TEST(CommandRoot, TraceLineEdgeCases)
{
    CStdStr line;
    CCommandRoot noInputs;
    noInputs.SetCommand("Store", Layer::Application, 0x10004);
    noInputs.GetTraceText(line, "T", 1);
    // With no parameters the line ends at the command name, without a trailing semicolon.
    EXPECT_EQ(line, "Cmd;OUT;Idle;T;Store");

    CCommandRoot returnsOnly;
    returnsOnly.SetCommand("GetDeviceType", Layer::Application, 0x40002);
    returnsOnly.AddReturnParameter(0, "deviceType", ParameterType::UInt32);
    returnsOnly.GetTraceText(line, "T", 0);
    EXPECT_EQ(line, "Cmd;IN;Idle;T;GetDeviceType");
    returnsOnly.GetTraceText(line, "T", 1);
    // A return value that was not set shows as zero in the full width of its type.
    EXPECT_EQ(line, "Cmd;OUT;Idle;T;GetDeviceType;deviceType;0x00000000");

    // Inputs with the indices 0 and 2: the pair for index 1 is empty, index 2 is not reached.
    CCommandRoot gap;
    gap.SetCommand("Gap", Layer::Application, 1);
    gap.AddParameter(0, "a", ParameterType::UInt8);
    gap.AddParameter(2, "c", ParameterType::UInt8);
    gap.GetTraceText(line, "T", 0);
    // The two semicolons at the end belong to the empty name and the empty value of index 1.
    EXPECT_EQ(line, "Cmd;IN;Idle;T;Gap;a;0x00;;");
}

TEST(CommandRoot, ValueAccessByIndexAndLayerParameters)
{
    CCommandRoot command;
    command.AddParameter(0, "a", ParameterType::UInt8);
    // The filler 0xEE shows that a failed read leaves the caller's buffer alone.
    uint8_t buffer[2] = {0xEE, 0xEE};
    EXPECT_FALSE(command.GetReturnParameterData(3, buffer, 2));
    EXPECT_FALSE(command.GetParameterData(1, buffer, 2));
    EXPECT_FALSE(command.SetParameterData(1, buffer, 1));
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(command.GetParameterLength(9), 0u);

    // Starts with an error that has a producer, to show that the failing read replaces the whole
    // content: the new code is kBadParameter and the old producer is gone.
    CErrorInfo errorInfo;
    CErrorProducer producer;
    producer.Init(2, "Somebody");
    errorInfo.SetErrorWithProducer(ErrorCode::kHandleNotValid, &producer);
    uint8_t nodeId = 0;
    EXPECT_FALSE(command.GetLayerParameter(Layer::Device, "NodeId", &nodeId, 1, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kBadParameter);
    EXPECT_EQ(errorInfo.GetProducer(), nullptr);

    CLayerParameterStack stack;
    stack.SetLockOwner(77);
    auto set = std::make_unique<CLayerParameterSet>();
    set->SetLayer(Layer::Device);
    const uint8_t value = 9;
    set->AddEntry("NodeId", &value, 1);
    set->SetValue("NodeId", &value, 1);
    // The set is moved into the stack, which owns it from here on; the local pointer is null
    // afterwards.
    stack.AddLayerParameterSet(std::move(set));
    EXPECT_TRUE(command.SetLayerParameterStack(stack));
    // The entry was added as "NodeId", so names are compared without regard to case. A null error
    // info is accepted.
    EXPECT_TRUE(command.GetLayerParameter(Layer::Device, "nodeid", &nodeId, 1, nullptr));
    EXPECT_EQ(nodeId, 9);
    EXPECT_EQ(command.GetLayerParameterStack()->GetLockOwner(), 77u);
    // The size asked for must match the stored one: 2 bytes are refused for a value of 1 byte.
    EXPECT_FALSE(command.GetLayerParameter(Layer::Device, "NodeId", buffer, 2, nullptr));
}

// A setting read through a lookup that keeps its place: the command's next stack holds the entry
// elsewhere, or in a set of another layer, or not at all, and each read answers that stack's value.
TEST(CommandRoot, LayerSettingLookupReadsTheStackItIsGiven)
{
    CCommandRoot command;
    // Gives the command a stack of one set of the layer with the entries.
    const auto give = [&command](int layer, std::initializer_list<std::pair<const char*, uint16_t>> entries) {
        // This stack is gone when the lambda returns, so the reads that follow depend on the
        // command holding the values itself.
        CLayerParameterStack stack;
        auto set = std::make_unique<CLayerParameterSet>();
        set->SetLayer(layer);
        for (const auto& [name, value] : entries)
        {
            set->AddEntry(name, &value, sizeof(value));
            set->SetValue(name, &value, sizeof(value));
        }
        stack.AddLayerParameterSet(std::move(set));
        return command.SetLayerParameterStack(stack);
    };
    // One lookup serves the whole test, so whatever place it has kept comes from an earlier stack
    // and has to be checked against the present one.
    const CSettingLookup station("StationId");
    uint16_t value = 0;
    EXPECT_FALSE(command.GetLayerParameter(Layer::Device, station, &value, sizeof(value)));
    ASSERT_TRUE(give(Layer::Device, {{"stationid", 0x1001}}));
    EXPECT_TRUE(command.GetLayerParameter(Layer::Device, station, &value, sizeof(value)));
    EXPECT_EQ(value, 0x1001);
    // StationId moves from the first entry to the second. A lookup that trusted its old place
    // would read NodeId and answer 5.
    ASSERT_TRUE(give(Layer::Device, {{"NodeId", 5}, {"StationId", 0x1002}}));
    EXPECT_TRUE(command.GetLayerParameter(Layer::Device, station, &value, sizeof(value)));
    EXPECT_EQ(value, 0x1002);
    // The entry holds 2 bytes, so a read into 1 byte is refused even though the name is found.
    uint8_t narrow = 0;
    EXPECT_FALSE(command.GetLayerParameter(Layer::Device, station, &narrow, sizeof(narrow)));
    // The name is there again, but in a set of the protocol layer, so the read for the device
    // layer must fail.
    ASSERT_TRUE(give(Layer::Protocol, {{"StationId", 0x1003}}));
    EXPECT_FALSE(command.GetLayerParameter(Layer::Device, station, &value, sizeof(value)));
    EXPECT_TRUE(command.GetLayerParameter(Layer::Protocol, station, &value, sizeof(value)));
    EXPECT_EQ(value, 0x1003);
    // NodeId has the same size as StationId, so the name alone tells that the entry is not the one
    // wanted.
    ASSERT_TRUE(give(Layer::Device, {{"NodeId", 5}}));
    EXPECT_FALSE(command.GetLayerParameter(Layer::Device, station, &value, sizeof(value)));
}

TEST(CommandRoot, AssignCopiesAllButTraceFlagAndKeepLock)
{
    CCommand_KMX source;
    DefineGetObject(source);
    source.SetTimeout(500);
    source.SetJournalingFlag(0);
    source.GetJournalTime()->m_runTime = 12;
    source.GetLayerParameterStack()->SetLockOwner(5);
    CErrorInfo errorInfo;
    errorInfo.SetError(ErrorCode::kHandleNotValid);
    source.SetResult(0, &errorInfo);

    CCommandRoot target;
    // The source keeps its trace flag of 1, so a target that still has 0 after Assign shows that
    // the flag was not copied.
    target.SetTraceFlag(0);
    target.Assign(source);
    EXPECT_EQ(target.GetName(), "GetObject");
    EXPECT_EQ(target.GetCommandId(), kGetObject);
    EXPECT_EQ(target.GetLayer(), Layer::Application);
    EXPECT_EQ(target.GetTimeout(), 500u);
    EXPECT_EQ(target.GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(target.GetJournalingFlag(), 0);
    EXPECT_EQ(target.GetJournalTime()->m_runTime, 12u);
    EXPECT_EQ(target.GetLayerParameterStack()->GetLockOwner(), 5u);
    EXPECT_EQ(target.GetTraceFlag(), 0);
    uint32_t code = 0;
    EXPECT_TRUE(target.GetErrorCode(&code));
    EXPECT_EQ(code, ErrorCode::kHandleNotValid);
    EXPECT_EQ(target.GetParameterCount(), 3);
    EXPECT_EQ(target.GetParameterInfo()->GetParameter(0)->GetValueText(), "0x1000");

    // A source without a result leaves the target without one.
    CCommandRoot empty;
    // Assign replaces rather than merges: the earlier result, timeout and parameters give way to
    // the empty source's defaults.
    target.Assign(empty);
    EXPECT_FALSE(target.GetErrorCode(&code));
    EXPECT_EQ(target.GetTimeout(), CCommandRoot::kNoTimeout);
    EXPECT_EQ(target.GetParameterCount(), 0);

    // The copy is a plain CCommandRoot even though the source is a CCommand_KMX, and the caller
    // owns it.
    std::unique_ptr<CCommandRoot> copy = CCommandRoot::CreatePlainCopy(source);
    EXPECT_EQ(copy->GetName(), "GetObject");
    CErrorInfo cleared;
    cleared.SetError(ErrorCode::kBadParameter);
    // With no result held, GetErrorInfo returns true and clears the caller's object, whereas
    // GetErrorCode returns false in the same state. A null pointer is refused.
    EXPECT_TRUE(empty.GetErrorInfo(&cleared));
    EXPECT_EQ(cleared.GetError(), nullptr);
    EXPECT_FALSE(empty.GetErrorInfo(nullptr));
}

// A command run again and again keeps its result error info: a reset of the status only marks it
// absent, and the next result replaces every part of it.
TEST(CommandRoot, ResultErrorInfoAfterResetStatus)
{
    CCommand_KMX command;
    DefineGetObject(command);
    CErrorProducer producer;
    producer.Init(Layer::Device, "GatewayTest");
    CErrorInfo failure;
    failure.SetErrorWithProducer(ErrorCode::kHandleNotValid, &producer);
    command.SetResult(0, &failure);
    // Kept to compare addresses later; it points into the command, which still owns the object.
    const CErrorInfo* const kept = command.GetResultErrorInfo();
    ASSERT_NE(kept, nullptr);

    command.ResetStatus();
    EXPECT_EQ(command.GetStatus(), CommandStatus::Idle);
    EXPECT_EQ(command.GetResultErrorInfo(), nullptr);
    uint32_t code = 0;
    EXPECT_FALSE(command.GetErrorCode(&code));
    CErrorInfo read;
    // Filled with an error first, so that the clearing can be seen. Once cleared, the same object
    // serves as the error info of the successful result below.
    read.SetError(ErrorCode::kBadParameter);
    EXPECT_TRUE(command.GetErrorInfo(&read));
    EXPECT_EQ(read.GetError(), nullptr) << "no result: the caller's error info is cleared";

    // Success without an error: nothing of the earlier failure shows.
    command.SetResult(1, &read);
    // The same address as before the reset: the object is reused, and GetResultErrorInfo merely
    // returned null while no result was held.
    EXPECT_EQ(command.GetResultErrorInfo(), kept);
    EXPECT_TRUE(command.GetErrorCode(&code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(kept->GetError(), nullptr);
    EXPECT_EQ(kept->GetProducer(), nullptr);

    // A failure again: its producer gets the command's name unless it names one.
    command.ResetStatus();
    command.SetResult(0, &failure);
    ASSERT_NE(command.GetResultErrorInfo(), nullptr);
    ASSERT_NE(command.GetResultErrorInfo()->GetProducer(), nullptr);
    EXPECT_EQ(command.GetResultErrorInfo()->GetProducer()->GetCommandName(), "GetObject");
    // A producer that already names a command keeps that name, so the command's own "GetObject"
    // must not overwrite "ReadObject".
    producer.SetCommandName("ReadObject");
    failure.SetErrorWithProducer(ErrorCode::kBadParameter, &producer);
    command.SetResult(0, &failure);
    EXPECT_TRUE(command.GetErrorCode(&code));
    EXPECT_EQ(code, ErrorCode::kBadParameter);
    EXPECT_EQ(command.GetResultErrorInfo()->GetProducer()->GetCommandName(), "ReadObject");

    // Without an error info given, none is held.
    command.SetResult(1, nullptr);
    EXPECT_EQ(command.GetResultErrorInfo(), nullptr);
    EXPECT_FALSE(command.GetErrorCode(&code));
}

TEST(CommandRoot, ResetKeepsTheLayerParameterStack)
{
    CCommand_KMX command;
    DefineGetObject(command);
    // Set before Reset as the one thing expected to survive it: name, layer, status and both
    // parameter lists return to their initial state.
    command.GetLayerParameterStack()->SetLockOwner(3);
    command.SetResult(1, nullptr);
    EXPECT_EQ(command.GetResultErrorInfo(), nullptr) << "no error info given, none held";
    command.Reset();
    EXPECT_EQ(command.GetName(), "");
    EXPECT_EQ(command.GetLayer(), Layer::None);
    EXPECT_EQ(command.GetStatus(), CommandStatus::Idle);
    EXPECT_EQ(command.GetParameterCount(), 0);
    EXPECT_EQ(command.GetReturnParameterCount(), 0);
    EXPECT_EQ(command.GetLayerParameterStack()->GetLockOwner(), 3u);
}

TEST(CommandRoot, TableDefinitionsWithDefaults)
{
    // Members left out take the defaults of SParameterDefinition, so "timeout" is visible and
    // "cobIdFilter" is editable without saying so.
    const SParameterDefinition inputs[] = {
        {.index = 0, .name = "timeout", .type = ParameterType::UInt16, .defaultSize = 2, .defaultValue = 10},
        {.index = 1, .name = "cobIdFilter", .type = ParameterType::UInt32, .visible = 0},
    };
    // The default size sets the initial length, not the element count: "deviceName" starts with 1
    // byte, while "data" has 8 elements and starts with a length of 0.
    const SParameterDefinition returns[] = {
        {.index = 0, .name = "deviceName", .type = ParameterType::String, .defaultSize = 1},
        {.index = 1, .name = "isDisabled", .type = ParameterType::Bool, .defaultSize = 4, .defaultValue = 1},
        {.index = 2, .name = "hidden", .type = ParameterType::UInt8, .visible = 0},
        {.index = 3, .name = "data", .type = ParameterType::Void, .elementCount = 8},
    };
    CCommand_I command;
    // The parameters are defined before the command has a name, and the SetCommand that follows
    // must leave them in place, since their values are read afterwards.
    command.DefineParameters(inputs, returns);
    command.SetCommand("Receive CAN-Frame", Layer::Interface, 0x10003);
    EXPECT_EQ(command.GetLayerName(), "Interface Layer");
    uint16_t timeout = 0;
    EXPECT_TRUE(command.GetParameterData(0, &timeout, sizeof(timeout)));
    EXPECT_EQ(timeout, 10);
    const CParameterInfo& info = *command.GetParameterInfo();
    EXPECT_EQ(info.FindParameter(1)->GetVisible(), 0);
    // Inputs are editable by default and return parameters are not, as the check of "isDisabled"
    // shows.
    EXPECT_EQ(info.FindParameter(1)->GetEditable(), 1);
    EXPECT_EQ(command.GetReturnParameterLength(0), 1u);
    EXPECT_EQ(info.FindReturnParameter(1)->GetValueText(), "True");
    EXPECT_EQ(info.FindReturnParameter(1)->GetEditable(), 0);
    EXPECT_EQ(info.FindReturnParameter(2)->GetVisible(), 0);
    EXPECT_EQ(info.FindReturnParameter(3)->GetTypeText(), "Void");
    EXPECT_EQ(command.GetReturnParameterLength(3), 0u);
    const uint8_t three[3] = {1, 2, 3};
    EXPECT_TRUE(command.SetReturnParameterData(3, three, 3));
    EXPECT_EQ(command.GetReturnParameterLength(3), 3u) << "the element count does not pad the value";
}

TEST(CommandRoot, LayerHelpers)
{
    CCommand_KMX kmx;
    // This form takes no layer: the class supplies its own, here Application. The id text is
    // decimal, so 0x40001 reads 262145.
    kmx.SetCommand("GetVersion", 0x40001);
    EXPECT_EQ(kmx.GetLayer(), Layer::Application);
    EXPECT_EQ(kmx.GetCommandIdText(), "262145");

    CCommand_PS ps;
    ps.SetNameAndId("ReadObject", 0x10);
    CCommand_DCS dcs;
    dcs.SetNameAndId("ReadObject", 0x10);
    EXPECT_EQ(ps.GetLayer(), Layer::Protocol);
    EXPECT_EQ(dcs.GetLayer(), Layer::Device);
    EXPECT_EQ(dcs.GetLayerName(), "Device Layer");

    CCommand_I interfaceCommand;
    interfaceCommand.SetCommand("Transmit CAN-Frame", 0x10001);
    // The index need not start at 0 or match the position: this first input has index 3 and is
    // found by it.
    interfaceCommand.AddBufferParameter(3, "data", 8);
    interfaceCommand.AddBufferReturnParameter(0, "data", 8);
    interfaceCommand.AddHiddenReturnParameter(1, "x", ParameterType::UInt8);
    const CParameterInfo& info = *interfaceCommand.GetParameterInfo();
    EXPECT_EQ(info.FindParameter(3)->GetElementCount(), 8u);
    EXPECT_EQ(info.FindParameter(3)->GetType(), ParameterType::Void);
    EXPECT_EQ(info.FindReturnParameter(0)->GetVisible(), 1);
    EXPECT_EQ(info.FindReturnParameter(1)->GetVisible(), 0);
    // A number that belongs to no layer gives an empty name rather than an error.
    EXPECT_EQ(CCommandRoot::GetLayerName(5), "");
}

TEST(DeviceCommand, CloneKeepsEverythingAndResetCommandEmpties)
{
    CCommand_DCS command;
    command.ResetCommand();
    command.SetNameAndId("ReadObject", 0x10);
    command.AddParameter(0, "nodeId", ParameterType::UInt8);
    command.AddReturnParameter(0, "data", ParameterType::Void);
    const uint8_t nodeId = 1;
    command.SetParameterData(0, &nodeId, 1);
    // Lock owner and result are set before cloning, so the clone can be checked for more than its
    // parameters.
    command.GetLayerParameterStack()->SetLockOwner(9);
    CErrorInfo errorInfo;
    errorInfo.SetError(0x06020000);
    command.SetResult(0, &errorInfo);

    std::unique_ptr<CCommand_DCS> clone = command.Clone();
    // Writing to the clone and then reading the original shows that the two do not share parameter
    // storage.
    const uint8_t other = 2;
    clone->SetParameterData(0, &other, 1);
    uint8_t value = 0;
    command.GetParameterData(0, &value, 1);
    EXPECT_EQ(value, 1) << "the clone's values are its own";
    EXPECT_EQ(clone->GetStatus(), CommandStatus::Failed);
    uint32_t code = 0;
    EXPECT_TRUE(clone->GetErrorCode(&code));
    EXPECT_EQ(code, 0x06020000u);
    EXPECT_EQ(clone->GetLayerParameterStack()->GetLockOwner(), 9u);
    EXPECT_EQ(clone->GetName(), "ReadObject");

    // ResetCommand empties the command but leaves it on the device layer, whereas Reset on the KMX
    // command above ends with Layer::None.
    clone->ResetCommand();
    EXPECT_EQ(clone->GetLayer(), Layer::Device);
    EXPECT_EQ(clone->GetName(), "");
    EXPECT_EQ(clone->GetCommandId(), 0u);
    EXPECT_EQ(clone->GetParameterCount(), 0);
    EXPECT_EQ(clone->GetStatus(), CommandStatus::Idle);
}
