/*
 * Checks that advising keeps two lists in step: the sinks a source holds and the sources a sink
 * holds. One test advises and unadvises by hand and compares both lists after each change. The
 * other destroys first a source and then a sink, and looks at the end that survives.
 */
#include "core/platform/EventsSourceBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
class CSink : public CIEventsBase
{
};
}

TEST(EventsSourceBase, AdviseAndUnadviseMirrorBothLists)
{
    CEventsSourceBase source;
    CEventsSourceBase other;
    CSink sink;
    CSink second;
    EXPECT_FALSE(source.Advise(nullptr));
    EXPECT_FALSE(source.Unadvise(nullptr));

    EXPECT_TRUE(source.Advise(&sink));
    // Advising the same sink again succeeds but adds no second entry, as the two-element list
    // below shows.
    EXPECT_TRUE(source.Advise(&sink));
    EXPECT_TRUE(source.Advise(&second));
    EXPECT_TRUE(other.Advise(&sink));
    EXPECT_EQ(source.GetSinks(), (std::vector<CIEventsBase*>{&sink, &second}));
    EXPECT_EQ(sink.GetSources(), (std::vector<CEventsSourceBase*>{&source, &other}));

    EXPECT_TRUE(source.Unadvise(&sink));
    EXPECT_EQ(source.GetSinks(), std::vector<CIEventsBase*>{&second});
    EXPECT_EQ(sink.GetSources(), std::vector<CEventsSourceBase*>{&other});
    // Unadvising a sink that is not advised changes nothing.
    EXPECT_TRUE(source.Unadvise(&sink));
    EXPECT_EQ(source.GetSinks(), std::vector<CIEventsBase*>{&second});
    // Removing a source that has already left the list still reports success.
    EXPECT_TRUE(sink.RemoveSource(&source));
}

TEST(EventsSourceBase, DestroyedEndTakesItselfOutOfTheOtherEnd)
{
    CSink sink;
    auto source = std::make_unique<CEventsSourceBase>();
    CEventsSourceBase kept;
    source->Advise(&sink);
    kept.Advise(&sink);
    source.reset();
    EXPECT_EQ(sink.GetSources(), std::vector<CEventsSourceBase*>{&kept});

    auto gone = std::make_unique<CSink>();
    kept.Advise(gone.get());
    gone.reset();
    EXPECT_EQ(kept.GetSinks(), std::vector<CIEventsBase*>{&sink});

    // A copy of a sink is advised to nothing.
    CSink copy(sink);
    EXPECT_TRUE(copy.GetSources().empty());
    // The copy did not enter itself here either: only the original stays listed.
    EXPECT_EQ(kept.GetSinks(), std::vector<CIEventsBase*>{&sink});
}
