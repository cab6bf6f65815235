// Helpers of the virtual device tests: a KMX gateway that serves the ids a filter names and
// records what a command carried when it arrived, a kind of its own whose table makes that gateway
// (and one with a second class) so that the shared kind operations can be tried without a family
// gateway, a journal that does nothing, and a sink that writes down every event it receives.
#pragma once

#include "core/command/CommandJournal.h"
#include "kmx/CommandGroupStandard_KMX.h"
#include "kmx/IVirtualDeviceManagerEvents.h"
#include "kmx/VirtualDeviceKinds.h"
#include "kmx/gateways/GatewayKMXtoDCS.h"
#include "tests/support/NullJournal.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vdtest
{
class CTestGateway : public CGatewayKMXtoDCS
{
public:
    CTestGateway()
    {
        ++s_alive;
        // Settings a constructor brings along; CreateGateway empties them.
        const uint32_t value = 7;
        GetParameterSet()->AddEntry("Left over", &value, sizeof(value));
    }
    ~CTestGateway() override { --s_alive; }

    std::unique_ptr<CGateway> Clone() const override
    {
        auto clone = std::make_unique<CTestGateway>();
        clone->CopyFrom(*this);
        return clone;
    }

    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t /*transactionHandle*/) override
    {
        if (command == nullptr || !IsAccepted(command, lowerLayer))
        {
            return 0;
        }
        m_seenGateway = command->GetGateway();
        m_seenJournal = command->GetJournal();
        m_seenLowerLayer = lowerLayer;
        m_seenHandle = lowerLayerHandle;
        if (!s_serves(command->GetCommandId()))
        {
            return 0;
        }
        command->SetResult(1, nullptr);
        return 1;
    }

    CGateway* m_seenGateway = nullptr;
    CCommandJournal* m_seenJournal = nullptr;
    CLayerManagerBase* m_seenLowerLayer = nullptr;
    uint32_t m_seenHandle = 0;

    // Gateways alive at the moment, and the ids every test gateway serves.
    static inline int s_alive = 0;
    static inline std::function<bool(uint32_t)> s_serves = [](uint32_t) { return true; };

protected:
    void CopyFrom(const CTestGateway& source)
    {
        m_upperLayer = source.m_upperLayer;
        m_lowerLayer = source.m_lowerLayer;
        GetParameterSet()->Assign(*source.GetParameterSet());
    }
};

// The same behaviour under a class of its own.
class COtherTestGateway : public CTestGateway
{
public:
    std::unique_ptr<CGateway> Clone() const override
    {
        auto clone = std::make_unique<COtherTestGateway>();
        clone->CopyFrom(*this);
        return clone;
    }
};

template <class TGateway>
std::unique_ptr<CGatewayKMXtoDCS> MakeGateway()
{
    return std::make_unique<TGateway>();
}

inline std::unique_ptr<CCommandGroupBase_KMX> MakeAxisGroup()
{
    return std::make_unique<CCommandGroupStandard_KMX_Axis>();
}

inline CXXMLFile::CElement* WriteAxisGroup(CCommandGroupBase_KMX& group, CXXMLFile* file,
                                           CXXMLFile::CElement* parent)
{
    return static_cast<CCommandGroupStandard_KMX_Axis&>(group).WriteCommandGroupInfo(file, parent);
}

inline constexpr SVirtualDeviceGatewayRow kTestDevices[] = {
    {"KORA4", MakeGateway<CTestGateway>},
    {"QUEL", MakeGateway<COtherTestGateway>},
    {"KORA3", nullptr},
};

// A kind with the AxisId setting and one without.
inline constexpr SVirtualDeviceKind kTestAxisKind{"TEST AXIS", kTestDevices, true, MakeAxisGroup, WriteAxisGroup};
inline constexpr SVirtualDeviceKind kTestPlainKind{"TEST PLAIN", kTestDevices, false, MakeAxisGroup, WriteAxisGroup};

class CTestVirtualDevice final : public CVirtualDeviceKindOf<CTestVirtualDevice>
{
public:
    explicit CTestVirtualDevice(const SVirtualDeviceKind& kind = kTestAxisKind) : CVirtualDeviceKindOf(kind) {}
};

// Every event as one line: the operation and its names joined by "|".
class CRecordingSink : public CIVirtualDeviceManagerEvents
{
public:
    void OnManagerEvent() override { Record("Manager", {}); }
    void OnVirtualDeviceEvent(CStdStr virtualDevice) override { Record("VirtualDevice", {virtualDevice}); }
    void OnDeviceEvent(CStdStr virtualDevice, CStdStr device) override { Record("Device", {virtualDevice, device}); }
    void OnProtocolStackEvent(CStdStr virtualDevice, CStdStr device, CStdStr stack) override
    {
        Record("ProtocolStack", {virtualDevice, device, stack});
    }
    void OnInterfaceEvent(CStdStr virtualDevice, CStdStr device, CStdStr stack, CStdStr interfaceName) override
    {
        Record("Interface", {virtualDevice, device, stack, interfaceName});
    }
    void OnPortEvent(CStdStr virtualDevice, CStdStr device, CStdStr stack, CStdStr interfaceName,
                     CStdStr port) override
    {
        Record("Port", {virtualDevice, device, stack, interfaceName, port});
    }

    std::vector<std::string> m_events;
    // Run after an event was written down.
    std::function<void()> m_onEvent;

private:
    void Record(const std::string& operation, const std::vector<CStdStr>& names)
    {
        std::string line = operation;
        for (const CStdStr& name : names)
        {
            line += "|" + name;
        }
        m_events.push_back(line);
        if (m_onEvent)
        {
            m_onEvent();
        }
    }
};

// Points the settings store at a fresh directory for the test's lifetime.
class CRegistryRoot
{
public:
    CRegistryRoot()
    {
        char pattern[] = "/tmp/kmx-devices-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_path = made != nullptr ? made : "";
        setenv("ZELTO_REGISTRY_ROOT", m_path.c_str(), 1);
    }
    ~CRegistryRoot()
    {
        unsetenv("ZELTO_REGISTRY_ROOT");
        std::error_code ignored;
        if (!m_path.empty())
        {
            std::filesystem::remove_all(m_path, ignored);
        }
    }

private:
    std::string m_path;
};
} // namespace vdtest
