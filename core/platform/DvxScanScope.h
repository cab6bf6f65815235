// CDvxScanScope: one call of the host that opens or closes a device builds or updates the port
// lists of every interface of every protocol stack, one after the other, and so lists the same
// adapters, devices and ports many times within a few milliseconds. While a scope lives on a
// thread, a listing that the thread makes under a key runs once, and the later ones of the same
// key on that thread get a copy of its result, as if they had all come at its moment. The scope
// never outlives the host's call; other threads (the port-update workers, which answer a device
// change) always list anew. Scopes nest; the outermost one counts. While the process log may write
// lines, a scope is none, so that the log tells of every listing as it did.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CDvxScanScope
{
public:
    CDvxScanScope();
    ~CDvxScanScope();
    CDvxScanScope(const CDvxScanScope&) = delete;
    CDvxScanScope& operator=(const CDvxScanScope&) = delete;

    // The number of the scope that lives on the calling thread (every scope has its own), 0
    // without one (or while the process log may write lines).
    static uint64_t CurrentId();

    // The result of the listing of that key: in a scope, a copy of what its first listing in the
    // scope gave; else, and at that first listing, what scan() gives.
    template <class TResult, class TScan, class TCopy>
    static TResult Scan(const std::string& key, TScan&& scan, TCopy&& copy)
    {
        if (CurrentId() == 0)
        {
            return scan();
        }
        if (const std::shared_ptr<const void> kept = Find(key))
        {
            return copy(*static_cast<const TResult*>(kept.get()));
        }
        TResult result = scan();
        Keep(key, std::make_shared<const TResult>(copy(result)));
        return result;
    }

private:
    static std::shared_ptr<const void> Find(const std::string& key);
    static void Keep(const std::string& key, std::shared_ptr<const void> result);

    const bool m_outermost;
    std::map<std::string, std::shared_ptr<const void>> m_results;
};
