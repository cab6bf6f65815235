/*
 * Checks which messages a log filter lets through for given configuration texts. Each table row
 * holds four texts, for levels, process ids, thread ids and types, together with sample messages
 * and the expected answers. The parameterized test parses the texts into a new filter and then
 * asks it about each message. Further tests cover the shortcut answer for filters that can pass
 * nothing and the creation of levels from names.
 */
#include "core/log/LogFilter.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// "$PID" and "$TID" stand for the ids of the test's process and thread.
CStdStr WithIds(std::string text)
{
    for (const auto& [mark, id] : {std::pair<std::string, long>{"$PID", ::getpid()}, {"$TID", ::gettid()}})
    {
        // Searches from the start after each replacement. This ends because the inserted number
        // contains no dollar sign and so cannot form a new mark.
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
        {
            text.replace(at, mark.size(), std::to_string(id));
        }
    }
    return text;
}

struct SMessage
{
    // As the rows show, 0 is Info, 1 Error, 2 Warning, 3 Debug and 4 Exception.
    int type;
    // A layer type, or -1 for the user-defined level of the name.
    int layerType;
    // Read only when the layer type is negative; rows with a layer type leave it empty.
    const char* name;
    bool accepted;
};

// One configuration with its messages. The four texts may contain the id marks, which are replaced
// when the test runs, because the ids are not known beforehand.
struct SFilterCase
{
    const char* description;
    const char* level;
    const char* processId;
    const char* threadId;
    const char* type;
    std::vector<SMessage> messages;
};

class LogFilterGrammarTest : public ::testing::TestWithParam<SFilterCase>
{
};

TEST_P(LogFilterGrammarTest, AcceptsExactlyWhatTheConfigurationSays)
{
    const SFilterCase& c = GetParam();
    // The four parse calls fill the filter before the first question is asked.
    CRegistryLogFilter filter;
    filter.ParseLevels(WithIds(c.level));
    filter.ParseProcessIds(WithIds(c.processId));
    filter.ParseThreadIds(WithIds(c.threadId));
    filter.ParseTypes(WithIds(c.type));
    for (const SMessage& message : c.messages)
    {
        std::unique_ptr<CLogMessageLevel> level;
        if (message.layerType >= 0)
        {
            level = std::make_unique<CCommunicationMessageLevel>(message.layerType);
        }
        else
        {
            level = std::make_unique<CUserDefinedMessageLevel>(message.name);
        }
        // A message passes only if both its type and its level are accepted. Rows that differ only
        // in process or thread ids are judged by this same expression, so a foreign id must make
        // one of the two calls refuse.
        EXPECT_EQ(filter.IsTypeAccepted(message.type) && filter.IsLevelAccepted(*level), message.accepted)
            << c.description << ": type " << message.type << ", level \"" << level->GetName() << "\"";
        // The log answers without looking further when nothing may pass: never for a filter
        // that passes something.
        EXPECT_TRUE(!message.accepted || filter.MayAcceptAny()) << c.description;
    }
}

// The shortcut is taken for the configurations that pass nothing, the defaults among them.
TEST(LogFilterTest, NothingMayPassWithoutLevelTypeProcessOrThread)
{
    // The shortcut looks at whether entries exist, not whether they match: "+1" and "+2" are
    // enough for true. Excluding Info, Error, Warning and Exception from "*" leaves only Debug,
    // which never passes, so that row is false.
    const struct
    {
        const char* level;
        const char* processId;
        const char* threadId;
        const char* type;
        bool mayPass;
    } cases[] = {
        {"-", "*", "*", "+Error, +Exception", false}, {"*", "*", "*", "+Debug", false},
        {"*", "*", "*", "*, -Info, -Error, -Warning, -Exception", false}, {"*", "", "*", "*", false},
        {"*", "*", "", "*", false}, {"+PS", "+1", "+2", "+Warning", true}, {"*", "*", "*", "*, -Info", true},
    };
    for (const auto& c : cases)
    {
        CRegistryLogFilter filter;
        filter.ParseLevels(c.level);
        filter.ParseProcessIds(c.processId);
        filter.ParseThreadIds(c.threadId);
        filter.ParseTypes(c.type);
        EXPECT_EQ(filter.MayAcceptAny(), c.mayPass) << c.level << " | " << c.processId << " | " << c.threadId << " | "
                                                    << c.type;
    }
}

// In "WarningInfo" both keywords occur, but Info (0) comes before Warning (2) in type order, so
// only Info is included. A minus excludes only as the first character of a token with the keyword
// directly behind it: "-Exception" removes the type, while "--Error" and "x-Warning" leave theirs
// passed by "*". Level names are compared with the padded layer name, so "+PS" accepts a
// user-defined "PS " but not "PS".
const SFilterCase kFilterCases[] = {
    {"defaults of the filter key", "-", "*", "*", "+Error, +Exception",
     {{1, 0, "", false}, {4, 3, "", false}, {1, -1, "Gateway", false}, {1, -1, "", false}}},
    {"everything but Debug", "*", "*", "*", "*",
     {{0, 0, "", true}, {1, 1, "", true}, {2, -1, "Gateway", true}, {4, -1, "anything", true}, {3, 0, "", false}}},
    {"a Debug type does not make Debug pass", "*", "*", "*", "+Debug", {{3, 0, "", false}, {0, 0, "", false}}},
    {"exclusion is exact and case-sensitive", "*, -Gateway", "*", "*", "*",
     {{0, -1, "Gateway", false}, {0, -1, "gateway", true}, {0, -1, "Gateway2", true}}},
    {"a layer name matches levels of that exact name", "+PS", "*", "*", "*",
     {{0, 2, "", true}, {0, -1, "PS", false}, {0, -1, "PS ", true}, {0, 1, "", false}}},
    {"a name without sign is included, and levels match by name", "KMX;+UsbTree", "*", "*", "*",
     {{0, 0, "", true}, {0, -1, "UsbTree", true}, {0, -1, "KMX", true}, {0, 3, "", false}}},
    {"a layer is excluded by its name without blanks", "*, -I,-PS", "*", "*", "*",
     {{0, 3, "", false}, {0, 2, "", false}, {0, 0, "", true}}},
    {"only an exclusion includes no type", "*", "*", "*", "-Error",
     {{1, 0, "", false}, {0, 0, "", false}, {4, 0, "", false}}},
    {"all types but Warning", "*", "*", "*", "*, -Warning",
     {{0, 0, "", true}, {1, 0, "", true}, {4, 0, "", true}, {2, 0, "", false}}},
    {"keywords are found inside tokens; the first in type order decides", "*", "*", "*", "xxErrorxx;WarningInfo",
     {{1, 0, "", true}, {0, 0, "", true}, {2, 0, "", false}}},
    {"a minus excludes only right before the keyword", "*", "*", "*", "*,--Error,x-Warning,-Exception",
     {{1, 0, "", true}, {2, 0, "", true}, {4, 0, "", false}}},
    {"type keywords are case-sensitive", "*", "*", "*", "+error,+INFO", {{1, 0, "", false}, {0, 0, "", false}}},
    {"a process id without plus is ignored", "*", "$PID", "*", "*", {{0, 0, "", false}}},
    {"this process and this thread by number", "*", "+$PID", "+$TID", "*", {{0, 0, "", true}}},
    {"another process", "*", "+1,+2", "*", "*", {{0, 0, "", false}}},
    {"a negative id is ignored, a plus without digits is 0", "*", "-1 +", "*", "*", {{0, 0, "", false}}},
    {"an id beyond 32 bits does not mean any", "*", "+99999999999", "*", "*", {{0, 0, "", false}}},
    {"the first matching id accepts", "*", "+1, *", "+2;+$TID", "*", {{0, 0, "", true}}},
    {"no thread entry rejects", "*", "*", "", "*", {{0, 0, "", false}}},
};

// Runs the grammar test once for each row, so a failing configuration does not hide the others.
INSTANTIATE_TEST_SUITE_P(Cases, LogFilterGrammarTest, ::testing::ValuesIn(kFilterCases));

// A name that parses as a layer gives a communication level, whose name is the padded form: "I"
// becomes " I ". Other names, including "dcs" in lower case, give a user-defined level that keeps
// the name unchanged.
TEST(LogFilterTest, CreateMessageLevelMakesLayersOfLayerNames)
{
    EXPECT_NE(dynamic_cast<CCommunicationMessageLevel*>(CreateMessageLevel("DCS").get()), nullptr);
    EXPECT_EQ(CreateMessageLevel("I")->GetName(), " I ");
    const auto user = CreateMessageLevel("dcs");
    EXPECT_NE(dynamic_cast<CUserDefinedMessageLevel*>(user.get()), nullptr);
    EXPECT_EQ(user->GetName(), "dcs");
}
}
