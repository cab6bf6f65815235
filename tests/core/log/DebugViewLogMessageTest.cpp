/*
 * Checks the exact text of debug view log lines and the layer names that appear in them. A fake
 * environment supplies the time, process id and thread id, so whole lines can be compared as
 * strings. Each formatting test builds a message on that environment, calls Init, writes a first
 * line at span zero, advances the clock and compares the second line. The level tests need no
 * environment and check the conversion between layer numbers and names in both directions.
 */
#include "core/log/DebugViewLogMessage.h"

#include "tests/core/log/FakeLineEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Makes the thread's entry with a first line, moves the time by the span and answers the next line.
CStdStr LineAfter(CDebugViewLogMessage& message, CFakeLineEnvironment& environment, double spanMicroseconds,
                  int type, const CLogMessageLevel* level, const CStdStr& text)
{
    message.SetMessage(type, level);
    const CStdStr first = message.Format("first");
    // The first line has no predecessor to measure from, so its span must be zero. The next line's
    // span then equals exactly the time advanced.
    EXPECT_NE(first.find("|000000.000|"), std::string::npos) << first;
    environment.Advance(spanMicroseconds);
    message.SetMessage(type, level);
    return message.Format(text);
}

TEST(DebugViewLogMessageTest, BuildsTheExampleLine)
{
    // The 12874 microseconds advanced below are 12.874 milliseconds, printed with six digits
    // before the point as 000012.874.
    CFakeLineEnvironment environment(14, 3, 27, 512);
    CDebugViewLogMessage message(&environment);
    message.Init();
    const CCommunicationMessageLevel level(1);
    EXPECT_EQ(LineAfter(message, environment, 12874.0, 1, &level, "text of the message"),
              "Dvx|14:03:27,512|000012.874|Error|P:4711|T:9120|DCS|text of the message");
}

TEST(DebugViewLogMessageTest, ItemsTakeTheirExactForms)
{
    static const CCommunicationMessageLevel kmx(0);
    static const CCommunicationMessageLevel ps(2);
    static const CCommunicationMessageLevel interfaceLevel(3);
    // 9 lies outside the known layer types 0 to 3, so its name is the placeholder with the
    // question mark.
    static const CCommunicationMessageLevel unknownLayer(9);
    static const CUserDefinedMessageLevel hotPlugIn("HotPlugIn");
    struct SCase
    {
        int millisecond;
        double spanMicroseconds;
        int type;
        const CLogMessageLevel* level;
        const char* text;
        const char* expected;
    };
    const SCase cases[] = {
        // Milliseconds unpadded; a span of 12.5 ms.
        {7, 12500.0, 0, &kmx, "hello", "Dvx|14:00:00,7|000012.500|Info|P:4711|T:9120|KMX|hello"},
        // Spans of a million milliseconds and more are not cut.
        {999, 1000000000.0, 4, &ps, "x", "Dvx|14:00:00,999|1000000.000|Exception|P:4711|T:9120|PS |x"},
        // CR and LF are removed; a type out of the table is Unknown.
        {0, 1.0, 99, &interfaceLevel, "a\r\nb\n", "Dvx|14:00:00,0|000000.001|Unknown|P:4711|T:9120| I |ab"},
        {0, 0.0, -1, &unknownLayer, "t", "Dvx|14:00:00,0|000000.000|Unknown|P:4711|T:9120| ? |t"},
        // An empty text leaves the separator before it at the end.
        {10, 250.0, 2, &hotPlugIn, "", "Dvx|14:00:00,10|000000.250|Warning|P:4711|T:9120|HotPlugIn|"},
        // Without a level the item adds nothing, not even its separator.
        {10, 0.0, 3, nullptr, "no level", "Dvx|14:00:00,10|000000.000|Debug|P:4711|T:9120|no level"},
    };
    for (const SCase& c : cases)
    {
        // A new environment and message for each case, so the first line starts again at span zero
        // and no time carries over from the case before.
        CFakeLineEnvironment environment(14, 0, 0, c.millisecond);
        CDebugViewLogMessage message(&environment);
        message.Init();
        EXPECT_EQ(LineAfter(message, environment, c.spanMicroseconds, c.type, c.level, c.text), c.expected);
    }
}

// Init has to come before Format; without it the result is an empty string, not a partial line.
TEST(DebugViewLogMessageTest, WithoutInitTheLineIsEmpty)
{
    CFakeLineEnvironment environment(1, 2, 3, 4);
    CDebugViewLogMessage message(&environment);
    EXPECT_EQ(message.Format("text"), "");
}

TEST(LogMessageLevelTest, LayerNamesAreThreeCharactersWide)
{
    // 4 and -1 lie just outside the known range on either side, and both give the placeholder.
    const std::pair<int, const char*> names[] = {{0, "KMX"}, {1, "DCS"}, {2, "PS "}, {3, " I "}, {4, " ? "}, {-1, " ? "}};
    for (const auto& [type, name] : names)
    {
        EXPECT_EQ(GetLayerTypeName(type), name);
        EXPECT_EQ(CCommunicationMessageLevel(type).GetName(), name);
    }
    // Parsing takes the names without padding, so the padded forms "PS " and " I " that
    // GetLayerTypeName returns are refused below.
    const std::pair<const char*, int> parsed[] = {{"KMX", 0}, {"DCS", 1}, {"PS", 2}, {"I", 3}};
    for (const auto& [text, type] : parsed)
    {
        // Starts at a value that is no layer type, so the number compared below must have been
        // stored by the parser.
        int layerType = -1;
        EXPECT_TRUE(ParseLayerTypeName(text, layerType)) << text;
        EXPECT_EQ(layerType, type);
    }
    for (const char* text : {"PS ", " I ", "kmx", "?", "", "KMXX"})
    {
        int layerType = -1;
        EXPECT_FALSE(ParseLayerTypeName(text, layerType)) << text;
    }
    EXPECT_EQ(CAllMessageLevel().GetName(), "*");
}
}
