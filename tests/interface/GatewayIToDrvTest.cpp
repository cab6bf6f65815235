/*
 * Checks the interface gateway's base behaviour: its port names and settings, the errors it
 * reports, assignment, refused commands, listener notification and the text trace. A plain
 * CGatewayIToDrv is used where the base alone matters, and CFakeGateway where port settings,
 * offered names or commands are involved. The trace tests replace the global clock with a manual
 * one and compare the file's text exactly, so they must trace on the thread that builds the
 * expected text and read the file after StopTrace.
 */
#include "FakeRoute.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "core/platform/DvxCriticalSectionEx.h"
#include "interface/InterfaceManagerEvents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{
// A file name in the temporary folder that is removed with the test.
class CTraceFile
{
public:
    // The process id keeps parallel test programs apart and the counter keeps files within one
    // program apart. The file itself is not created here, which lets a test check that a refused
    // trace left none behind.
    CTraceFile()
        : m_path((std::filesystem::temp_directory_path() /
                  ("interface-trace-" + std::to_string(getpid()) + "-" + std::to_string(++s_count) + ".txt"))
                     .string())
    {
    }
    // Removing a file that was never created is no error, so an unused name needs no special case.
    ~CTraceFile() { std::filesystem::remove(m_path); }
    const std::string& Path() const { return m_path; }
    std::string Read() const
    {
        // Binary mode keeps the \r\n line ends as they were written, which the comparisons rely
        // on.
        std::ifstream file(m_path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    static inline int s_count = 0;
    std::string m_path;
};

// Holds a manual clock in place of the system clock for the test's lifetime.
class CClockFixture : public testing::Test
{
protected:
    // The member m_clock is built before this body runs and destroyed after the destructor's body,
    // so the global clock does not point at a dead object. The start value of 100000 does not show
    // up in the trace, whose times count from its first line.
    CClockFixture() : m_clock(100000) { CDvxClock::Replace(&m_clock); }
    ~CClockFixture() override { CDvxClock::Replace(nullptr); }
    CDvxManualClock m_clock;
};

class GatewayIToDrvTrace : public CClockFixture
{
};

std::string ThreadText()
{
    return " Thread " + std::to_string(static_cast<int>(DvxGetCurrentThreadId()));
}
}

TEST(GatewayIToDrv, StartsEmptyAndKeepsPortNamesFreeOfExactDuplicates)
{
    CGatewayIToDrv gateway;
    EXPECT_EQ(gateway.GetUpperLayer(), Layer::Interface);
    EXPECT_EQ(gateway.GetLowerLayer(), Layer::None);
    // Starting from 7 shows that the call really writes the zeros.
    uint32_t baudrate = 7;
    uint32_t timeout = 7;
    ASSERT_TRUE(gateway.GetDefaultPortSettings(&baudrate, &timeout));
    EXPECT_EQ(baudrate, 0u);
    EXPECT_EQ(timeout, 0u);

    gateway.AddPortName("COM1");
    // The exact repeat is dropped, while "com1" differs in case and becomes an entry of its own.
    gateway.AddPortName("COM1");
    gateway.AddPortName("com1");
    EXPECT_EQ(gateway.GetPortNameList(), (std::vector<CStdStr>{"COM1", "com1"}));
    EXPECT_TRUE(gateway.IsPortName("COM1"));
    EXPECT_FALSE(gateway.IsPortName("Com1"));

    // The comparison empties the list it is given, whether or not it matches, so each check needs
    // a new list. Order counts too: the same two names reversed are not equal.
    std::vector<CStdStr> same{"COM1", "com1"};
    EXPECT_TRUE(gateway.IsPortNameListEqual(same));
    EXPECT_TRUE(same.empty());
    std::vector<CStdStr> reordered{"com1", "COM1"};
    EXPECT_FALSE(gateway.IsPortNameListEqual(reordered));
    EXPECT_TRUE(reordered.empty());
}

TEST(GatewayIToDrv, ListsAndBaseAnswersReportTheirErrors)
{
    CGatewayIToDrv gateway;
    gateway.SetBaudrateSelection({9600, 115200});
    // The three old values must disappear, because the call replaces the list's content rather
    // than appending to it.
    std::vector<int32_t> baudrates{1, 2, 3};
    ASSERT_TRUE(gateway.GetBaudrateSelection(&baudrates, nullptr));
    EXPECT_EQ(baudrates, (std::vector<int32_t>{9600, 115200}));

    struct SCase
    {
        const char* what;
        std::function<bool(CGatewayIToDrv&, CErrorInfo*)> call;
        uint32_t code;
    };
    // The first two calls fail on their missing list. The port modes call also passes null but
    // expects kInternal, so here the error does not name the null pointer.
    const SCase cases[] = {
        {"port names without list", [](CGatewayIToDrv& g, CErrorInfo* e) { return g.GetPortNames(nullptr, e); },
         ErrorCode::kNullPointer},
        {"baud rates without list",
         [](CGatewayIToDrv& g, CErrorInfo* e) { return g.GetBaudrateSelection(nullptr, e); },
         ErrorCode::kNullPointer},
        {"port modes", [](CGatewayIToDrv& g, CErrorInfo* e) { return g.GetPortModes(nullptr, e); },
         ErrorCode::kInternal},
    };
    for (const SCase& testCase : cases)
    {
        // A new error object for each case keeps a code from carrying over to the next.
        CErrorInfo errorInfo;
        EXPECT_FALSE(testCase.call(gateway, &errorInfo)) << testCase.what;
        EXPECT_EQ(errorInfo.GetErrorCode(), testCase.code) << testCase.what;
    }
}

TEST(GatewayIToDrv, InitPortSettingsSetsDefaultsAndCurrentSettings)
{
    auto driver = std::make_shared<SFakeDriver>();
    CFakeGateway gateway(driver, {});
    gateway.InitPortSettings(38400, 200);
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    gateway.GetPortSettings(&baudrate, &timeout, nullptr);
    EXPECT_EQ(baudrate, 38400u);
    EXPECT_EQ(timeout, 200u);
    // Changing the defaults afterwards leaves the current settings alone: the current rate stays
    // 38400 while the default becomes 9600. InitPortSettings, in contrast, sets both.
    gateway.SetDefaultPortSettings(9600, 100);
    gateway.GetPortSettings(&baudrate, &timeout, nullptr);
    EXPECT_EQ(baudrate, 38400u);
    gateway.GetDefaultPortSettings(&baudrate, nullptr);
    EXPECT_EQ(baudrate, 9600u);
}

TEST(GatewayIToDrv, AssignCopiesSettingsAndNamesButNotTheTrace)
{
    auto driver = std::make_shared<SFakeDriver>();
    CFakeGateway source(driver, {"P1", "P2"});
    // The names offered to the constructor reach the gateway's list through this read, so it has
    // to come before Assign.
    source.ReadPortNames();
    source.SetInterfaceName("Fake");
    source.SetInterfaceObjectName("FakeObject");
    source.SetDeviceFilter("FTD2xx", "VID_0403&PID_6001");
    source.SetBaudrateSelection({1000000});
    source.InitPortSettings(1000000, 100);
    source.InitPortMode(1);
    CTraceFile file;
    ASSERT_TRUE(source.StartTrace(file.Path(), nullptr));

    // The copy offers no names itself, so the two names found below can have come from Assign
    // alone. Calling ReadPortNames on it would clear them again.
    CFakeGateway copy(driver, {});
    copy.Assign(source);
    EXPECT_EQ(copy.GetPortNameList(), (std::vector<CStdStr>{"P1", "P2"}));
    EXPECT_EQ(copy.GetInterfaceName(), "Fake");
    EXPECT_EQ(copy.GetInterfaceObjectName(), "FakeObject");
    CStdStr driverName;
    CStdStr filter;
    copy.GetDeviceFilter(&driverName, &filter);
    EXPECT_EQ(driverName, "FTD2xx");
    EXPECT_EQ(filter, "VID_0403&PID_6001");
    uint32_t baudrate = 0;
    copy.GetDefaultPortSettings(&baudrate, nullptr);
    EXPECT_EQ(baudrate, 1000000u);
    EXPECT_FALSE(copy.IsTraceOn());

    // Assigning a gateway to itself must neither empty its names nor stop its running trace.
    source.Assign(source);
    EXPECT_EQ(source.GetPortNameList().size(), 2u);
    EXPECT_TRUE(source.IsTraceOn());
}

TEST(GatewayIToDrv, RefusesCommandsOfAnotherLayerSoThatTheyEndUnsupported)
{
    auto driver = std::make_shared<SFakeDriver>();
    CFakeGateway gateway(driver, {});
    CFakeCommand command;
    // The id is one that the gateway knows, so the foreign layer is what makes it refuse. The
    // command count of 0 confirms that RunFakeCommand was not reached.
    command.SetLayer(Layer::Protocol);
    command.SetGateway(&gateway);
    EXPECT_EQ(command.Execute(nullptr, 0, 0), 0);
    EXPECT_EQ(command.GetStatus(), CommandStatus::Failed);
    uint32_t code = 0;
    ASSERT_TRUE(command.GetErrorCode(&code));
    EXPECT_EQ(code, ErrorCode::kFunctionNotSupported);
    EXPECT_EQ(driver->commands, 0);

    // Here the layer is left as built and the id is unknown, so the refusal comes from the id
    // check in CFakeGateway. Both routes end in the same error code.
    CCommand_I unknown;
    unknown.SetCommand("Unknown", 0x00070099);
    unknown.SetGateway(&gateway);
    EXPECT_EQ(unknown.Execute(nullptr, 0, 0), 0);
    ASSERT_TRUE(unknown.GetErrorCode(&code));
    EXPECT_EQ(code, ErrorCode::kFunctionNotSupported);
}

TEST(GatewayIToDrv, NotifiesEveryListenerWithTheInterfaceName)
{
    class CSink : public CIInterfaceManagerEvents
    {
    public:
        void OnInterfaceManagerEvent() override {}
        void OnInterfaceEvent(CStdStr interfaceName) override { names.push_back(interfaceName); }
        void OnPortEvent(CStdStr, CStdStr) override {}
        std::vector<CStdStr> names;
    };
    CInterfaceManagerEvents source;
    CSink first;
    CSink second;
    source.Advise(&first);
    source.Advise(&second);
    CGatewayIToDrv gateway;
    gateway.SetInterfaceName("USB");
    // Without a listener source this call does nothing. Each sink holds exactly one name at the
    // end, which comes from the second call.
    gateway.NotifyPortListeners();
    gateway.SetListenerSource(&source);
    gateway.NotifyPortListeners();
    EXPECT_EQ(first.names, (std::vector<CStdStr>{"USB"}));
    EXPECT_EQ(second.names, (std::vector<CStdStr>{"USB"}));
}

TEST_F(GatewayIToDrvTrace, StartAndStopFollowTheTraceStates)
{
    CGatewayIToDrv gateway;
    CErrorInfo errorInfo;
    // An empty path and a path in a missing folder both fail with kInternal and leave the trace
    // off, so StopTrace then has nothing to stop and returns false.
    EXPECT_FALSE(gateway.StartTrace("", &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kInternal);
    EXPECT_FALSE(gateway.IsTraceOn());

    CErrorInfo missingFolder;
    EXPECT_FALSE(gateway.StartTrace("/nonexistent-folder/trace.txt", &missingFolder));
    EXPECT_EQ(missingFolder.GetErrorCode(), ErrorCode::kInternal);
    EXPECT_FALSE(gateway.IsTraceOn());
    EXPECT_FALSE(gateway.StopTrace());

    CTraceFile file;
    CTraceFile other;
    ASSERT_TRUE(gateway.StartTrace(file.Path(), nullptr));
    // A second start is refused while a trace runs, but without an error code. The first trace
    // goes on, and the second file must not even be created.
    CErrorInfo running;
    EXPECT_FALSE(gateway.StartTrace(other.Path(), &running));
    EXPECT_EQ(running.GetErrorCode(), 0u);
    EXPECT_TRUE(gateway.IsTraceOn());
    EXPECT_FALSE(std::filesystem::exists(other.Path()));

    gateway.TracePortSettings(115200, 500);
    EXPECT_TRUE(gateway.StopTrace());
    EXPECT_FALSE(gateway.IsTraceOn());
    EXPECT_EQ(file.Read(),
              "Line 00000000:" + ThreadText() + " Time: 00000000ms, 00000000ms; Baudrate=115200, Timeout=500\r\n");
}

TEST_F(GatewayIToDrvTrace, WritesTheLineOfTheWorkedExample)
{
    CGatewayIToDrv gateway;
    CTraceFile file;
    ASSERT_TRUE(gateway.StartTrace(file.Path(), nullptr));
    const uint8_t bytes[] = {0x90, 0x02, 0x60};
    const uint32_t done = 3;
    // Lines 0 to 41: the first starts the clock of the trace; line 41 comes 1518 ms later.
    gateway.TraceWriteData(true, bytes, 3, &done);
    for (int line = 1; line < 41; ++line)
    {
        gateway.TraceWriteData(true, bytes, 3, &done);
    }
    m_clock.Advance(1518);
    gateway.TraceWriteData(true, bytes, 3, &done);
    m_clock.Advance(12);
    gateway.TraceWriteData(true, bytes, 3, &done);
    ASSERT_TRUE(gateway.StopTrace());

    const std::string text = file.Read();
    const std::string expected =
        "Line 0000002A:" + ThreadText() +
        " Time: 00001530ms, 00000012ms; WriteData Succeeded: ToDo 3, Done 3:90 02 60 \r\n";
    // The check must stop the test here, because the unsigned subtraction below would wrap around
    // for a shorter text and substr would throw.
    ASSERT_GE(text.size(), expected.size());
    EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
    EXPECT_NE(text.find("Line 00000029:" + ThreadText() + " Time: 00001518ms, 00001518ms; WriteData"),
              std::string::npos);
}

TEST_F(GatewayIToDrvTrace, DumpsWhatEachDirectionMoved)
{
    CGatewayIToDrv gateway;
    CTraceFile file;
    ASSERT_TRUE(gateway.StartTrace(file.Path(), nullptr));
    const uint8_t received[10] = {0xAA, 0x01, 0x0F, 0x10};
    const uint32_t four = 4;
    // A read dumps the bytes done, 4 of the 10 asked for, even when it failed.
    gateway.TraceReadData(false, received, 10, &four);
    gateway.TraceReadData(true, received, 10, &four, "chunk 1");
    // A write dumps the bytes to do instead: 2 bytes appear although the count done says 4.
    gateway.TraceWriteData(false, received, 2, &four, "retry");
    // Without bytes or without the count done nothing is written.
    gateway.TraceWriteData(true, nullptr, 2, &four);
    gateway.TraceReadData(true, received, 2, nullptr);
    ASSERT_TRUE(gateway.StopTrace());
    // A trace that is off writes nothing either.
    gateway.TraceWriteData(true, received, 2, &four);

    const std::string head = "Line 0000000%c:" + ThreadText() + " Time: 00000000ms, 00000000ms; ";
    auto line = [&](char number, const std::string& rest) {
        std::string text = head;
        text.replace(text.find("%c"), 2, 1, number);
        return text + rest + "\r\n";
    };
    EXPECT_EQ(file.Read(), line('0', "ReadData Failed: ToDo 10, Done 4:AA 01 0F 10 ") +
                               line('1', "ReadData Succeeded (chunk 1): ToDo 10, Done 4:AA 01 0F 10 ") +
                               line('2', "WriteData Failed (retry): ToDo 2, Done 4:AA 01 "));
}
