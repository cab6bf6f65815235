// The device lists of the driver handles within a scan scope (core/platform/DvxScanScope.h): the
// gateways of every interface manager ask their handles for the same list one after the other,
// and in a scope each list is made once, every later asker getting a copy of the records.
#pragma once

#include "core/platform/DvxScanScope.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

// Copies of the records, each of its own class.
template <class TRecord>
std::vector<std::unique_ptr<TRecord>> CopyDeviceInfos(const std::vector<std::unique_ptr<TRecord>>& records)
{
    std::vector<std::unique_ptr<TRecord>> copies;
    copies.reserve(records.size());
    for (const auto& record : records)
    {
        copies.emplace_back(static_cast<TRecord*>(record->Clone().release()));
    }
    return copies;
}

// A listing's answer and records.
template <class TRecord>
struct SListedDeviceInfos
{
    bool listed = false;
    std::vector<std::unique_ptr<TRecord>> records;

    SListedDeviceInfos Copy() const { return {listed, CopyDeviceInfos(records)}; }
};

// Appends the records that list(records) gives under the key, made once in a scan scope; the
// answer is list's.
template <class TRecord, class TList>
bool ListDeviceInfosOnce(const std::string& key, std::vector<std::unique_ptr<TRecord>>& records, TList&& list)
{
    using SListing = SListedDeviceInfos<TRecord>;
    SListing listing = CDvxScanScope::Scan<SListing>(
        key,
        [&] {
            SListing made;
            made.listed = list(made.records);
            return made;
        },
        [](const SListing& kept) { return kept.Copy(); });
    for (auto& record : listing.records)
    {
        records.push_back(std::move(record));
    }
    return listing.listed;
}

// The same for the handle's GetDeviceInfos, under the handle's class.
template <class THandle, class TRecord>
bool ListDeviceInfosOnce(THandle& handle, std::vector<std::unique_ptr<TRecord>>& records)
{
    return ListDeviceInfosOnce(std::string("devices of ") + typeid(handle).name(), records,
                               [&handle](std::vector<std::unique_ptr<TRecord>>& made) { return handle.GetDeviceInfos(made); });
}
