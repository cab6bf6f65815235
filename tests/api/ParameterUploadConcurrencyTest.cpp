// Two parameter uploads at once, each on its own simulated Brel with values of its own, each from
// its own thread through KMX2_ParameterUpload: two files, each with its device's values.
#include "api/Tarvex.h"

#include "core/settings/SettingsKey.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/exportimport/engine/jobs/JobFixture.h"
#include "tests/support/ExportsSimulatorFixture.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/SimulatorModels.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace
{
std::string ReadWhole(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

struct SDevice
{
    CSimulatorProcess simulator;
    std::string port;
    HANDLE handle = nullptr;
    std::string target;
    std::string package;
    BOOL result = 0;
    DWORD code = 0;
};
}

// Each upload reads a package of its own: an open package is held exclusively, so that a second
// job opening the same file at that moment gets no device description.
TEST(ParameterUploadConcurrency, TwoDevicesAtOnceGiveTwoFilesOfTheirOwnValues)
{
    CTemporarySettingsRoot root;
    PackageFixture::CPackageFolder folder;
    std::array<SDevice, 2> devices;
    for (size_t i = 0; i < devices.size(); ++i)
    {
        SDevice& device = devices[i];
        // Each device has values of its own at 0x2200 sub 3 and 0x6081.
        const std::string lines = "Object 0x2200 3 UInt32 rw " + std::to_string(0x1000 + i) +
                                  "\nObject 0x6081 0 UInt32 rw " + std::to_string(700 + i) + "\n";
        const std::string model = device.simulator.WriteFile(
            "brel.sim", SimulatorModelText("brel.sim") + ReadWhole(PackageFixture::FixtureFolder("brel-objects.sim")) + lines);
        ASSERT_TRUE(device.simulator.Start({"--pty", "-cf:" + model}));
        ASSERT_TRUE(device.simulator.ReadLine(device.port, 5000)) << device.simulator.GetErrorOutput();
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true);
        ASSERT_TRUE(key != nullptr && key->WriteValue("\\Device\\BrelSimulator" + std::to_string(i),
                                                      CSettingsKey::kTypeString, device.port + '\0'));
        device.target = folder.PathOf("axis" + std::to_string(i) + ".dcf");
        const std::string tree = "brel" + std::to_string(i);
        folder.CopyFixture("brel", tree);
        device.package = folder.BuildTree(tree);
    }
    // Both ports are listed before the first open reads the port list.
    for (SDevice& device : devices)
    {
        device.handle = OpenExportedDevice("BREL", "ZELTO SERIAL V2", "RS232", device.port);
        ASSERT_NE(device.handle, nullptr);
    }

    std::array<std::thread, 2> threads;
    for (size_t i = 0; i < devices.size(); ++i)
    {
        threads[i] = std::thread([&device = devices[i]] {
            std::string author = "Author";
            std::string description = "Axis";
            device.result = KMX2_ParameterUpload(device.handle, device.package.data(), device.target.data(), author.data(),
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
    for (SDevice& device : devices)
    {
        int exitCode = 0;
        device.simulator.Stop(SIGTERM, 5000, exitCode);
    }
}
