/*
 * Tests the object dictionary together with its iterators, its sorting and its structured entries.
 * Helper functions build heap entries, the dictionary takes its own copies of them, and Walk gives
 * the ids an iterator pass reaches, to be compared with a literal list. Walks show just the
 * entries that pass the filter, while lookups and the list cursor also reach hidden ones. The
 * fixture fills a new dictionary for each of its tests; the other tests build their own data.
 */
#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "core/od/ObjectEntryIterator.h"
#include "core/od/StructuredObjectEntry.h"

#include "tests/core/od/DictionaryWalk.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace
{
// The caller owns the result. Tests pass the raw pointer of such a temporary to an Add method, and
// the temporary dies at the end of that statement, so this works only because the dictionary and
// the structured entry keep copies.
std::unique_ptr<CObjectEntry> MakeEntry(uint16_t index, uint8_t subIndex, const char* name = "Object")
{
    auto entry = std::make_unique<CObjectEntry>();
    entry->SetIndex(index);
    entry->SetSubIndex(subIndex);
    entry->SetName(name);
    return entry;
}

// A structured entry with one sub-entry per name, subindexes from 0 on.
std::unique_ptr<CStructuredObjectEntry> MakeStructured(uint16_t index, const std::vector<const char*>& subEntryNames)
{
    auto structured = std::make_unique<CStructuredObjectEntry>();
    structured->SetIndex(index);
    structured->SetName("Record");
    for (size_t i = 0; i < subEntryNames.size(); ++i)
    {
        // The position becomes the subindex, cast to 8 bits, so more than 256 names would start
        // again at 0.
        structured->AddSubEntry(MakeEntry(index, static_cast<uint8_t>(i), subEntryNames[i]).get());
    }
    return structured;
}

// Reads the entries in stored order without an iterator, so hidden and structured ones are listed
// too. GetSortSubIndex gives -1 for a structured entry, which keeps it apart from a plain entry
// with subindex 0.
ObjectIds TopLevelIds(const CObjectDictionary& dictionary)
{
    ObjectIds ids;
    for (const auto& entry : dictionary.GetEntries())
    {
        ids.emplace_back(entry->m_index, GetSortSubIndex(*entry));
    }
    return ids;
}

// Plain 0x1000/0, structured 0x1018 with sub-entries 0 to 4, plain 0x2000/0 named
// InternalCounter.
class ObjectDictionaryFixture : public testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running on a dictionary that was not filled.
    void SetUp() override
    {
        ASSERT_TRUE(m_dictionary->AddEntry(MakeEntry(0x1000, 0, "Device type").get()));
        ASSERT_TRUE(m_dictionary->AddEntry(MakeStructured(0x1018, {"Count", "Vendor", "Product", "Revision", "Serial"}).get()));
        ASSERT_TRUE(m_dictionary->AddEntry(MakeEntry(0x2000, 0, "InternalCounter").get()));
    }

    // googletest constructs the fixture anew for each test, so a test may change or clear the
    // dictionary without touching the next one.
    std::unique_ptr<CObjectDictionary> m_dictionary = std::make_unique<CObjectDictionary>();
};

TEST_F(ObjectDictionaryFixture, IteratorWalksPassingPlainEntriesDepthFirst)
{
    // The structured entry adds no id of its own: {0x1018, 0} is its sub-entry Count.
    // InternalCounter at 0x2000 is missing because its name begins with Internal.
    EXPECT_EQ(Walk(*m_dictionary), (ObjectIds{{0x1000, 0}, {0x1018, 0}, {0x1018, 1}, {0x1018, 2}, {0x1018, 3}, {0x1018, 4}}));

    // A name shorter than "Internal" is not hidden.
    m_dictionary->AddEntry(MakeEntry(0x2001, 0, "Intern").get());
    EXPECT_EQ(Walk(*m_dictionary).back(), ObjectId(0x2001, 0));
}

TEST_F(ObjectDictionaryFixture, LookupsFindSubEntriesAndStructuredEntries)
{
    // A lookup by index and subindex goes down into the structured entry and gives the sub-entry,
    // not the record around it.
    CObjectEntry* product = m_dictionary->FindEntry(0x1018, 2);
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->m_parameterName, "Product");
    CObjectEntryBase* identity = m_dictionary->FindEntryByIndex(0x1018);
    ASSERT_NE(identity, nullptr);
    EXPECT_TRUE(identity->IsKindOf("CStructuredObjectEntry"));
    EXPECT_EQ(identity->GetObjectCount(), 5);
    EXPECT_EQ(identity->Find(0x1018, 2), product);

    // The sub-entries end at 4, so 5 misses although the index exists.
    EXPECT_EQ(m_dictionary->FindEntry(0x1018, 5), nullptr);
    EXPECT_EQ(m_dictionary->FindEntry(0x3000, 0), nullptr);
    EXPECT_EQ(m_dictionary->FindEntryByIndex(0x3000), nullptr);
    // Lookups do not ask the filter: the entry that walks skip is found here. A miss gives an
    // empty name.
    EXPECT_EQ(m_dictionary->GetParameterName(0x2000, 0), "InternalCounter");
    EXPECT_EQ(m_dictionary->GetParameterName(0x3000, 0), "");

    // Just the index of the argument counts. Subindex 9 does not exist in 0x1018, yet the answer
    // is true.
    EXPECT_TRUE(m_dictionary->ContainsIndex(MakeEntry(0x1018, 9).get()));
    EXPECT_FALSE(m_dictionary->ContainsIndex(MakeEntry(0x1019, 0).get()));
    EXPECT_FALSE(m_dictionary->ContainsIndex(nullptr));
}

TEST_F(ObjectDictionaryFixture, DictionaryOwnsCopiesWithItsFilter)
{
    EXPECT_FALSE(m_dictionary->AddEntry(nullptr));
    const std::unique_ptr<CObjectEntry> original = MakeEntry(0x3000, 1, "Original");
    ASSERT_TRUE(m_dictionary->AddEntry(original.get()));
    original->SetName("Changed");
    EXPECT_EQ(m_dictionary->GetParameterName(0x3000, 1), "Original");
    // The filter is set on the copy; the caller's entry stays without one.
    EXPECT_EQ(original->m_filter, nullptr);

    // The structured copy handed the filter on to its sub-entries.
    for (const auto& entry : m_dictionary->GetEntries())
    {
        EXPECT_NE(entry->m_filter, nullptr);
    }
    // Passing takes a filter, so a true result for sub-entry 4 proves that the filter got down to
    // it.
    EXPECT_TRUE(m_dictionary->FindEntry(0x1018, 4)->PassesFilter());

    EXPECT_TRUE(m_dictionary->Clear());
    EXPECT_TRUE(m_dictionary->GetEntries().empty());
    EXPECT_TRUE(Walk(*m_dictionary).empty());
}

TEST_F(ObjectDictionaryFixture, ListCursorSeesEveryTopLevelEntry)
{
    // Unlike the iterator, this cursor stays on the top level and ignores the filter, so the
    // record appears once under its own name and InternalCounter is listed.
    CObjectEntryListCursor cursor(m_dictionary.get());
    cursor.First();
    std::vector<CStdStr> names;
    for (; cursor.GetCurrent() != nullptr; cursor.Next())
    {
        names.push_back(cursor.GetCurrent()->m_parameterName);
    }
    EXPECT_EQ(names, (std::vector<CStdStr>{"Device type", "Record", "InternalCounter"}));
    // The loop ended with the cursor behind the last entry; a further step has to leave it there.
    cursor.Next();
    EXPECT_EQ(cursor.GetCurrent(), nullptr);
    EXPECT_EQ(CObjectEntryListCursor(nullptr).GetCurrent(), nullptr);
}

TEST_F(ObjectDictionaryFixture, ReleasingTheChildLeavesNoCurrentEntry)
{
    const std::unique_ptr<CObjectEntryIterator> iterator = CObjectEntryIterator::Create(m_dictionary.get());
    // First stands on 0x1000. Next goes down into 0x1018 and stands on its first sub-entry, so a
    // child iterator is in use before ReleaseChild.
    ASSERT_TRUE(iterator->First());
    ASSERT_TRUE(iterator->Next());
    ASSERT_EQ(iterator->GetCurrent()->m_parameterName, "Count");
    iterator->ReleaseChild();
    // The top-level position is on the structured entry, which is no plain entry.
    EXPECT_EQ(iterator->GetCurrent(), nullptr);
    // A null current entry is therefore not the same as the end; IsEnd tells the two apart.
    EXPECT_FALSE(iterator->IsEnd());
}

TEST(ObjectDictionaryIterator, HiddenAndEmptyEntriesAnywhere)
{
    // A top-level item: a plain entry (index 0x2000 + position) named by the one name, or a
    // structured entry (index 0x3000 + position) with a sub-entry per name.
    struct SItem
    {
        bool structured;
        std::vector<const char*> names;
    };
    // Positions count over plain and structured items alike. In the case with S0, the plain A at
    // position 0 gives 0x2000, the record at position 1 gives 0x3001, and its hidden middle name
    // leaves the gap between subindexes 0 and 2.
    const struct
    {
        const char* name;
        std::vector<SItem> items;
        ObjectIds expected;
    } cases[] = {
        {"empty dictionary", {}, {}},
        {"only hidden entries", {{false, {"InternalA"}}, {false, {"InternalB"}}}, {}},
        {"hidden first and last", {{false, {"InternalA"}}, {false, {"B"}}, {false, {"InternalC"}}}, {{0x2001, 0}}},
        {"structured without sub-entries", {{true, {}}, {false, {"B"}}}, {{0x2001, 0}}},
        {"structured with hidden sub-entries only",
         {{false, {"A"}}, {true, {"Internal0", "Internal1"}}, {false, {"C"}}},
         {{0x2000, 0}, {0x2002, 0}}},
        {"hidden first structured", {{true, {"Internal0"}}, {false, {"B"}}}, {{0x2001, 0}}},
        {"hidden sub-entry between shown ones",
         {{false, {"A"}}, {true, {"S0", "Internal1", "S2"}}},
         {{0x2000, 0}, {0x3001, 0}, {0x3001, 2}}},
        {"structured entries back to back",
         {{true, {"X0"}}, {true, {}}, {true, {"Y0", "Y1"}}},
         {{0x3000, 0}, {0x3002, 0}, {0x3002, 1}}},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        auto dictionary = std::make_unique<CObjectDictionary>();
        for (size_t position = 0; position < testCase.items.size(); ++position)
        {
            const SItem& item = testCase.items[position];
            if (item.structured)
            {
                dictionary->AddEntry(MakeStructured(static_cast<uint16_t>(0x3000 + position), item.names).get());
            }
            else
            {
                // Reads names[0] without a check, so a plain item in the table needs at least one
                // name.
                dictionary->AddEntry(MakeEntry(static_cast<uint16_t>(0x2000 + position), 0, item.names[0]).get());
            }
        }
        EXPECT_EQ(Walk(*dictionary), testCase.expected);
        const std::unique_ptr<CObjectEntryIterator> iterator = CObjectEntryIterator::Create(dictionary.get());
        // First has to search past hidden entries and records with nothing to show, so it is false
        // exactly when no id is expected.
        EXPECT_EQ(iterator->First(), !testCase.expected.empty());
    }
}

TEST(ObjectDictionaryIterator, EmptyDictionaryIsAtTheEnd)
{
    const auto dictionary = std::make_unique<CObjectDictionary>();
    const std::unique_ptr<CObjectEntryIterator> iterator = CObjectEntryIterator::Create(dictionary.get());
    EXPECT_FALSE(iterator->First());
    EXPECT_TRUE(iterator->IsEnd());
    EXPECT_EQ(iterator->GetCurrent(), nullptr);
    EXPECT_FALSE(iterator->Next());
}

TEST(ObjectDictionaryIterator, NothingToWalkGivesNoIterator)
{
    // A null source gives no iterator at all, in contrast to an empty dictionary, whose iterator
    // exists and is at its end.
    EXPECT_EQ(CObjectEntryIterator::Create(nullptr), nullptr);
    EXPECT_EQ(CObjectEntryIterator::CreateForChildren(nullptr), nullptr);
}

TEST(ObjectDictionaryIterator, ChildrenOfAStructuredEntry)
{
    CObjectFilter filter;
    const std::unique_ptr<CStructuredObjectEntry> structured = MakeStructured(0x1A00, {"Count", "InternalMapping", "Mapping 2"});
    const std::unique_ptr<CObjectEntryIterator> withoutFilter = CObjectEntryIterator::CreateForChildren(structured.get());
    // The structured entry has no filter yet, and entries without one do not pass, so nothing is
    // found although there are three sub-entries.
    EXPECT_FALSE(withoutFilter->First());
    EXPECT_TRUE(withoutFilter->IsEnd());

    structured->SetFilter(&filter);
    const std::unique_ptr<CObjectEntryIterator> iterator = CObjectEntryIterator::CreateForChildren(structured.get());
    ASSERT_TRUE(iterator->First());
    EXPECT_EQ(iterator->GetCurrent()->m_subIndex, 0);
    ASSERT_TRUE(iterator->Next());
    // InternalMapping at subindex 1 is skipped, so the walk goes from 0 straight to 2.
    EXPECT_EQ(iterator->GetCurrent()->m_subIndex, 2);
    EXPECT_FALSE(iterator->Next());
    EXPECT_TRUE(iterator->IsEnd());
    EXPECT_EQ(iterator->GetCurrent(), nullptr);
}

TEST(ObjectDictionarySort, ByIndexThenSubIndexKeepingEqualOnes)
{
    auto dictionary = std::make_unique<CObjectDictionary>();
    dictionary->AddEntry(MakeEntry(0x2000, 1, "A").get());
    dictionary->AddEntry(MakeEntry(0x1000, 2, "B").get());
    dictionary->AddEntry(MakeEntry(0x1000, 1, "C").get());
    dictionary->AddEntry(MakeEntry(0x1000, 2, "D").get());
    dictionary->AddEntry(MakeEntry(0xFFFF, 0, "E").get());
    dictionary->AddEntry(MakeEntry(0x1000, 0xFF, "F").get());
    EXPECT_TRUE(dictionary->Sort());
    std::vector<CStdStr> names;
    for (const auto& entry : dictionary->GetEntries())
    {
        names.push_back(entry->m_parameterName);
    }
    // B and D share 0x1000/2 and stay in the order they were added. F has subindex 0xFF and still
    // precedes A, because the index counts first.
    EXPECT_EQ(names, (std::vector<CStdStr>{"C", "B", "D", "F", "A", "E"}));
}

TEST(ObjectDictionarySort, StructuredEntryBeforePlainEntriesOfItsIndex)
{
    auto dictionary = std::make_unique<CObjectDictionary>();
    CStructuredObjectEntry structured;
    structured.SetIndex(0x1018);
    structured.AddSubEntry(MakeEntry(0x1018, 3, "S3").get());
    structured.AddSubEntry(MakeEntry(0x1018, 1, "S1").get());
    structured.AddSubEntry(MakeEntry(0x1018, 2, "S2").get());
    structured.AddSubEntry(MakeEntry(0x1018, 1, "S1 again").get());
    dictionary->AddEntry(MakeEntry(0x1018, 1, "Plain 1").get());
    dictionary->AddEntry(MakeEntry(0x1018, 0, "Plain 0").get());
    dictionary->AddEntry(&structured);
    dictionary->AddEntry(MakeEntry(0x1017, 0, "Before").get());
    dictionary->Sort();

    // The sort subindex -1 puts the record ahead of the plain entry with subindex 0, although it
    // was added after both plain ones.
    EXPECT_EQ(TopLevelIds(*dictionary), (ObjectIds{{0x1017, 0}, {0x1018, -1}, {0x1018, 0}, {0x1018, 1}}));
    EXPECT_EQ(dictionary->FindEntryByIndex(0x1018)->GetClassTag(), "CStructuredObjectEntry");
    // The sub-entries were sorted too, stably.
    std::vector<CStdStr> names;
    // Position 1 follows from the order checked above. The cast to a reference throws
    // std::bad_cast if another kind of entry stands there.
    for (const auto& subEntry : dynamic_cast<const CStructuredObjectEntry&>(*dictionary->GetEntries()[1]).GetSubEntries())
    {
        names.push_back(subEntry->m_parameterName);
    }
    EXPECT_EQ(names, (std::vector<CStdStr>{"S1", "S1 again", "S2", "S3"}));
}

TEST(StructuredObjectEntry, CopiesFilterAndValues)
{
    // Declared before the entries and so destroyed after them, as they keep its address and not a
    // copy.
    CObjectFilter filter;
    const std::unique_ptr<CStructuredObjectEntry> original = MakeStructured(0x1600, {"Count", "Mapping 1"});
    CStructuredObjectEntry& structured = *original;
    EXPECT_FALSE(structured.AddSubEntry(nullptr));
    EXPECT_EQ(structured.GetObjectCount(), 2);
    EXPECT_EQ(structured.GetClassTag(), "CStructuredObjectEntry");
    structured.SetFilter(&filter);
    structured.m_userLevels = "Expert";
    structured.m_objectType = 9;
    CObjectEntry* count = structured.Find(0x1600, 0);
    ASSERT_NE(count, nullptr);
    count->SetDataType(DataTypeUInt8);
    ASSERT_TRUE(count->SetValueText("1"));

    const std::unique_ptr<CObjectEntryBase> clone = structured.Clone();
    auto& copy = dynamic_cast<CStructuredObjectEntry&>(*clone);
    EXPECT_EQ(copy.m_filter, &filter);
    EXPECT_EQ(copy.m_userLevels, "Expert");
    EXPECT_EQ(copy.m_objectType, 9);
    ASSERT_EQ(copy.GetObjectCount(), 2);
    // A different address for the same subindex: the clone has sub-entries of its own.
    EXPECT_NE(copy.Find(0x1600, 0), count);
    EXPECT_EQ(copy.Find(0x1600, 0)->m_value, std::vector<uint8_t>{1});
    EXPECT_EQ(copy.Find(0x1600, 1)->m_filter, &filter);

    // The base rule: without accept-all the index list decides.
    EXPECT_TRUE(copy.PassesFilter());
    filter.m_acceptAll = 0;
    EXPECT_FALSE(copy.PassesFilter());
    filter.m_indexes = {0x1600};
    EXPECT_TRUE(copy.PassesFilter());
    copy.SetName("InternalMapping");
    // A listed index is not enough; the name test applies as well.
    EXPECT_FALSE(copy.PassesFilter());

    // ClearValue on the copy reaches its sub-entries but keeps them in place. The original's value
    // stays, so the two share no value buffer.
    EXPECT_TRUE(copy.ClearValue());
    EXPECT_TRUE(copy.Find(0x1600, 0)->m_value.empty());
    EXPECT_EQ(count->m_value, std::vector<uint8_t>{1});

    // Self-assignment must not drop the sub-entries before they are copied.
    copy.Assign(copy);
    EXPECT_EQ(copy.GetObjectCount(), 2);
    EXPECT_TRUE(copy.Clear());
    EXPECT_EQ(copy.GetObjectCount(), 0);
    EXPECT_EQ(copy.m_index, 0);
    EXPECT_EQ(copy.Find(0x1600, 0), nullptr);
}
} // namespace
