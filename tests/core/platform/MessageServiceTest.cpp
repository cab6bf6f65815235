/*
 * Sends messages through ShowMessage and checks which service receives them and what answer comes
 * back. SetMessageService swaps the service in place and returns the one before it, and the
 * recording service uses this to put itself in on construction and out on destruction. Nested
 * services therefore have to end in reverse order.
 */
#include "core/platform/MessageService.h"

#include "tests/core/platform/RecordingMessageService.h"

#include <gtest/gtest.h>

namespace
{
TEST(MessageService, WithoutAServiceNothingIsShownAndTheAnswerIsZero)
{
    // The previous service is kept so that this test can put it back for the others.
    CMessageService* const previous = SetMessageService(nullptr);
    EXPECT_EQ(ShowMessage(3, "main", "", "", "question?"), 0);
    EXPECT_EQ(SetMessageService(previous), nullptr);
}

TEST(MessageService, TheServiceInPlaceGetsKindAndEveryTextInOrder)
{
    CRecordingMessageService service;
    EXPECT_EQ(ShowMessage(4, "main", "detail", "note", "question", "title"), CRecordingMessageService::kAnswer);
    // Texts left out of the call arrive as empty strings.
    EXPECT_EQ(ShowMessage(0, "only main"), CRecordingMessageService::kAnswer);
    const std::vector<SMessage> shown = service.GetShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, 4);
    EXPECT_EQ(shown[0].mainText, "main");
    EXPECT_EQ(shown[0].detailText, "detail");
    EXPECT_EQ(shown[0].noteText, "note");
    EXPECT_EQ(shown[0].questionText, "question");
    EXPECT_EQ(shown[0].title, "title");
    EXPECT_EQ(shown[1].kind, 0);
    EXPECT_EQ(shown[1].mainText, "only main");
    EXPECT_TRUE(shown[1].detailText.empty() && shown[1].noteText.empty() && shown[1].questionText.empty() &&
                shown[1].title.empty());
}

TEST(MessageService, AnInnerServiceGivesThePlaceBackToTheOuterOne)
{
    CRecordingMessageService outer;
    {
        CRecordingMessageService inner;
        ShowMessage(0, "to inner");
        EXPECT_EQ(inner.GetShown().size(), 1u);
    }
    // The inner service was destroyed at the end of the block, so the outer one receives this
    // message.
    ShowMessage(0, "to outer");
    const std::vector<SMessage> shown = outer.GetShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].mainText, "to outer");
}
}
