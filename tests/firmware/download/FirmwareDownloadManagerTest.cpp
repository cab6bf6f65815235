// The manager's wiring, and its deletion while a method body still works with the communication:
// the worker is stopped and joined before anything it uses is freed.
#include "firmware/download/DeviceFirmwareDownloadCommunication.h"
#include "firmware/download/DeviceFirmwareDownloadManager.h"
#include "firmware/download/DeviceFirmwareDownloadMethodFactory.h"
#include "firmware/download/FirmwareDownloader.h"
#include "firmware/download/TarvexSerialNumberHandler.h"
#include "tests/firmware/download/DownloadDoubles.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Lends the test the communication it was given.
class CProbeSerialNumberHandler : public CTarvexSerialNumberHandler
{
public:
    CFirmwareDownloadCommunication* Communication() const { return GetCommunication(); }
};

// A device factory with scripted methods 1 and 2 in place of its own.
std::unique_ptr<CDeviceFirmwareDownloadMethodFactory> MakeScriptedFactory()
{
    auto factory = std::make_unique<CDeviceFirmwareDownloadMethodFactory>();
    factory->ClearMethods();
    factory->AddMethod(std::make_unique<CScriptedMethod>(1));
    factory->AddMethod(std::make_unique<CScriptedMethod>(2));
    return factory;
}

TEST(DownloadManagerTest, PartsAreWiredAndTheSerialNumberHandlerGetsTheCommunication)
{
    CDeviceFirmwareDownloadManager manager;
    ASSERT_NE(dynamic_cast<CDeviceFirmwareDownloadCommunication*>(manager.GetCommunication()), nullptr);
    ASSERT_NE(manager.GetDownloader(), nullptr);
    EXPECT_EQ(manager.GetMethodFactory(), nullptr);
    manager.SetMethodFactory(MakeScriptedFactory());
    CFirmwareDownloadMethodFactory* factory = manager.GetMethodFactory();
    EXPECT_EQ(factory->GetDownloader(), manager.GetDownloader());
    EXPECT_EQ(factory->FindMethod(2)->GetCommunication(), manager.GetCommunication());

    auto handler = std::make_unique<CProbeSerialNumberHandler>();
    CProbeSerialNumberHandler* probe = handler.get();
    manager.SetSerialNumberHandler(std::move(handler));
    EXPECT_EQ(probe->Communication(), manager.GetCommunication());
    manager.SetCommunication(std::make_unique<CScriptedCommunication>("CANopen", "USB"));
    EXPECT_EQ(probe->Communication(), manager.GetCommunication());
    EXPECT_EQ(factory->FindMethod(1)->GetCommunication(), manager.GetCommunication());

    // The downloader got the device error handler: a failed check gives its code.
    ASSERT_TRUE(factory->SelectMethod(1));
    manager.GetDownloader()->SetAutoDetect(0);
    static_cast<CScriptedMethod*>(factory->FindMethod(1))->Script().fileOk = 0;
    uint32_t code = 0;
    EXPECT_EQ(manager.GetDownloader()->CheckAndStartDownload("a.pkg", 0, &code), 0);
    EXPECT_EQ(code, 0x1000002Bu);
}

TEST(DownloadManagerConcurrency, DeletingTheManagerWhileABodyRunsStopsAndJoinsItFirst)
{
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        SBodyProbe probe;
        auto manager = std::make_unique<CDeviceFirmwareDownloadManager>();
        manager->SetMethodFactory(MakeScriptedFactory());
        // Owned by the manager, used by the body.
        auto communication = std::make_unique<CScriptedCommunication>();
        communication->m_probe = &probe;
        manager->SetCommunication(std::move(communication));
        CFirmwareDownloadMethodFactory* factory = manager->GetMethodFactory();
        ASSERT_TRUE(factory->SelectMethod(round % 2 + 1));
        auto* method = static_cast<CScriptedMethod*>(factory->GetCurrentMethod());
        method->SetProbe(&probe);
        manager->GetDownloader()->SetAutoDetect(0);
        CRecordingCallback callback;
        manager->GetDownloader()->SetCallback(&callback);
        uint32_t code = 0;
        ASSERT_EQ(manager->GetDownloader()->CheckAndStartDownload("a.pkg", 0, &code), 1);
        ASSERT_TRUE(WaitUntil([&] { return method->m_communicationCalls > round % 3; }));

        // The body sees only the stop request; everything it uses must outlive it.
        manager.reset();
        EXPECT_TRUE(probe.bodyEnded);
        EXPECT_TRUE(probe.communicationDestroyed);
        EXPECT_EQ(probe.violations, 0);
    }
}

TEST(DownloadManagerConcurrency, StatePolledFromAnotherThreadWhileTheBodyEnds)
{
    CDeviceFirmwareDownloadManager manager;
    manager.SetMethodFactory(MakeScriptedFactory());
    manager.SetCommunication(std::make_unique<CScriptedCommunication>());
    CFirmwareDownloadMethodFactory* factory = manager.GetMethodFactory();
    ASSERT_TRUE(factory->SelectMethod(1));
    manager.GetDownloader()->SetAutoDetect(0);
    auto* method = static_cast<CScriptedMethod*>(factory->GetCurrentMethod());
    uint32_t code = 0;
    ASSERT_EQ(manager.GetDownloader()->CheckAndStartDownload("a.pkg", 0, &code), 1);
    std::atomic<int> seen{1};
    std::thread poller([&] {
        // As the entry polls: until the state is no longer 1 (bounded).
        WaitUntil([&] {
            int state = 0;
            factory->GetDownloadState(state);
            seen = state;
            return state != 1;
        });
    });
    method->Release();
    poller.join();
    EXPECT_EQ(seen.load(), 3);
}
} // namespace
