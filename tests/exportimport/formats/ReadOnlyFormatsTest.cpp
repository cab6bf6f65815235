// What the three read-only formats (XDD, ESI, Qpf) share: their type and kind, a store that is
// refused and leaves an existing file as it was, and the writers and per-device reads of the base.
#include "core/od/ObjectDictionary.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "exportimport/formats/esi/EsiParameterFile.h"
#include "exportimport/formats/qpf/QpfParameterFile.h"
#include "exportimport/formats/xdd/XddParameterFile.h"
#include "parameters/description/DcfSections.h"
#include "tests/exportimport/formats/GeneratedFixture.h"

#include <gtest/gtest.h>

#include <memory>

// Each format is driven through a reference to the common base, so the loop checks what the
// virtual calls answer and a further read-only format needs just one more row.
TEST(ReadOnlyFormats, TypeKindAndNoWriting)
{
    struct SCase
    {
        std::unique_ptr<CCANopenParameterFile> file;
        const char* className;
        const char* description;
        const char* extension;
    };
    SCase cases[] = {
        {std::make_unique<CXddParameterFile>(), "CXddParameterFile", "Device Description File", "xdd"},
        {std::make_unique<CEsiParameterFile>(), "CEsiParameterFile", "EtherCAT Slave Information", "xml"},
        {std::make_unique<CQpfParameterFile>(), "CQpfParameterFile", "Kora Parameter File", "qpf"},
    };
    for (SCase& item : cases)
    {
        SCOPED_TRACE(item.className);
        CCANopenParameterFile& file = *item.file;
        EXPECT_TRUE(file.IsKindOf(item.className));
        EXPECT_TRUE(file.IsKindOf("CCANopenParameterFile"));
        EXPECT_TRUE(file.IsKindOf("CParameterFile"));
        // The three formats stand beside the DCF format and are not built on it, so code that asks
        // for a DCF file must not be handed one of them.
        EXPECT_FALSE(file.IsKindOf("CDcfParameterFile"));
        CStdStr description;
        CStdStr extension;
        file.GetFileType(description, extension);
        EXPECT_EQ(description, item.description);
        EXPECT_EQ(extension, item.extension);

        // A store is refused and the file that was there stays as it was.
        CTemporaryFolder folder;
        // The file carries the format's own extension, so the refusal cannot be put down to an
        // unsuitable file name.
        const std::string path = folder.WriteFile(std::string("kept.") + item.extension, "what was there");
        EXPECT_EQ(file.StoreToPath(nullptr, path, nullptr), 0);
        EXPECT_EQ(folder.ReadFile(std::string("kept.") + item.extension), "what was there");
        // One file in the folder means that the refused store left no temporary or backup file
        // beside the old one.
        EXPECT_EQ(folder.List().size(), 1u);

        // Default records and null pointers are enough here, because the refusals do not depend on
        // what the records hold.
        FileSection::CDeviceInfo info;
        CFileInfo fileInfo;
        CToolInfos tools;
        CDeviceCommissioning commissioning;
        CObjectDictionary objects;
        EXPECT_EQ(file.WriteDeviceInfo(nullptr, info, nullptr), 0);
        EXPECT_EQ(file.WriteFileInfo(nullptr, fileInfo, nullptr), 0);
        EXPECT_EQ(file.WriteToolInfos(nullptr, tools, nullptr), 0);
        EXPECT_EQ(file.WriteDeviceCommissioning(nullptr, commissioning, nullptr), 0);
        EXPECT_EQ(file.WriteObjectDictionary(nullptr, objects, nullptr), 0);
        EXPECT_EQ(file.ReadDeviceFileInfo(nullptr, 0, fileInfo, nullptr), 0);
        EXPECT_EQ(file.ReadDeviceObjectDictionary(nullptr, 0, objects, nullptr), 0);
        // Starting at 7 shows that the count is really set to 0. With that answer, a caller that
        // loops over the devices never gets to the per-device reads, which return 0 above.
        uint32_t count = 7;
        EXPECT_EQ(file.GetDeviceCount(count), 1);
        EXPECT_EQ(count, 0u);
    }
}
