/*
 * Checks three helpers that work on plain data: a diagnosis history kept as a ring, a list of
 * recorder channels, and a table of state transitions. The history tests build a ring by hand and
 * then ask for messages by their distance from the newest, where 1 is the newest itself. Counting
 * and finding by code rest on that same walk, so a newest slot out of range stops them too. The
 * channel tests set sizes and read back the derived totals, and the transition tests run state
 * pairs through one function. Outputs are preset with marker values wherever a refusal must leave
 * them untouched.
 */
#include "core/gateway/CiA402Transition.h"
#include "core/gateway/DiagnosisHistory.h"
#include "core/gateway/RecorderChannelObjects.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
// A history whose entry p carries p in its value and 0x100 + p in its word.
CDiagnosisHistory MakeRing(uint8_t maximum, uint8_t newest, int entries)
{
    // The number of entries is separate from the maximum, so a ring can be built that promises
    // more slots than were filled, such as a maximum of 10 with 3 entries.
    CDiagnosisHistory history;
    history.m_maxMessages = maximum;
    history.m_newestMessage = newest;
    for (int position = 0; position < entries; ++position)
    {
        history.m_messages.push_back({static_cast<uint64_t>(position), static_cast<uint16_t>(0x100 + position)});
    }
    return history;
}

// Packs the code into bits 0 to 15 and the error code into bits 16 to 31: Message(0xE000, 0x1234)
// gives 0x1234E000. The cast comes before the shift because a 16-bit value would otherwise be
// shifted as an int, which is too narrow for a set top bit.
uint64_t Message(uint16_t code, uint16_t errorCode)
{
    return code | (static_cast<uint64_t>(errorCode) << 16);
}
}

TEST(DiagnosisHistory, GetMessageFollowsTheRingBackFromTheNewest)
{
    struct Case
    {
        uint8_t maximum;
        uint8_t newest;
        int entries;
        uint8_t number;
        int position; // -1: no message
    };
    // Slot 6 is entry 0, so message n sits at newest - 6 - (n - 1), with the maximum added once if
    // that is negative. For newest 6 and maximum 10, n = 2 gives -1 and so entry 9, n = 11 gives
    // -10 and so entry 0 again, and n = 12 stays negative and has no message. Newest 15 starts at
    // entry 9 and therefore lasts until n = 20.
    const Case cases[] = {
        {10, 6, 10, 0, -1},  {10, 6, 10, 1, 0},   {10, 6, 10, 2, 9},  {10, 6, 10, 10, 1},
        {10, 6, 10, 11, 0},  {10, 6, 10, 12, -1}, {10, 15, 10, 1, 9}, {10, 15, 10, 10, 0},
        {10, 15, 10, 11, 9}, {10, 15, 10, 20, 0}, {10, 15, 10, 21, -1}, {10, 8, 3, 3, 0},   {10, 8, 3, 4, -1},  // wraps past the entries read
        {0, 6, 0, 1, -1},
    };
    for (const Case& c : cases)
    {
        const CDiagnosisHistory history = MakeRing(c.maximum, c.newest, c.entries);
        // Marker values that no ring entry carries, so a write on a failed lookup would show.
        uint64_t value = 0xDEAD;
        uint16_t word = 0xBEEF;
        const bool found = history.GetMessage(c.number, value, word);
        SCOPED_TRACE(testing::Message() << "max " << int(c.maximum) << " newest " << int(c.newest) << " n "
                                        << int(c.number));
        if (c.position < 0)
        {
            EXPECT_FALSE(found);
            EXPECT_EQ(value, 0xDEADu);
            EXPECT_EQ(word, 0xBEEF);
        }
        else
        {
            EXPECT_TRUE(found);
            EXPECT_EQ(value, static_cast<uint64_t>(c.position));
            EXPECT_EQ(word, 0x100 + c.position);
        }
    }
}

TEST(DiagnosisHistory, NewestOutsideTheMessageSlotsGivesNoMessage)
{
    // With a maximum of 10 the slots run from 6 to 15. The values 5 and 16 lie directly outside
    // that range, while 0 and 255 are the ends of the type.
    for (uint8_t newest : {uint8_t{0}, uint8_t{5}, uint8_t{16}, uint8_t{255}})
    {
        const CDiagnosisHistory history = MakeRing(10, newest, 10);
        for (uint8_t number = 0; number <= 12; ++number)
        {
            uint64_t value = 0;
            uint16_t word = 0;
            EXPECT_FALSE(history.GetMessage(number, value, word)) << int(newest) << " " << int(number);
        }
    }
}

TEST(DiagnosisHistory, CountsAndFindsErrorMessagesByCodeNewestFirst)
{
    CDiagnosisHistory history;
    // Three slots, 6 to 8, match the three entries pushed below. The word of each entry is its
    // rank counted from the newest, which the searches can be checked against.
    history.m_maxMessages = 3;
    history.m_newestMessage = 8;                               // entry 2 is the newest
    history.m_messages.push_back({Message(0, 0), 3});          // oldest, no error
    history.m_messages.push_back({Message(0xE000, 0x5678), 2});
    history.m_messages.push_back({Message(0xE000, 0x1234), 1});

    EXPECT_EQ(history.GetNbOfErrors(), 2);
    // Both arguments together name one code: 0xE000 + 1 - 1 and 0xDFFF + 2 - 1 are each 0xE000,
    // while 0xE000 + 2 - 1 is 0xE001, which no message has. A count of 0 finds nothing.
    EXPECT_EQ(history.CountMessagesWithCode(0xE000, 1), 2);
    EXPECT_EQ(history.CountMessagesWithCode(0xDFFF, 2), 2); // the code is base + count - 1
    EXPECT_EQ(history.CountMessagesWithCode(0xE000, 2), 0);
    EXPECT_EQ(history.CountMessagesWithCode(0xE000, 0), 0);

    uint64_t value = 0;
    uint16_t word = 0;
    // The first argument is the rank among the matches, starting at 1 with the newest. Rank 3
    // exceeds the two matches and rank 0 is refused.
    ASSERT_TRUE(history.FindMessageWithCode(1, 0xE000, 1, value, word));
    EXPECT_EQ((value >> 16) & 0xFFFF, 0x1234u);
    EXPECT_EQ(word, 1);
    ASSERT_TRUE(history.FindMessageWithCode(2, 0xE000, 1, value, word));
    EXPECT_EQ((value >> 16) & 0xFFFF, 0x5678u);
    EXPECT_EQ(word, 2);
    EXPECT_FALSE(history.FindMessageWithCode(3, 0xE000, 1, value, word));
    EXPECT_FALSE(history.FindMessageWithCode(0, 0xE000, 1, value, word));
    EXPECT_FALSE(history.FindMessageWithCode(1, 0xE000, 0, value, word));

    // Only the GetNbOfErrors newest messages are searched: an error code on the oldest entry makes
    // three errors, and the third newest message (that entry) now counts too.
    history.m_messages[0].m_value = Message(0xE000, 0x0001);
    EXPECT_EQ(history.CountMessagesWithCode(0xE000, 1), 3);

    // A message that cannot be fetched ends the search.
    history.m_newestMessage = 5;
    // Slot 5 lies below the first message slot, so fetching message 1 fails at once and the count
    // is 0, though three entries still carry the code.
    EXPECT_EQ(history.CountMessagesWithCode(0xE000, 1), 0);
    EXPECT_FALSE(history.FindMessageWithCode(1, 0xE000, 1, value, word));

    history.Reset();
    EXPECT_EQ(history.m_maxMessages, 0);
    EXPECT_EQ(history.m_newestMessage, 0);
    EXPECT_TRUE(history.m_messages.empty());
    EXPECT_EQ(history.GetNbOfErrors(), 0);
}

TEST(RecorderChannelObjects, ActiveChannelsAndSampleSize)
{
    CRecorderChannelObjects channels(5);
    EXPECT_EQ(channels.GetChannelCount(), 5);
    EXPECT_EQ(channels.GetNbOfActiveChannels(), 0);
    EXPECT_EQ(channels.GetSampleSizeInWords(), 0);

    // Sizes are in bytes. Of these 1, 4 and 8 make a channel active and take 1, 2 and 4 words, 7
    // in total; 3 and 0 are stored without complaint but leave the channel inactive.
    const uint8_t sizes[] = {1, 4, 8, 3, 0};
    for (uint16_t channel = 0; channel < 5; ++channel)
    {
        EXPECT_TRUE(channels.SetChannel(channel, static_cast<uint16_t>(0x6060 + channel), 1, sizes[channel]));
    }
    EXPECT_EQ(channels.GetNbOfActiveChannels(), 3);
    EXPECT_EQ(channels.GetSampleSizeInWords(), 7);
    const bool active[] = {true, true, true, false, false};
    for (uint16_t channel = 0; channel < 5; ++channel)
    {
        EXPECT_EQ(channels.IsChannelActive(channel), active[channel]) << channel;
    }

    // Setting a channel again replaces its old size: 3 bytes become 2, so the channel turns active
    // and adds one word to the 7.
    EXPECT_TRUE(channels.SetChannel(3, 0x6064, 0, 2));
    EXPECT_EQ(channels.GetNbOfActiveChannels(), 4);
    EXPECT_EQ(channels.GetSampleSizeInWords(), 8);
}

TEST(RecorderChannelObjects, ChannelObjectsAndChannelsOutsideTheList)
{
    CRecorderChannelObjects channels(2);
    EXPECT_TRUE(channels.IsChannelObject(1, 0, 0)); // all zero when made
    EXPECT_TRUE(channels.SetChannel(1, 0x6064, 2, 4));
    EXPECT_TRUE(channels.IsChannelObject(1, 0x6064, 2));
    // The three refusals each change one part of the match: the last argument, the object number,
    // then the channel.
    EXPECT_FALSE(channels.IsChannelObject(1, 0x6064, 0));
    EXPECT_FALSE(channels.IsChannelObject(1, 0x6063, 2));
    EXPECT_FALSE(channels.IsChannelObject(0, 0x6064, 2));

    // Channel 2 is the first one outside a list of two. The all-zero query must fail there as
    // well, or a channel that does not exist would look like a fresh one.
    EXPECT_FALSE(channels.SetChannel(2, 0x6064, 2, 4));
    EXPECT_FALSE(channels.IsChannelObject(2, 0, 0));
    EXPECT_FALSE(channels.IsChannelActive(2));
    EXPECT_EQ(channels.GetNbOfActiveChannels(), 1);

    CRecorderChannelObjects none(0);
    EXPECT_FALSE(none.SetChannel(0, 1, 1, 1));
    EXPECT_EQ(none.GetSampleSizeInWords(), 0);
}

TEST(CiA402Transition, TransitionTable)
{
    // A transition of 0 is a real result: the current state is known, but no transition leads from
    // it to the wanted one, as for 0x27 to 0x27.
    struct Case
    {
        uint16_t current;
        uint16_t wanted;
        uint16_t transition;
    };
    const Case cases[] = {
        {0x27, 0x07, 11}, {0x27, 0x21, 8}, {0x27, 0x23, 5},  {0x27, 0x40, 9},  {0x07, 0x27, 16},
        {0x07, 0x40, 12}, {0x21, 0x23, 3}, {0x21, 0x27, 4},  {0x21, 0x40, 7},  {0x23, 0x21, 6},
        {0x23, 0x27, 4},  {0x23, 0x40, 10}, {0x27, 0x08, 0}, {0x27, 0x27, 0}, {0x07, 0x21, 0},
        {0x21, 0x21, 0},  {0x23, 0x07, 0},
    };
    for (const Case& c : cases)
    {
        // Starts at a value the table does not contain, so a written 0 can be told from no write
        // at all.
        uint16_t transition = 0xFFFF;
        GetCiA402Transition(c.current, c.wanted, &transition);
        EXPECT_EQ(transition, c.transition) << std::hex << c.current << " -> " << c.wanted;
    }
}

TEST(CiA402Transition, UnknownCurrentStateWritesNothing)
{
    // 0x40 appears in the table as a wanted state but is not accepted as a current one, so the
    // output keeps its marker.
    for (uint16_t current : {uint16_t{0x40}, uint16_t{0x00}, uint16_t{0x0F}, uint16_t{0x6F}})
    {
        uint16_t transition = 0x1234;
        GetCiA402Transition(current, 0x27, &transition);
        EXPECT_EQ(transition, 0x1234) << current;
    }
    // This pair would give 11, so a null output must be accepted even when there is a result to
    // store.
    GetCiA402Transition(0x27, 0x07, nullptr);
}
