// The life of the communication model behind the exports: none before the first open, made by the
// first open, kept while a device is open, deleted by the close (or failed open) after which
// nothing is open, and deleted by the library's unload hook with devices still open.
#include "api/TarvexApp.h"

#include "api/Tarvex.h"
#include "api/CommunicationModel.h"
#include "api/ui/ScriptedUiHost.h"
#include "core/error/ErrorCodes.h"
#include "core/platform/MessageService.h"
#include "tests/api/SimulatedKora4.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr DWORD kUntouched = 0xABCD;

bool HasModel()
{
    return GetTarvexApp().GetExistingCommunicationModel() != nullptr;
}

DWORD ReadDeviceType(HANDLE handle, DWORD& code)
{
    DWORD value = 0;
    DWORD read = 0;
    code = 0;
    KMX2_GetObject(handle, 0x1000, 0, &value, sizeof(value), &read, &code);
    return value;
}

TEST(TarvexAppTest, BeforeAnyOpenThereIsNoModel)
{
    CTemporarySettingsRoot root;
    DWORD code = kUntouched;
    EXPECT_TRUE(KMX2_CloseAllDevices(&code));
    EXPECT_EQ(code, kUntouched);
    EXPECT_TRUE(KMX2_CloseAllDevices(nullptr));
    EXPECT_FALSE(HasModel());

    // Every export that needs a model reports 0x10000003 and creates none.
    static BYTE s_buffer[4];
    static DWORD s_count;
    static DWORD s_baudrate;
    static DWORD s_timeout;
    struct SCase
    {
        const char* name;
        BOOL (*call)(HANDLE, DWORD*);
    };
    const SCase cases[] = {
        {"close", [](HANDLE h, DWORD* c) { return KMX2_CloseDevice(h, c); }},
        {"set settings", [](HANDLE h, DWORD* c) { return KMX2_SetProtocolStackSettings(h, 115200, 500, c); }},
        {"get settings", [](HANDLE h, DWORD* c) { return KMX2_GetProtocolStackSettings(h, &s_baudrate, &s_timeout, c); }},
        {"node id", [](HANDLE h, DWORD* c) { return KMX2_SetNodeId(h, 1, c); }},
        {"get object", [](HANDLE h, DWORD* c) { return KMX2_GetObject(h, 0x1000, 0, s_buffer, 4, &s_count, c); }},
        {"set object", [](HANDLE h, DWORD* c) { return KMX2_SetObject(h, 0x2201, 0, s_buffer, 4, &s_count, c); }},
    };
    for (const SCase& c : cases)
    {
        code = 0;
        EXPECT_FALSE(c.call(reinterpret_cast<HANDLE>(0x40001), &code)) << c.name;
        EXPECT_EQ(code, ErrorCode::kHandleNotValid) << c.name;
        EXPECT_FALSE(c.call(reinterpret_cast<HANDLE>(0x40001), nullptr)) << c.name;
    }
    EXPECT_FALSE(HasModel());
}

TEST(TarvexAppTest, ItsMessageDialogServesEveryMessageWhileItLives)
{
    CScriptedUiHost host("message 6\n");
    GetTarvexApp();
    EXPECT_EQ(ShowMessage(0, "to the process's application"), MessageButtonOk);
    {
        // A second application object takes the service over and gives it back when it ends.
        CTarvexApp second;
        EXPECT_EQ(ShowMessage(3, "to the second", "", "", "Continue?"), MessageButtonYes);
    }
    EXPECT_EQ(ShowMessage(0, "back to the first"), MessageButtonOk);
    const std::vector<SMessageBoxRequest> shown = host.GetMessages();
    ASSERT_EQ(shown.size(), 3u);
    // The dialog composed each message: the kind's default title (the string table has none, so
    // the library's name), the texts joined.
    EXPECT_EQ(CStdStr(7426u), "");
    EXPECT_EQ(shown[0].title, "Tarvex Library");
    EXPECT_EQ(shown[1].text, "to the second\n\nContinue?");
    EXPECT_EQ(shown[1].buttons, EMessageButtons::YesNo);
    EXPECT_EQ(shown[2].text, "back to the first");
}

TEST(TarvexAppTest, AFailedFirstOpenLeavesNoModel)
{
    CTemporarySettingsRoot root;
    struct SCase
    {
        const char* device;
        const char* stack;
        const char* interfaceName;
        const char* port;
        DWORD code;
    };
    const SCase cases[] = {
        {"NO SUCH DEVICE", "ZELTO SERIAL V2", "RS232", "/dev/ttyS0", 0x10000005},
        {nullptr, "ZELTO SERIAL V2", "RS232", "/dev/ttyS0", 0x10000005},
        {"KORA4", "NO SUCH STACK", "RS232", "/dev/ttyS0", 0x10000006},
        {"KORA4", "ZELTO SERIAL V2", "NO SUCH INTERFACE", "/dev/ttyS0", 0x10000007},
        {"KORA4", "ZELTO SERIAL V2", "RS232", "/dev/no-such-port", 0x10000008},
        {"KORA4", nullptr, nullptr, nullptr, 0x10000006},
    };
    for (const SCase& c : cases)
    {
        std::string device = c.device != nullptr ? c.device : "";
        std::string stack = c.stack != nullptr ? c.stack : "";
        std::string interfaceName = c.interfaceName != nullptr ? c.interfaceName : "";
        std::string port = c.port != nullptr ? c.port : "";
        DWORD code = 0;
        EXPECT_EQ(KMX2_OpenDevice(c.device != nullptr ? device.data() : nullptr,
                                  c.stack != nullptr ? stack.data() : nullptr,
                                  c.interfaceName != nullptr ? interfaceName.data() : nullptr,
                                  c.port != nullptr ? port.data() : nullptr, &code),
                  nullptr)
            << device << "/" << stack << "/" << interfaceName << "/" << port;
        EXPECT_EQ(code, c.code) << std::hex << device << "/" << stack << "/" << interfaceName << "/" << port;
        EXPECT_FALSE(HasModel());
    }
}

class TarvexAppOnADeviceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_device.Start("\\Device\\Kora4Simulator")); }
    void TearDown() override { KMX2_CloseAllDevices(nullptr); }

    HANDLE Open(DWORD* code)
    {
        return KMX2_OpenDevice(m_names.device.data(), m_names.stack.data(), m_names.interfaceName.data(),
                               m_device.Port().data(), code);
    }

    CTemporarySettingsRoot m_root;
    CSimulatedKora4 m_device;
    SKora4Names m_names;
};

TEST_F(TarvexAppOnADeviceTest, TheModelLivesFromTheFirstOpenToTheLastClose)
{
    DWORD code = kUntouched;
    HANDLE first = Open(&code);
    ASSERT_EQ(first, reinterpret_cast<HANDLE>(0x40001)) << std::hex << code;
    EXPECT_EQ(code, kUntouched);
    const auto model = GetTarvexApp().GetExistingCommunicationModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetManager()->GetInstanceKey(), model->GetInstanceKey());
    HANDLE second = Open(&code);
    ASSERT_EQ(second, reinterpret_cast<HANDLE>(0x40002)) << std::hex << code;

    // One of two closed: the model stays, and the closed handle is not valid any more.
    EXPECT_TRUE(KMX2_CloseDevice(first, &code));
    EXPECT_EQ(GetTarvexApp().GetExistingCommunicationModel(), model);
    EXPECT_EQ(ReadDeviceType(first, code), 0u);
    EXPECT_EQ(code, ErrorCode::kHandleNotValid);
    EXPECT_EQ(ReadDeviceType(second, code), 0x00020192u);
    EXPECT_EQ(code, 0u);

    // The second close deletes it.
    EXPECT_TRUE(KMX2_CloseDevice(second, &code));
    EXPECT_FALSE(HasModel());
    EXPECT_EQ(ReadDeviceType(second, code), 0u);
    EXPECT_EQ(code, ErrorCode::kHandleNotValid);
    EXPECT_FALSE(KMX2_CloseDevice(second, &code));
    EXPECT_EQ(code, ErrorCode::kHandleNotValid);

    // The next open makes a new model with new registries: its first handle is 0x40001 again.
    HANDLE again = Open(&code);
    EXPECT_EQ(again, reinterpret_cast<HANDLE>(0x40001));
    EXPECT_TRUE(HasModel());
    EXPECT_EQ(ReadDeviceType(again, code), 0x00020192u);
    EXPECT_TRUE(KMX2_CloseAllDevices(&code));
    EXPECT_FALSE(HasModel());
}

TEST_F(TarvexAppOnADeviceTest, AFailedOpenBesideAnOpenDeviceKeepsTheModel)
{
    DWORD code = 0;
    HANDLE handle = Open(&code);
    ASSERT_NE(handle, nullptr) << std::hex << code;
    std::string bad = "NO SUCH DEVICE";
    EXPECT_EQ(KMX2_OpenDevice(bad.data(), m_names.stack.data(), m_names.interfaceName.data(), m_device.Port().data(),
                              &code),
              nullptr);
    EXPECT_EQ(code, 0x10000005u);
    EXPECT_TRUE(HasModel());
    EXPECT_EQ(ReadDeviceType(handle, code), 0x00020192u);
}

TEST_F(TarvexAppOnADeviceTest, CloseAllDeletesTheModel)
{
    DWORD code = 0;
    ASSERT_NE(Open(&code), nullptr) << std::hex << code;
    ASSERT_NE(Open(&code), nullptr) << std::hex << code;
    code = kUntouched;
    EXPECT_TRUE(KMX2_CloseAllDevices(&code));
    EXPECT_EQ(code, kUntouched);
    EXPECT_FALSE(HasModel());
}

TEST_F(TarvexAppOnADeviceTest, UnloadingDeletesTheModelWithDevicesStillOpen)
{
    DWORD code = 0;
    ASSERT_NE(Open(&code), nullptr) << std::hex << code;
    EXPECT_EQ(GetTarvexApp().ExitInstance(), 0);
    EXPECT_FALSE(HasModel());
    // The port was given up with the model: a new model opens it again as its first handle.
    HANDLE handle = Open(&code);
    EXPECT_EQ(handle, reinterpret_cast<HANDLE>(0x40001)) << std::hex << code;
    EXPECT_EQ(ReadDeviceType(handle, code), 0x00020192u);
}

TEST_F(TarvexAppOnADeviceTest, AProcessThatEndsWithADeviceOpenEndsCleanly)
{
    // The child ends the process with the device open; the unload hook deletes the model while
    // the layers' process-wide objects still exist (a sanitizer report would change the exit
    // code).
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            DWORD code = 0;
            HANDLE handle = Open(&code);
            DWORD type = ReadDeviceType(handle, code);
            std::exit(handle != nullptr && type == 0x00020192u ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(TarvexAppConcurrency, CallsWithoutTheLockKeepTheirModelWhileACloseDeletesIt)
{
    CTemporarySettingsRoot root;
    CSimulatedKora4 device;
    ASSERT_TRUE(device.Start("\\Device\\Kora4Simulator"));
    SKora4Names names;

    // One thread opens the device, reads it and closes it again, so that each close deletes the
    // model; the others call the exports that do not take the open/close lock on its handle all
    // the while. Each of their calls either works on a model that stays whole until it returns,
    // or finds no model or no such handle.
    std::atomic<bool> done{false};
    std::atomic<int> answered{0};
    std::atomic<int> refused{0};
    std::atomic<int> wrong{0};
    std::mutex codesMutex;
    std::vector<DWORD> wrongCodes;
    std::vector<std::thread> callers;
    for (int thread = 0; thread < 4; ++thread)
    {
        callers.emplace_back([&, thread] {
            const HANDLE handle = reinterpret_cast<HANDLE>(0x40001);
            while (!done)
            {
                DWORD code = 0;
                bool ok = false;
                // A query whose handle was closed while it waited for it finds the entry empty.
                bool emptyEntry = false;
                if (thread % 2 == 0)
                {
                    ok = ReadDeviceType(handle, code) == 0x00020192u;
                }
                else
                {
                    DWORD baudrate = 0;
                    DWORD timeout = 0;
                    ok = KMX2_GetProtocolStackSettings(handle, &baudrate, &timeout, &code) && baudrate != 0;
                    emptyEntry = code == ErrorCode::kInternal;
                    DWORD nodeCode = 0;
                    // Fails without a code when the model holds no such handle.
                    if (!KMX2_SetNodeId(handle, 1, &nodeCode) && nodeCode != 0 &&
                        nodeCode != ErrorCode::kHandleNotValid)
                    {
                        ++wrong;
                    }
                }
                if (ok)
                {
                    ++answered;
                }
                else if (code == ErrorCode::kHandleNotValid || emptyEntry)
                {
                    ++refused;
                }
                else
                {
                    ++wrong;
                    std::lock_guard<std::mutex> lock(codesMutex);
                    wrongCodes.push_back(code);
                }
            }
        });
    }
    int opened = 0;
    for (int cycle = 0; cycle < 5; ++cycle)
    {
        DWORD code = 0;
        HANDLE handle = KMX2_OpenDevice(names.device.data(), names.stack.data(), names.interfaceName.data(),
                                        device.Port().data(), &code);
        opened += handle == reinterpret_cast<HANDLE>(0x40001) ? 1 : 0;
        for (int read = 0; read < 20; ++read)
        {
            ReadDeviceType(handle, code);
        }
        KMX2_CloseDevice(handle, &code);
    }
    done = true;
    for (std::thread& caller : callers)
    {
        caller.join();
    }
    EXPECT_EQ(opened, 5);
    EXPECT_EQ(wrong.load(), 0);
    for (DWORD code : wrongCodes)
    {
        ADD_FAILURE() << std::hex << code;
    }
    EXPECT_GT(answered.load(), 0);
    EXPECT_GT(refused.load(), 0);
    EXPECT_FALSE(HasModel());
}
}
