/*
 * StartDrag succeeds with or without a dialog service, but only the drag made while the recorder
 * exists is recorded and checked.
 */
#include "core/platform/DvxDragDrop.h"
#include "tests/core/platform/RecordingDialogService.h"

#include <gtest/gtest.h>

TEST(DvxDragDrop, AnEntryIsDraggedAsOneByteOfObjectEntry)
{
    CDvxDragDrop entry;
    EXPECT_TRUE(entry.StartDrag());
    CRecordingDialogService service;
    EXPECT_TRUE(entry.StartDrag());
    ASSERT_EQ(service.drags.size(), 1u);
    EXPECT_EQ(service.drags[0].format, "ObjectEntry");
    EXPECT_EQ(service.drags[0].data, std::vector<uint8_t>{1});
}
