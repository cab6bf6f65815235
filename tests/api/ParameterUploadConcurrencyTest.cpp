// Two parameter uploads at once, each on its own simulated Brel with values of its own, each from
// its own thread through KMX2_ParameterUpload with the same package: two files, each with its
// device's values.
#include "api/Tarvex.h"

#include "firmware/package/FirmwareFile.h"
#include "tests/api/SimulatedBrel.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/exportimport/engine/jobs/JobFixture.h"
#include "tests/support/ExportsSimulatorFixture.h"
#include "tests/support/PackageFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>

namespace
{
struct SDevice
{
    CSimulatedBrel simulator;
    HANDLE handle = nullptr;
    std::string target;
    BOOL result = 0;
    DWORD code = 0;
};
}

// Both jobs read the device description out of one package file, which a third reader holds open
// all along: readers share a package.
TEST(ParameterUploadConcurrency, TwoDevicesAtOnceFromOnePackageGiveTwoFilesOfTheirOwnValues)
{
    CTemporarySettingsRoot root;
    PackageFixture::CPackageFolder folder;
    std::string package = folder.Build("brel");
    std::array<SDevice, 2> devices;
    for (size_t i = 0; i < devices.size(); ++i)
    {
        SDevice& device = devices[i];
        // Each device has values of its own at 0x2200 sub 3 and 0x6081.
        const std::string lines = "Object 0x2200 3 UInt32 rw " + std::to_string(0x1000 + i) +
                                  "\nObject 0x6081 0 UInt32 rw " + std::to_string(700 + i) + "\n";
        ASSERT_TRUE(device.simulator.Start("\\Device\\BrelSimulator" + std::to_string(i), {}, lines))
            << device.simulator.Process().GetErrorOutput();
        device.target = folder.PathOf("axis" + std::to_string(i) + ".dcf");
    }
    // Both ports are listed before the first open reads the port list.
    for (SDevice& device : devices)
    {
        device.handle = OpenExportedDevice("BREL", "ZELTO SERIAL V2", "RS232", device.simulator.Port());
        ASSERT_NE(device.handle, nullptr);
    }

    CFirmwareFile reader;
    ASSERT_TRUE(reader.Open(package));
    std::array<std::thread, 2> threads;
    for (size_t i = 0; i < devices.size(); ++i)
    {
        threads[i] = std::thread([&device = devices[i], &package] {
            std::string author = "Author";
            std::string description = "Axis";
            device.result = KMX2_ParameterUpload(device.handle, package.data(), device.target.data(), author.data(),
                                                 description.data(), 0, 0, &device.code);
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }

    for (size_t i = 0; i < devices.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(devices[i].result) << std::hex << devices[i].code;
        const jobstest::SIniSections dcf = jobstest::ReadDcfWithPython(devices[i].target);
        ASSERT_EQ(dcf.count("2200sub3"), 1u);
        ASSERT_EQ(dcf.count("6081"), 1u);
        EXPECT_EQ(std::stoul(dcf.at("2200sub3").at("ParameterValue"), nullptr, 0), 0x1000 + i);
        EXPECT_EQ(std::stoul(dcf.at("6081").at("ParameterValue"), nullptr, 0), 700 + i);
    }
    KMX2_CloseAllDevices(nullptr);
}
