/*
 * Checks the records behind the file sections: how separate date and time setters merge into one
 * timestamp, what a new record holds, and how the list of bit rates treats repeats. The timestamp
 * test runs under several time zones. Its expected values come from the same zone as the setters'
 * results, so the zone has to be in force before the first timestamp is built.
 */
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/EddFileInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "tests/support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

namespace
{
// The result depends on the time zone in force at the call. std::tm counts years from 1900 and
// months from 0, and a tm_isdst of -1 leaves it to mktime to find out whether summer time applies
// on that date.
int64_t Local(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

TEST(SectionRecordsTest, TimeAndDateSettersCombineInLocalTime)
{
    // In the last zone local time is fourteen hours ahead of UTC, so 14 March 08:00 is still 13
    // March in UTC. A setter that split the timestamp in UTC would take the wrong day.
    for (const char* zone : {"UTC", "CET-1CEST,M3.5.0,M10.5.0/3", "<+14>-14"})
    {
        SCOPED_TRACE(zone);
        CScopedTimeZone timeZone(zone);
        CFileInfo info;
        const int64_t evening = Local(2023, 7, 1, 23, 5, 41);
        const int64_t pi = Local(2024, 3, 14, 8, 0, 0);
        info.SetCreationTime(&evening);
        info.SetCreationDate(&pi);
        // The time setter keeps hour and minute and drops the 41 seconds; the date setter then
        // replaces just the day, which gives 14 March 23:05:00.
        EXPECT_EQ(info.CreationTime, Local(2024, 3, 14, 23, 5, 0));

        // The date alone keeps the stored seconds; a null time changes nothing.
        info.ModificationTime = Local(2020, 1, 1, 10, 20, 30);
        info.SetModificationDate(&pi);
        EXPECT_EQ(info.ModificationTime, Local(2024, 3, 14, 10, 20, 30));
        info.SetModificationTime(nullptr);
        info.SetModificationDate(nullptr);
        EXPECT_EQ(info.ModificationTime, Local(2024, 3, 14, 10, 20, 30));
        // Across the change to summer time in CET: the wall-clock fields are what counts.
        const int64_t summer = Local(2024, 3, 31, 12, 0, 0);
        // Moving the old timestamp on by 17 days of 86400 seconds would give 11:20:30 in CET,
        // because the clocks go forward on that day.
        info.SetModificationDate(&summer);
        EXPECT_EQ(info.ModificationTime, Local(2024, 3, 31, 10, 20, 30));

        CEddFileInfo edd;
        edd.CreationTime = Local(2021, 3, 7, 14, 5, 9);
        edd.SetCreationDate(&pi);
        EXPECT_EQ(edd.CreationTime, Local(2024, 3, 14, 14, 5, 9));
    }
}

TEST(SectionRecordsTest, NewRecordsHoldTheirInitialValues)
{
    // The clock is read before and after the record is made, so the check holds even when a second
    // passes in between.
    const int64_t before = std::time(nullptr);
    CFileInfo info;
    EXPECT_EQ(info.EDSVersion, "0.0");
    EXPECT_EQ(info.FileVersion, 0);
    EXPECT_EQ(info.FileRevision, 0);
    EXPECT_GE(info.CreationTime, before);
    EXPECT_LE(info.CreationTime, std::time(nullptr));
    EXPECT_EQ(info.ModificationTime, info.CreationTime);
}

TEST(SectionRecordsTest, BaudratesAreAListNotASet)
{
    FileSection::CDeviceInfo device;
    // 500 is added twice and removed once, so one entry of it remains and the rate still counts as
    // supported. Removing 800, which was never added, changes nothing.
    device.SetBaudrate(250, true);
    device.SetBaudrate(500, true);
    device.SetBaudrate(500, true);
    device.SetBaudrate(800, false);
    device.SetBaudrate(500, false);
    std::vector<int32_t> rates;
    for (const auto& rate : device.GetBaudrates())
    {
        rates.push_back(rate->GetKilobitsPerSecond());
    }
    EXPECT_EQ(rates, (std::vector<int32_t>{250, 500}));
    EXPECT_TRUE(device.IsBaudrateSupported(500));
    EXPECT_FALSE(device.IsBaudrateSupported(800));
    device.ClearBaudrates();
    EXPECT_FALSE(device.IsBaudrateSupported(250));
}
}
