// The set-up of the exports' communication model: its KMX manager under the model's own instance
// key, the default combinations of "DRIVE 3" and the devices of "DRIVE 3", and the open dialogs
// that need both managers.
#include "api/CommunicationModel.h"

#include "api/ui/HeadlessUiHost.h"
#include "api/ui/UiHost.h"

#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
bool Contains(const std::vector<CStdStr>& names, const char* name)
{
    return std::find(names.begin(), names.end(), CStdStr(name)) != names.end();
}

class CommunicationModelTest : public ::testing::Test
{
protected:
    CTemporarySettingsRoot m_root;
};

TEST_F(CommunicationModelTest, SetUpRegistersTheDefaultsAndTheDevicesOfDrive3)
{
    CCommunicationModel model;
    EXPECT_EQ(model.GetManager(), nullptr);
    // True: all five defaults registered (interfaces without ports, as the CAN adapters here, count
    // as registered; the selections list only interfaces with ports).
    ASSERT_TRUE(model.InitModel());
    CVirtualCommandSet_Manager* manager = model.GetManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(model.GetInstanceKey(), static_cast<int32_t>(reinterpret_cast<uintptr_t>(&model)));
    EXPECT_EQ(manager->GetInstanceKey(), model.GetInstanceKey());

    std::vector<CStdStr> names;
    ASSERT_TRUE(model.GetVirtualDeviceNameSelection(&names, nullptr));
    EXPECT_EQ(names, std::vector<CStdStr>{"DRIVE 3"});
    ASSERT_TRUE(model.GetDeviceNameSelection("DRIVE 3", &names, nullptr));
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "PRAX2");
    for (const char* device : {"BREL", "KORA3", "KORA4", "QUEL", "TORV", "VINTO", "SORIV"})
    {
        EXPECT_TRUE(Contains(names, device)) << device;
    }
    ASSERT_TRUE(model.GetProtocolStackNameSelection("DRIVE 3", "PRAX2", &names, nullptr));
    EXPECT_TRUE(Contains(names, "ZELTO SERIAL V2"));
    EXPECT_TRUE(Contains(names, "CANopen"));
    ASSERT_TRUE(model.GetInterfaceNameSelection("DRIVE 3", "KORA4", "ZELTO SERIAL V2", &names, nullptr));
    EXPECT_TRUE(Contains(names, "RS232"));
}

TEST_F(CommunicationModelTest, SetUpAgainReplacesTheManager)
{
    CCommunicationModel model;
    ASSERT_TRUE(model.InitModel());
    std::vector<CStdStr> before;
    ASSERT_TRUE(model.GetDeviceNameSelection("DRIVE 3", &before, nullptr));
    ASSERT_TRUE(model.InitModel());
    std::vector<CStdStr> after;
    ASSERT_TRUE(model.GetDeviceNameSelection("DRIVE 3", &after, nullptr));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(model.IsEmpty());
}

TEST_F(CommunicationModelTest, TheOpenDialogsNeedBothManagersAndAnOutHandle)
{
    CHeadlessUiHost headless;
    IUiHost* previous = SetUiHost(&headless);
    CCommunicationModel model;
    uint32_t handle = 77;
    CErrorInfo errorInfo;
    const auto runAll = [&](uint32_t* out) {
        return model.OpenDeviceDlg({"DRIVE 3"}, out, &errorInfo) ||
               model.OpenDriveDlg("DRIVE 3", {"KORA2"}, 0x40001, out, &errorInfo) ||
               model.OpenPlcDlg("DRIVE 3", {"KORA2 P"}, 0x40001, out, &errorInfo) ||
               model.OpenSubDeviceDlg("DRIVE 3", 0x40001, out, &errorInfo);
    };
    // Without a set-up there is neither KMX manager nor dialog manager; without an out handle
    // nothing is run either; the headless host cancels the others.
    EXPECT_FALSE(runAll(&handle));
    ASSERT_TRUE(model.InitModel());
    EXPECT_FALSE(runAll(nullptr));
    EXPECT_FALSE(model.OpenDeviceDlg({"DRIVE 3"}, &handle, &errorInfo));
    EXPECT_FALSE(model.OpenDriveDlg("DRIVE 3", {"KORA2"}, 0x40001, &handle, &errorInfo));
    EXPECT_FALSE(model.OpenPlcDlg("DRIVE 3", {"KORA2 P"}, 0x40001, &handle, &errorInfo));
    EXPECT_EQ(handle, 77u);
    EXPECT_EQ(errorInfo.GetError(), nullptr);
    EXPECT_TRUE(model.IsEmpty());
    SetUiHost(previous);
}
}
