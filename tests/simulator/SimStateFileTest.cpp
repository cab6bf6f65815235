// The state file of a simulated device: the values its store saved, there again when a new
// device starts on the file.
#include "simulator/SimAbortCodes.h"
#include "simulator/SimConfigFile.h"
#include "simulator/SimDeviceFactory.h"
#include "simulator/SimStateFile.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace
{
// Bytes sends this low byte first as 73 61 76 65, the ASCII text "save", which is the signature
// CANopen expects in a write to 0x1010; 0x64616F6C becomes "load" for 0x1011 in the same way.
constexpr uint32_t kSave = 0x65766173;
constexpr uint32_t kLoad = 0x64616F6C;

// Lays the value out low byte first: 2500 is 0x09C4, so four bytes give C4 09 00 00. A size above
// 8 would shift a 64-bit value by its full width, which C++ leaves undefined.
std::vector<uint8_t> Bytes(uint64_t value, size_t size)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < size; ++i)
    {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    return bytes;
}

class SimStateFile : public ::testing::Test
{
protected:
    // Builds a fresh device from the same model text each time and attaches no state file, so a
    // second call in a test stands for a restart. The checks are EXPECT because gtest's ASSERT
    // macros need a function returning void.
    std::unique_ptr<CSimDevice> CreateKora4()
    {
        CSimDeviceConfig config;
        CStdStr error;
        EXPECT_TRUE(CSimConfigFile::Parse(GetKora4ModelText("Object 0x2FA0 1 String rw \"ab\" size=4\n"), "kora4",
                                          config, error))
            << error;
        auto device = CreateSimDevice(config.m_family, std::move(config.m_dictionary), error);
        EXPECT_NE(device, nullptr) << error;
        return device;
    }

    std::vector<uint8_t> Read(CSimDevice& device, uint16_t index, uint8_t subIndex)
    {
        std::vector<uint8_t> value;
        EXPECT_EQ(device.ReadObject(index, subIndex, value), 0u);
        return value;
    }

    std::string ReadFile()
    {
        std::ifstream file(m_path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    CTemporaryFolder m_folder;
    // Initialised from m_folder, so it has to stay declared after it.
    std::string m_path = m_folder.PathOf("kora4.state");
};

TEST_F(SimStateFile, StoredValuesAreThereWhenTheDeviceStartsAgain)
{
    CStdStr error;
    auto device = CreateKora4();
    // Nothing has been stored yet, so attaching has to succeed without saved values to load.
    ASSERT_TRUE(device->UseStateFile(m_path, error)) << error;
    ASSERT_EQ(device->WriteObject(0x3001, 1, Bytes(2500, 4)), 0u);
    ASSERT_EQ(device->WriteObject(0x2FA0, 1, {'x', 'y', 'z'}), 0u);
    // Written but not stored: not kept.
    ASSERT_EQ(device->WriteObject(0x3001, 2, Bytes(4100, 4)), 0u);
    ASSERT_EQ(device->WriteObject(0x1010, 1, Bytes(kSave, 4)), 0u);
    // Comes after the store, so the file still holds 4100 for sub 2, and that is what the
    // restarted device must show.
    ASSERT_EQ(device->WriteObject(0x3001, 2, Bytes(4200, 4)), 0u);
    EXPECT_NE(ReadFile().find("Parameter 0x3001 0x01 C4090000\n"), std::string::npos) << ReadFile();

    auto restarted = CreateKora4();
    ASSERT_TRUE(restarted->UseStateFile(m_path, error)) << error;
    EXPECT_EQ(Read(*restarted, 0x3001, 1), Bytes(2500, 4));
    EXPECT_EQ(Read(*restarted, 0x3001, 2), Bytes(4100, 4));
    EXPECT_EQ(Read(*restarted, 0x2FA0, 1), (std::vector<uint8_t>{'x', 'y', 'z'}));
    // A reset keeps them too; a restore lets the configured values back at the next start.
    restarted->ResetNode();
    EXPECT_EQ(Read(*restarted, 0x3001, 1), Bytes(2500, 4));
    // Only the next start is checked: the device created after this reads 2000 for 0x3001 sub 1,
    // although the file had held 2500.
    ASSERT_EQ(restarted->WriteObject(0x1011, 1, Bytes(kLoad, 4)), 0u);
    auto restored = CreateKora4();
    ASSERT_TRUE(restored->UseStateFile(m_path, error)) << error;
    EXPECT_EQ(Read(*restored, 0x3001, 1), Bytes(2000, 4));
}

TEST_F(SimStateFile, FilesOfAnotherFormOrForAnotherModelAreRefused)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Parameter 0x3001\n", "kora4.state:1: not a line"},
        {"# saved\n\nParameter 0x3001 0x01 C409000\n", "kora4.state:3: not a line"},
        {"Parameter 0x3001 0x100 C4090000\n", "kora4.state:1: not a line"},
        {"Parameter 3001 0x01 C4090000\n", "kora4.state:1: not a line"},
        {"Parameter 0x3001 0x01 C4090000 x\n", "kora4.state:1: not a line"},
        {"Value 0x3001 0x01 C4090000\n", "kora4.state:1: not a line"},
        {"Parameter 0x3001 0x01 C40900\n", "object 0x3001 sub 1 is not a parameter"},
        {"Parameter 0x3001 0x01\n", "object 0x3001 sub 1 is not a parameter"},
        {"Parameter 0x1018 0x04 00000000\n", "object 0x1018 sub 4 is not a parameter"},
        {"Parameter 0x1010 0x01 00000000\n", "object 0x1010 sub 1 is not a parameter"},
        {"Parameter 0x7777 0x01 00\n", "object 0x7777 sub 1 is not a parameter"},
    };
    for (const auto& [text, message] : cases)
    {
        SCOPED_TRACE(text);
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before UseStateFile reads it; trunc removes the previous case.
        std::ofstream(m_path, std::ios::trunc) << text;
        CStdStr error;
        auto device = CreateKora4();
        EXPECT_FALSE(device->UseStateFile(m_path, error));
        EXPECT_NE(error.find(message), std::string::npos) << error;
        // The device keeps its configured values.
        EXPECT_EQ(Read(*device, 0x3001, 1), Bytes(2000, 4));
    }
}

TEST_F(SimStateFile, AStoreWhoseFileCannotBeWrittenIsRefused)
{
    CStdStr error;
    auto device = CreateKora4();
    // A path in a folder that does not exist is accepted here; the failure shows only when the
    // store has to write the file.
    ASSERT_TRUE(device->UseStateFile(m_folder.PathOf("missing/kora4.state"), error)) << error;
    EXPECT_EQ(device->WriteObject(0x1010, 1, Bytes(kSave, 4)), kSimAbortStore);
}
} // namespace
