// The general manager and its factory (not the exports' product) on the simulated Kora4: the
// family's row takes the device description of a package with the legacy converter for the
// upload, and the file written goes back into the device.
#include "api/CommunicationModel.h"
#include "api/Tarvex.h"
#include "api/TarvexApp.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterExportImportFactory.h"
#include "exportimport/engine/ParameterExportImportManager.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/jobs/CANopenParameterExport.h"
#include "exportimport/formats/xdd/XddParameterFile.h"
#include "firmware/DeviceApplicationAdjustment.h"
#include "tests/api/SimulatedKora4.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/exportimport/engine/jobs/JobFixture.h"
#include "tests/support/ExportsSimulatorFixture.h"
#include "tests/support/PackageFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
class ParameterManagerOnKora4Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_device.Start("\\Device\\Kora4Simulator"));
        m_handle = OpenExportedDevice("KORA4", "ZELTO SERIAL V2", "RS232", m_device.Port());
        ASSERT_NE(m_handle, nullptr);
        m_model = GetTarvexApp().GetExistingCommunicationModel();
        ASSERT_NE(m_model, nullptr);
        CExportImportCommunicationWrapper* wrapper = m_manager.GetCommunicationWrapper();
        wrapper->SetCommunicationModel(m_model.get());
        wrapper->SetHandle(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_handle)));
        wrapper->SetBaseLayerParameterStack(CLayerParameterStack());
        m_manager.GetFactory()->SetApplicationAdjustment(&m_adjustment);
    }

    void TearDown() override { KMX2_CloseAllDevices(nullptr); }

    // The job's result: whether it succeeded, with its code in the message.
    bool Succeeded()
    {
        int success = 0;
        uint32_t code = 0;
        EXPECT_TRUE(m_manager.GetFactory()->GetProcessResult(&success, &code));
        CStdStr report;
        m_manager.GetReportHandling()->WriteTextReport(&report);
        EXPECT_TRUE(success) << std::hex << code << "\n" << report;
        return success != 0;
    }

    uint32_t Read32(uint16_t index, uint8_t subIndex)
    {
        uint32_t value = 0;
        DWORD read = 0;
        DWORD code = 0;
        EXPECT_TRUE(KMX2_GetObject(m_handle, index, subIndex, &value, sizeof(value), &read, &code)) << std::hex << code;
        return value;
    }

    CTemporarySettingsRoot m_root;
    CSimulatedKora4 m_device;
    HANDLE m_handle = nullptr;
    std::shared_ptr<CCommunicationModel> m_model;
    CTarvexApplicationAdjustment m_adjustment;
    CParameterExportImportManager m_manager;
    PackageFixture::CPackageFolder m_folder;
};
}

TEST_F(ParameterManagerOnKora4Test, TheFamilysRowUploadsWithThePackagesDescription)
{
    // The family's row, whatever the letters' case, exports with the legacy converter; "KORA 4" is
    // no row's name and gets the last row's DCF template. The row chosen last stays for the jobs.
    const auto converterKind = [this] {
        const auto& exports = m_manager.GetFactory()->GetExportProcesses();
        const auto* job = exports.size() == 1 ? dynamic_cast<const CCANopenParameterExport*>(exports.front().get())
                                              : nullptr;
        const auto* xdd =
            job != nullptr ? dynamic_cast<const CXddParameterFile*>(job->GetTemplateParameterFile()) : nullptr;
        return xdd != nullptr ? xdd->GetConverterKind() : 0;
    };
    for (const auto& [family, kind] : {std::pair<const char*, int>{"KORA 4", 0}, {"KORA4", 2}, {"kora4", 2}})
    {
        ASSERT_TRUE(m_manager.SetDeviceFamily(family, ""));
        EXPECT_EQ(converterKind(), kind) << family;
    }

    m_manager.GetFactory()->SetFirmwarePackagePath(m_folder.Build("kora4-dictionary"));
    const std::string target = m_folder.PathOf("kora4.dcf");
    m_manager.RunExport(target, 0, 0);
    ASSERT_TRUE(Succeeded());
    const jobstest::SIniSections uploaded = jobstest::ReadDcfWithPython(target);
    ASSERT_EQ(uploaded.count("3001sub1"), 1u);
    EXPECT_EQ(std::stoul(uploaded.at("3001sub1").at("ParameterValue"), nullptr, 0), 2000u);
    EXPECT_EQ(std::stoul(uploaded.at("30A1sub1").at("ParameterValue"), nullptr, 0), 1000u);
    EXPECT_EQ(std::stoul(uploaded.at("6081").at("ParameterValue"), nullptr, 0), 1000u);

}

// The package's description holds no axis configuration, so the file written carries none, and
// the download leaves the drive's as it is.
TEST_F(ParameterManagerOnKora4Test, TheUploadedFileGoesBackIntoTheDevice)
{
    ASSERT_TRUE(m_manager.SetDeviceFamily("KORA4", ""));
    m_manager.GetFactory()->SetFirmwarePackagePath(m_folder.Build("kora4-dictionary"));
    const std::string target = m_folder.PathOf("kora4.dcf");
    m_manager.RunExport(target, 0, 0);
    ASSERT_TRUE(Succeeded());

    // The file with two values changed goes back.
    std::ifstream stream(target, std::ios::binary);
    std::stringstream whole;
    whole << stream.rdbuf();
    std::string text = whole.str();
    for (const auto& [section, value] : {std::pair<std::string, std::string>{"[3001sub1]", "2500"},
                                         std::pair<std::string, std::string>{"[6081]", "1500"}})
    {
        const size_t key = text.find("ParameterValue=", text.find(section));
        ASSERT_NE(key, std::string::npos) << section;
        const size_t start = key + std::string("ParameterValue=").size();
        text.replace(start, text.find("\r\n", start) - start, value);
    }
    const std::string changed = m_folder.WriteFile("changed.dcf", text);
    m_manager.RunImport(changed, 0, 0);
    ASSERT_TRUE(Succeeded());
    EXPECT_EQ(Read32(0x3001, 1), 2500u);
    EXPECT_EQ(Read32(0x6081, 0), 1500u);
}
