/*
 * Checks how a set of labels chooses a text by language, drops languages, edits texts and survives
 * an archive round trip. The language given to SetLanguage steers GetLabel and its fallbacks,
 * while FindLabel asks for exactly one language and returns an empty text if it is absent.
 */
#include "parameters/model/Labels.h"

#include "tests/parameters/model/ParameterTestTypes.h"

#include <gtest/gtest.h>

namespace
{
CLabels With(const char* language, std::initializer_list<std::pair<const char*, const char*>> labels)
{
    CLabels result;
    result.SetLanguage(language);
    for (const auto& [lang, text] : labels)
    {
        // The 0 stores whatever language is given; a 1 would drop "fr" and the like before a test
        // could use them.
        result.SetLabel(lang, text, 0);
    }
    return result;
}
}

TEST(Labels, FallBackToEnglishThenToTheSecondLanguage)
{
    // An empty German text counts as missing, so the English one is taken.
    EXPECT_EQ(With("de", {{"de", ""}, {"en", "Gain"}}).GetLabel(), "Gain");
    EXPECT_EQ(With("", {{"en-TT", "Verst"}}).GetLabel(), "Verst");
    EXPECT_EQ(With("de", {{"EN", "Gain"}}).GetLabel(), "");  // languages compare exactly
    EXPECT_EQ(With("de", {}).GetLabel(), "");
}

TEST(Labels, KnownLanguagesOnlyDropsOtherLanguages)
{
    CLabels labels;
    labels.SetLanguage("de");
    labels.SetLabel("fr", "Gain", 1);
    EXPECT_EQ(labels.FindLabel("fr"), "");
    labels.SetLabel("fr", "Gain", 0);
    EXPECT_EQ(labels.FindLabel("fr"), "Gain");
}

TEST(Labels, PruneLanguagesKeepsTheBestText)
{
    struct SCase
    {
        const char* prune;
        std::initializer_list<std::pair<const char*, const char*>> stored;
        std::vector<const char*> kept;
    };
    const SCase cases[] = {
        {"de", {{"de", "D"}, {"en", "E"}, {"en-TT", "T"}}, {"de"}},
        {"de", {{"en", "E"}, {"en-TT", "T"}}, {"en"}},
        {"en-TT", {{"en", "E"}, {"en-TT", "T"}}, {"en-TT"}},
    };
    for (const SCase& c : cases)
    {
        CLabels labels = With(c.prune, c.stored);
        // The result tells whether a text was left to keep: 1 in these cases, 0 below where only
        // "fr" is stored.
        EXPECT_EQ(labels.PruneLanguages(c.prune), 1);
        std::vector<const char*> kept;
        for (const auto& label : labels.GetLabels())
        {
            kept.push_back(label.first.c_str());
        }
        // Stops the test on a wrong count, because the next line reads the first element.
        ASSERT_EQ(kept.size(), c.kept.size()) << c.prune;
        EXPECT_STREQ(kept[0], c.kept[0]);
    }
    CLabels none = With("de", {{"fr", "F"}});
    EXPECT_EQ(none.PruneLanguages("de"), 0);
}

TEST(Labels, AppendToLabelsLeavesDescriptions)
{
    CLabels labels = With("de", {{"en", "Gain"}, {"de", "Verst"}});
    labels.SetDescription("en", "Gain", 0);
    labels.AppendToLabels(" [2]");
    EXPECT_EQ(labels.FindLabel("en"), "Gain [2]");
    EXPECT_EQ(labels.FindLabel("de"), "Verst [2]");
    EXPECT_EQ(labels.FindDescription("en"), "Gain");
}

TEST(Labels, LoadingKeepsTheStoredLanguageAndEnglishOnly)
{
    CLabels stored = With("de", {{"de", "Verst"}, {"en", "Gain"}, {"fr", "Gain"}});
    stored.SetDescription("fr", "gain", 0);
    stored.SetDescription("en", "the gain", 0);
    // Has no language set, so the "de" found afterwards comes from the archive.
    CLabels loaded;
    ParameterTest::Load(loaded, ParameterTest::Stored(stored));
    EXPECT_EQ(loaded.GetLanguage(), "de");
    EXPECT_EQ(loaded.GetLabels().size(), 2u);
    EXPECT_EQ(loaded.FindLabel("fr"), "");
    EXPECT_EQ(loaded.FindLabel("de"), "Verst");
    EXPECT_EQ(loaded.GetDescriptions().size(), 1u);
    // No German description was stored, so the current language "de" falls back to the English
    // one.
    EXPECT_EQ(loaded.GetDescription(), "the gain");
}
