// What the KMX manager and communication model tests run on: a small family gateway that records
// the commands it is given (and can hold one, or keep its lock for a command chain), a "DRIVE 3"
// kind whose "KORA4" row makes that gateway, a KMX manager that makes this kind and gives it a
// real device command set manager over the device layer's fake protocol stack manager, and a
// stand-in for the library entry's model class that makes such a manager with the five default
// combinations.
#pragma once

#include "tests/support/FakeProtocolStackManager.h"

#include "core/platform/DvxCriticalSectionEx.h"
#include "device/DeviceCommandSetManager.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "kmx/VirtualDeviceCommunicationModel.h"
#include "kmx/VirtualDeviceKinds.h"
#include "kmx/gateways/GatewayKMXtoDCS.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

constexpr const char* kTestStack = "ZELTO SERIAL V2";

// Command ids the test gateway gives a meaning: one that waits at the gateway until the test lets
// it go, and one that keeps the gateway lock for its owner (the next one of that owner releases it).
constexpr uint32_t kHeldCommandId = 0x40001;
constexpr uint32_t kKeepLockCommandId = 0x40002;

// Shared by a gateway and all its clones.
struct STestGatewayLog
{
    struct SCall
    {
        uint32_t commandId;
        uint32_t dcsHandle;
        CLayerManagerBase* lowerLayer;
        const void* gateway;
    };

    std::vector<SCall> Calls();
    // Blocks commands kHeldCommandId until Release; WaitForHeld waits (bounded) until one is there.
    bool WaitForHeld(int count);
    void Release();

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<SCall> calls;
    int held = 0;
    // Commands whose ProcessCommand has returned.
    int finished = 0;
    bool released = false;
};

class CTestFamilyGateway : public CGatewayKMXtoDCS
{
public:
    explicit CTestFamilyGateway(std::shared_ptr<STestGatewayLog> log);

    std::unique_ptr<CGateway> Clone() const override;
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    int WriteIfDifferent(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                         uint32_t value) override;

    std::shared_ptr<STestGatewayLog> m_log;
    std::vector<uint32_t> m_writtenTimeouts;
};

// The gateway log of the gateways that the test kind makes; set by the fixture that uses them.
std::shared_ptr<STestGatewayLog>& TestGatewayLog();

// "DRIVE 3" with its own device rows, of which "KORA4" makes a CTestFamilyGateway.
class CTestDrive3 final : public CVirtualDeviceKindOf<CTestDrive3>
{
public:
    CTestDrive3();
    CTestDrive3(const CTestDrive3& source) = default;
};

// A KMX manager whose "DRIVE 3" is the test kind, given a DCS manager in which "KORA4" runs on the
// fake protocol stack manager (kept in m_fakes, one per virtual device made).
class CTestKmxManager : public CVirtualCommandSet_Manager
{
public:
    explicit CTestKmxManager(int32_t instanceKey) : CVirtualCommandSet_Manager(instanceKey) {}

    // "DRIVE 3" on "KORA4" over the fake stack and the given port of "RS232".
    bool AddTestCombination(const char* port, CErrorInfo* errorInfo = nullptr);
    uint32_t OpenTestDevice(const char* port, CErrorInfo* errorInfo = nullptr);

    // No device command set layer offers sub-devices yet: the test opens "KORA4" on a port named
    // after the device instead and records the call; a device named in m_failingSubDevices fails.
    uint32_t OpenSubDevice(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                           uint32_t gatewayHandle, CErrorInfo* errorInfo) override;

    mutable std::vector<CFakeProtocolStackManager*> m_fakes;
    std::vector<std::vector<CStdStr>> m_subDeviceOpens;
    std::vector<CStdStr> m_failingSubDevices;

protected:
    bool MakeVirtualDevice(const CStdStr& virtualDeviceName,
                           std::unique_ptr<CVirtualDeviceBase>& virtualDevice) const override;
};

// Stands in for the library entry's model class: its set-up makes the manager with the low 32
// bits of the model's address as instance key and registers the five default combinations.
class CTestCommunicationModel : public CVirtualDeviceCommunicationModel
{
public:
    // testManager: a CTestKmxManager in place of the plain KMX manager.
    bool CreateManagerAndDefaults(bool testManager);
    int32_t GetInstanceKey() const;
    CTestKmxManager* GetTestManager() const;

    // The memory of a deleted model is kept until ReleaseRetiredModels, so that the next model
    // lies elsewhere and has a key of its own. (A process may well put a new model where the
    // last one was and so give it the same key; everything under that key went with the old
    // model, so the new one still starts afresh.)
    static void* operator new(size_t size);
    static void operator delete(void* memory);
    static void ReleaseRetiredModels();

    // The part of the search dialog the tests play.
    bool m_searchFinds = false;
    uint8_t m_searchNodeId = 0;
    CStdStr m_searchDeviceName;

protected:
    bool RunSearchSubCommunicationDlg(uint32_t gatewayHandle, const CStdStr& text, int option, uint8_t* nodeId,
                                      CStdStr* deviceName) override;
};

// The code of a command's result error info, 0 without one.
uint32_t ResultCode(const CCommandRoot& command);
