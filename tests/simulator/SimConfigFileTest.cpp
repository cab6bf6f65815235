// The ".sim" configuration format: the Kora4 model, the nodes of a controller, every value form
// and the messages for faulty lines and files.
#include "simulator/SimAbortCodes.h"
#include "simulator/SimConfigFile.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/simulator/TestSerialV2Line.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Feeds configuration text to the parser, inline or from files, and checks the resulting object
// dictionaries, the node list or the error message. ParseText names every inline text "test.sim",
// which is why the expected messages begin with that name. Load is used where the file itself
// matters: the Kora4 model, and files that are missing, too large or oddly named. The two tables
// run each row with a new configuration and error text, so no row depends on the one before it.
bool ParseText(const std::string& text, CSimDeviceConfig& config, CStdStr& error)
{
    return CSimConfigFile::Parse(text, "test.sim", config, error);
}
} // namespace

TEST(SimConfigFile, ReadsTheKora4Model)
{
    CSimDeviceConfig config;
    CStdStr error;
    // The models folder comes in as a macro from the build, so the test reads the model file
    // itself and not a copy of its text.
    ASSERT_TRUE(CSimConfigFile::Load(std::string(PRAXSIMULATOR_MODELS_DIR) + "/kora4.sim", config, error)) << error;
    EXPECT_EQ(config.m_family, "Kora4");
    const CSimObject* deviceType = config.m_dictionary.Get(0x1000, 0);
    // Get gives a null pointer for an object that is not in the dictionary, so the assertion has
    // to come before the first access through it.
    ASSERT_NE(deviceType, nullptr);
    EXPECT_EQ(deviceType->GetUnsigned(), 0x00020192u);
    EXPECT_EQ(deviceType->m_access, ESimAccess::ReadOnly);
    const CSimObject* name = config.m_dictionary.Get(0x1008, 0);
    ASSERT_NE(name, nullptr);
    // The comparison takes in all stored bytes, so it also shows that a String value is held
    // without a closing zero byte.
    EXPECT_EQ(std::string(name->m_value.begin(), name->m_value.end()), "Kora4 Simulator");
    EXPECT_EQ(name->m_access, ESimAccess::Const);
    const CSimObject* nodeId = config.m_dictionary.Get(0x2000, 0);
    ASSERT_NE(nodeId, nullptr);
    EXPECT_TRUE(nodeId->m_hasRange);
    EXPECT_EQ(nodeId->m_low, 1u);
    EXPECT_EQ(nodeId->m_high, 127u);
    EXPECT_EQ(config.m_dictionary.GetArrayLength(0x1003), 8);
}

TEST(SimConfigFile, ALaterLineReplacesTheObject)
{
    // Lines appended to the model change its objects: type, access, value and options alike.
    CSimDeviceConfig config;
    CStdStr error;
    // The lines are appended to the model text and so come after its own objects. 0x2010 is given
    // twice here, so that one appended line also replaces another.
    ASSERT_TRUE(ParseText(GetKora4ModelText("Object 0x2000 0 UInt8 rw 5\n"
                                            "Object 0x2010 0 UInt16 rw 2 range=1..2\n"
                                            "Object 0x2010 0 UInt8 ro 2\n"),
                          config, error))
        << error;
    const CSimObject* nodeId = config.m_dictionary.Get(0x2000, 0);
    ASSERT_NE(nodeId, nullptr);
    EXPECT_EQ(nodeId->GetUnsigned(), 5u);
    // The default has to move with the value; otherwise the replaced object would still carry the
    // model's old default.
    EXPECT_EQ(nodeId->m_defaultValue, nodeId->m_value);
    // The model gives 0x2000 a range of 1 to 127. The new line has no range=, and nothing of the
    // old one may remain.
    EXPECT_FALSE(nodeId->m_hasRange);
    const CSimObject* history = config.m_dictionary.Get(0x2010, 0);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->m_type, ESimDataType::UInt8);
    EXPECT_EQ(history->m_access, ESimAccess::ReadOnly);
    // One byte proves that the later UInt8 line won: the UInt16 line before it would have stored
    // 02 00.
    EXPECT_EQ(ToHexText(history->m_value), "02");
}

TEST(SimConfigFile, NodeLinesGiveTheNodesTheirOwnObjects)
{
    // The objects after a Node line are that node's; a node named again goes on with its own.
    CSimDeviceConfig config;
    CStdStr error;
    // The object before the first Node line belongs to the device itself. Both nodes have the id 3
    // and differ only in their network, so the parser must tell nodes apart by both numbers.
    ASSERT_TRUE(ParseText("Family Lumo2\n"
                          "Object 0x1000 0 UInt32 ro 1\n"
                          "Node 0 3\n"
                          "Object 0x1000 0 UInt32 ro 2\n"
                          "Node 1 3\n"
                          "Object 0x1000 0 UInt32 ro 3\n"
                          "Node 0 3\n"
                          "Object 0x2000 0 UInt8 rw 4\n",
                          config, error))
        << error;
    EXPECT_EQ(config.m_dictionary.Get(0x1000, 0)->GetUnsigned(), 1u);
    // Three Node lines make two nodes, since the third names the first one again.
    ASSERT_EQ(config.m_nodes.size(), 2u);
    // The node named again stands last in the list: network 0 is at index 1 and network 1 at index
    // 0, although network 0 came first in the text.
    const CSimNodeConfig& again = config.m_nodes[1];
    EXPECT_EQ(again.m_network, 0);
    EXPECT_EQ(again.m_nodeId, 3);
    ASSERT_NE(again.m_dictionary.Get(0x2000, 0), nullptr);
    // The value 2 was set under the first "Node 0 3" line, so naming the node again kept its
    // objects instead of starting an empty dictionary.
    EXPECT_EQ(again.m_dictionary.Get(0x1000, 0)->GetUnsigned(), 2u);
    EXPECT_EQ(config.m_nodes[0].m_network, 1);
    EXPECT_EQ(config.m_nodes[0].m_dictionary.Get(0x1000, 0)->GetUnsigned(), 3u);
    // The object 0x2000 follows the second "Node 0 3" line and must not appear in the node of
    // network 1.
    EXPECT_EQ(config.m_nodes[0].m_dictionary.Get(0x2000, 0), nullptr);
}

TEST(SimConfigFile, ValueFormsOfEveryType)
{
    struct CCase
    {
        const char* line;
        // The expected stored bytes in hexadecimal, lowest byte first for numbers: 0x1234 is held
        // as 34 12.
        const char* bytes;
        // The expected size limit: the width of a number type, the value of size= where it is
        // given, otherwise the length of the value itself.
        uint32_t maxSize;
    };
    // Worked values: -2 as Int16 is 0xFFFE, stored as FE FF; 1.5 as Float is 0x3FC00000, stored as
    // 00 00 C0 3F; 4.9e-324 is the smallest positive double, with only the lowest bit set. The
    // rows with boolean, real64 and RW show that case does not matter there. Bytes after hex: are
    // kept in the order written, and a # begins a comment only outside quotes.
    const CCase cases[] =
    {
        {"Object 0x3000 0 Boolean rw true", "01", 1},
        {"Object 0x3000 0 boolean rw 0", "00", 1},
        {"Object 0x3000 0 Int8 rw -1", "FF", 1},
        {"Object 0x3000 0 Int16 rw -2", "FE FF", 2},
        {"Object 0x3000 0 Int32 rw -2147483648", "00 00 00 80", 4},
        {"Object 0x3000 0 Int64 rw -9223372036854775808", "00 00 00 00 00 00 00 80", 8},
        {"Object 0x3000 0 UInt8 rw 255", "FF", 1},
        {"Object 0x3000 0 UInt16 RW 0x1234", "34 12", 2},
        {"Object 0x3000 0 UInt32 wo 0x12345678", "78 56 34 12", 4},
        {"Object 0x3000 0 UInt64 const 0xFFFFFFFFFFFFFFFF", "FF FF FF FF FF FF FF FF", 8},
        {"Object 0x3000 0 Float rw 1.5", "00 00 C0 3F", 4},
        {"Object 0x3000 0 Real64 rw -1.25e-300", "2F 30 B7 B3 A7 C9 AA 81", 8},
        {"Object 0x3000 0 real64 rw 4.9e-324", "01 00 00 00 00 00 00 00", 8},
        {"Object 0x3000 0 OctetString rw hex:00FF00 size=8", "00 FF 00", 8},
        {"Object 0x3000 0 UnicodeString rw hex:5A00AC20", "5A 00 AC 20", 4},
        {"Object 0x3000 0 String ro \"a\\\"b\\\\\\x41\" # comment", "61 22 62 5C 41", 5},
        {"Object 0x3000 0 String ro \"# no comment\"", "23 20 6E 6F 20 63 6F 6D 6D 65 6E 74", 12},
        {"Object 0x3000 0 String rw \"\" size=16", "", 16},
        {"Object 0x3000 0 Domain rw hex:0090ff", "00 90 FF", 3},
        {"Object 0x3000 0 Domain rw hex: size=1000", "", 1000},
        {"  Object\t0x3000 0 Int8 rw -5 range=-10..10  ", "FB", 1},
    };
    for (const CCase& testCase : cases)
    {
        CSimDeviceConfig config;
        CStdStr error;
        // Both lines end in CR LF, so the carriage return must not become part of the last value
        // or option.
        ASSERT_TRUE(ParseText(std::string("Family Kora4\r\n") + testCase.line + "\r\n", config, error))
            << testCase.line << ": " << error;
        const CSimObject* object = config.m_dictionary.Get(0x3000, 0);
        ASSERT_NE(object, nullptr) << testCase.line;
        // The expected text goes through Hex and back, so both sides have the same spacing and
        // letter case.
        EXPECT_EQ(ToHexText(object->m_value), ToHexText(Hex(testCase.bytes))) << testCase.line;
        EXPECT_EQ(object->m_defaultValue, object->m_value) << testCase.line;
        EXPECT_EQ(object->m_maxSize, testCase.maxSize) << testCase.line;
    }
}

TEST(SimConfigFile, FaultyLinesNameTheLineAndTheReason)
{
    struct CCase
    {
        const char* text;
        // The part of the message that must appear, with the line number counted from 1. A missing
        // Family line belongs to no single line, so that message has only the file name.
        const char* message;
    };
    // Many rows sit just past a limit: 256 for a UInt8, -129 and 128 for an Int8, 0 and 128 for a
    // node id, 65536 for a network, and 1048577 for a size, one more than 1024 * 1024. When a
    // limit changes, its row has to move with it, or the row no longer tests the edge.
    const CCase cases[] =
    {
        {"Object 1 0 UInt8 rw 0\n", "test.sim: no Family line"},
        {"Family Kora4\nFamily Kora4\n", "test.sim:2: a second Family line"},
        {"Family\n", "test.sim:1: the family line reads"},
        {"Family Kora4\nObject 0x1000 0 UInt9 rw 0\n", "test.sim:2: unknown data type: UInt9"},
        {"Family Kora4\nObject 0x1000 0 UInt8 rx 0\n", "test.sim:2: unknown access"},
        {"Family Kora4\nObject 0x10000 0 UInt8 rw 0\n", "test.sim:2: the index must be"},
        {"Family Kora4\nObject 0x1000 256 UInt8 rw 0\n", "test.sim:2: the subindex must be"},
        {"Family Kora4\nObject 0x1000 0 UInt8 rw 256\n", "test.sim:2: number out of the type's range: 256"},
        {"Family Kora4\nObject 0x1000 0 Int8 rw -129\n", "test.sim:2: number out of the type's range"},
        {"Family Kora4\nObject 0x1000 0 Int8 rw 128\n", "test.sim:2: number out of the type's range"},
        {"Family Kora4\nObject 0x1000 0 UInt8 rw -1\n", "test.sim:2: number out of the type's range"},
        {"Family Kora4\nObject 0x1000 0 UInt8 rw 12z\n", "test.sim:2: not a number: 12z"},
        {"Family Kora4\nObject 0x1000 0 Float rw 1.5x\n", "test.sim:2: not a Float value"},
        {"Family Kora4\nObject 0x1000 0 Real64 rw 1e400\n", "test.sim:2: not a Real64 value"},
        {"Family Kora4\nObject 0x1000 0 Real64 rw nan\n", "test.sim:2: not a Real64 value"},
        {"Family Kora4\nObject 0x1000 0 OctetString rw \"ab\"\n", "test.sim:2: only a String value"},
        {"Family Kora4\nObject 0x1000 0 UnicodeString rw 5A00\n", "test.sim:2: a UnicodeString value is written as hex:"},
        {"Family Kora4\nObject 0x1000 0 Boolean rw 2\n", "test.sim:2: not a Boolean value"},
        {"Family Kora4\nObject 0x1000 0 String rw abc\n", "test.sim:2: a String value is written in double quotes"},
        {"Family Kora4\nObject 0x1000 0 UInt8 rw \"1\"\n", "test.sim:2: only a String value"},
        {"Family Kora4\nObject 0x1000 0 Domain rw 0102\n", "test.sim:2: a Domain value is written as hex:"},
        {"Family Kora4\nObject 0x1000 0 Domain rw hex:012\n", "test.sim:2: hex: needs an even number"},
        {"Family Kora4\nObject 0x1000 0 Domain rw hex:0g\n", "test.sim:2: hex: holds a character"},
        {"Family Kora4\nObject 0x1000 0 String rw \"abc\n", "test.sim:2: unterminated text"},
        {"Family Kora4\nObject 0x1000 0 String rw \"a\\n\"\n", "test.sim:2: unknown escape"},
        {"Family Kora4\nObject 0x1000 0 String rw \"a\\x4\"\n", "test.sim:2: \\x needs two hexadecimal digits"},
        {"Family Kora4\nObject 0x1000 0 String rw \"a\"b\n", "test.sim:2: text must be followed by a blank"},
        {"Family Kora4\nObject 0x1000 0 UInt8 rw 0 size=4\n", "test.sim:2: size= is only for"},
        {"Family Kora4\nObject 0x1000 0 Domain rw hex: size=1048577\n", "test.sim:2: size= needs a size"},
        {"Family Kora4\nObject 0x1000 0 String rw \"abc\" size=2\n", "test.sim:2: the value is longer than size="},
        {"Family Kora4\nObject 0x1000 0 String rw \"\" range=0..1\n", "test.sim:2: range=<low>..<high> is only"},
        {"Family Kora4\nObject 0x1000 0 UInt8 rw 5 range=6..2\n", "test.sim:2: range= needs the low value first"},
        {"Family Kora4\nObject 0x1000 0 UInt8 rw 5 range=6..9\n", "test.sim:2: the value lies outside range="},
        {"Family Kora4\nObject 0x1000 0 UInt8 rw 5 colour=red\n", "test.sim:2: unknown option: colour=red"},
        {"Family Kora4\nObject 0x1000 0 UInt8 rw 5 \"size=1\"\n", "test.sim:2: options are not quoted"},
        {"Family Kora4\nObject 0x1000 0 UInt8 rw\n", "test.sim:2: an object line reads"},
        {"Family Kora4\nObjekt 0x1000 0 UInt8 rw 1\n", "test.sim:2: a line begins with Family, Node, Object or File, not Objekt"},
        {"Family Lumo2\nNode 0\n", "test.sim:2: the node line reads"},
        {"Family Kora4\nFile a.bin\n", "test.sim:2: a file line reads"},
        {"Family Kora4\nFile a.bin 1048577\n", "test.sim:2: a file line reads"},
        {"Family Kora4\nFile \"\" 4\n", "test.sim:2: a file line reads"},
        {"Family Lumo2\nNode 0 128\n", "test.sim:2: the node line reads"},
        {"Family Lumo2\nNode 0 0\n", "test.sim:2: the node line reads"},
        {"Family Lumo2\nNode 65536 1\n", "test.sim:2: the node line reads"},
        {"Family Lumo2\nNode -1 1\n", "test.sim:2: the node line reads"},
        {"Family Kora4\nObject 0x1000 0 UInt8 rw 1\x01\n", "test.sim:2: the line holds a control character"},
    };
    for (const CCase& testCase : cases)
    {
        CSimDeviceConfig config;
        CStdStr error;
        EXPECT_FALSE(ParseText(testCase.text, config, error)) << testCase.text;
        // A search instead of a comparison, because the rows hold only the beginning of longer
        // messages. On failure both texts are printed, which shows which row broke.
        EXPECT_NE(error.find(testCase.message), std::string::npos) << "got: " << error << "\nwanted: " << testCase.message;
    }
}

TEST(SimConfigFile, RefusesFilesThatAreNotSmallRegularFiles)
{
    // Serves only as a source of a temporary folder and files; no simulator process is started in
    // this test.
    CSimulatorProcess folder;
    CSimDeviceConfig config;
    CStdStr error;
    EXPECT_FALSE(CSimConfigFile::Load(folder.GetRuntimeFolder() + "/missing.sim", config, error));
    EXPECT_NE(error.find("missing.sim: cannot open"), std::string::npos) << error;
    // The folder itself is passed as the file: it exists, so the refusal must come from its kind
    // and not from a missing name.
    EXPECT_FALSE(CSimConfigFile::Load(folder.GetRuntimeFolder(), config, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // One byte above the limit. The content is a single comment line of # characters, so its size
    // is what the refusal must rest on.
    const std::string large = folder.WriteFile("large.sim", std::string(CSimConfigFile::kMaxFileSize + 1, '#'));
    EXPECT_FALSE(CSimConfigFile::Load(large, config, error));
    EXPECT_NE(error.find("not a regular file of at most"), std::string::npos) << error;
    // A name from outside is printed with its control characters escaped.
    const std::string odd = folder.WriteFile("odd\nname.sim", "Family Kora4\nbad line\n");
    EXPECT_FALSE(CSimConfigFile::Load(odd, config, error));
    // The line feed in the file name comes out as \x0A, which keeps the message on one line. The 2
    // after the name is the line number of "bad line".
    EXPECT_NE(error.find("odd\\x0Aname.sim:2: a line begins with"), std::string::npos) << error;
}
