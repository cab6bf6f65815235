// A listing runs once per key while a scan scope lives on the thread, and every later asker gets a
// copy of what it found; without a scope, on another thread and in the next scope it runs again.
#include "core/platform/DvxScanScope.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A listing that counts its runs and finds its run's number, in a result that only moves (as the
// device lists do).
struct SListing
{
    std::unique_ptr<int> found;
};

class CCountedListing
{
public:
    int Get(const std::string& key)
    {
        SListing listing = CDvxScanScope::Scan<SListing>(
            key, [this] { return SListing{std::make_unique<int>(++m_runs)}; },
            [](const SListing& kept) { return SListing{std::make_unique<int>(*kept.found)}; });
        return *listing.found;
    }
    int Runs() const { return m_runs; }

private:
    int m_runs = 0;
};

TEST(DvxScanScope, AKeyIsListedOncePerScopeAndThread)
{
    CCountedListing listing;
    EXPECT_EQ(CDvxScanScope::CurrentId(), 0u);
    EXPECT_EQ(listing.Get("a"), 1);
    EXPECT_EQ(listing.Get("a"), 2);

    uint64_t first = 0;
    {
        const CDvxScanScope scope;
        first = CDvxScanScope::CurrentId();
        EXPECT_NE(first, 0u);
        EXPECT_EQ(listing.Get("a"), 3);
        EXPECT_EQ(listing.Get("b"), 4);
        {
            // An inner scope is the outer one.
            const CDvxScanScope inner;
            EXPECT_EQ(CDvxScanScope::CurrentId(), first);
            EXPECT_EQ(listing.Get("a"), 3);
        }
        EXPECT_EQ(listing.Get("a"), 3);
        EXPECT_EQ(listing.Get("b"), 4);

        // Another thread lists for itself, also while this thread's scope lives.
        int other = 0;
        uint64_t otherScope = 1;
        std::thread([&] {
            otherScope = CDvxScanScope::CurrentId();
            other = listing.Get("a");
        }).join();
        EXPECT_EQ(otherScope, 0u);
        EXPECT_EQ(other, 5);
        EXPECT_EQ(listing.Get("a"), 3);
    }
    EXPECT_EQ(CDvxScanScope::CurrentId(), 0u);
    EXPECT_EQ(listing.Get("a"), 6);

    const CDvxScanScope next;
    EXPECT_NE(CDvxScanScope::CurrentId(), first);
    EXPECT_EQ(listing.Get("a"), 7);
    EXPECT_EQ(listing.Get("a"), 7);
    EXPECT_EQ(listing.Runs(), 7);
}
} // namespace
