#include "protocol/UdevDeviceChangeSource.h"

#include <gtest/gtest.h>

// No device events reach this machine: the monitor is made (where the system lets it listen) and
// has nothing to tell.
TEST(UdevDeviceChangeSource, AMonitorWithoutEventsTellsOfNothing)
{
    const std::unique_ptr<CIDeviceChangeSource> source = CUdevDeviceChangeSource::Create();
    if (!source)
    {
        GTEST_SKIP() << "the system lets no udev monitor listen here";
    }
    bool arrival = true;
    EXPECT_FALSE(source->TakeNotification(arrival));
    EXPECT_TRUE(arrival);
}
