// Two descriptions loaded, linked and converted on two threads at once give the dictionaries they
// give one after the other: the reader keeps no state shared between loads.
#include "tests/parameters/description/XddLoad.h"

#include <gtest/gtest.h>

#include <thread>

using XddTest::DataPath;
using XddTest::ReadFile;
using XddTest::SWholeLoad;

namespace
{
// The converted dictionaries of one load (standard, then legacy), or a failure text.
std::string LoadAndConvert(const std::string& document)
{
    SWholeLoad load(document);
    if (!load.read)
    {
        return "not read";
    }
    std::string dump;
    for (int kind : {1, 2})
    {
        CObjectDictionary objects;
        if (!XddTest::Convert(load.process, *XddTest::MakeConverter(kind), objects))
        {
            return "not converted";
        }
        dump += XddTest::DumpObjects(objects);
    }
    return dump;
}
} // namespace

TEST(XddLoadConcurrency, TwoLoadsAtOnceGiveTheDictionariesOfOneAfterTheOther)
{
    // Two different descriptions: the whole fixture, and the same with other names and limits.
    std::string second = ReadFile(DataPath("sections.xdd"));
    for (const auto& [from, to] : {std::pair<std::string, std::string>{">Parameter ", ">Item "},
                                   std::pair<std::string, std::string>{"<value>200</value>", "<value>150</value>"}})
    {
        for (size_t at = second.find(from); at != std::string::npos; at = second.find(from, at + to.size()))
        {
            second.replace(at, from.size(), to);
        }
    }
    const std::string documents[2] = {ReadFile(DataPath("sections.xdd")), second};
    const std::string sequential[2] = {LoadAndConvert(documents[0]), LoadAndConvert(documents[1])};
    for (const std::string& dump : sequential)
    {
        ASSERT_NE(dump, "not read");
        ASSERT_NE(dump, "not converted");
    }
    ASSERT_NE(sequential[0], sequential[1]);
    for (int round = 0; round < 2; ++round)
    {
        std::string parallel[2];
        std::thread other([&] { parallel[1] = LoadAndConvert(documents[1]); });
        parallel[0] = LoadAndConvert(documents[0]);
        other.join();
        EXPECT_EQ(parallel[0], sequential[0]);
        EXPECT_EQ(parallel[1], sequential[1]);
    }
}
