// CDeviceFamily: what the device classes of the fourteen families share. A family is described
// by one SDeviceFamilyDefinition (its name, error producer, command group, protocol stacks, the
// gateway it makes for each stack, the settings it declares on that gateway and its default
// transfer rates); the family class gives the object its class and its Clone.
#pragma once

#include "core/gateway/Gateway.h"
#include "device/CommandGroupStandard_DCS.h"
#include "device/DeviceBase.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

// The gateway a family makes for a stack; no maker while the family's gateway for that stack is
// not part of the library.
struct SDeviceGatewayDefinition
{
    const char* stackName;
    std::unique_ptr<CGateway> (*makeGateway)();
};

// A setting declared on every gateway the family makes: name, size and little-endian default.
struct SDeviceGatewaySetting
{
    const char* name;
    uint32_t size;
    uint32_t defaultValue;
};

// A default-settings rule: on the stack name or on the interface name (exact comparison), the
// transfer rate it sets with the time-out of 500 ms; a rate of 0 matches and sets nothing.
struct SDeviceDefaultSettingsRule
{
    enum EKind
    {
        Stack,
        Interface,
    };
    EKind kind;
    const char* name;
    uint32_t transferRate;
};

struct SDeviceFamilyDefinition
{
    const char* deviceName;
    const char* producerName;
    std::unique_ptr<CCommandGroupStandard_DCS> (*makeCommandGroup)();
    // In the order GetSupportedProtocolStackNames answers them, and in the order
    // InitProtocolStacks adds them.
    std::span<const char* const> supportedStacks;
    std::span<const char* const> initOrder;
    // Whether InitProtocolStacks ends at the first stack that cannot be added.
    bool stopAtFirstFailure;
    std::span<const SDeviceGatewayDefinition> gateways;
    std::span<const SDeviceGatewaySetting> gatewaySettings;
    std::span<const SDeviceDefaultSettingsRule> defaultSettings;
};

class CDeviceFamily : public CDeviceBase
{
public:
    // The command group goes before the base part.
    ~CDeviceFamily() override;

    bool GetSupportedProtocolStackNames(std::vector<CStdStr>* names, CErrorInfo* errorInfo) override;
    bool InitProtocolStacks(CErrorInfo* errorInfo) override;
    // Deletes the gateway the device has, makes the family's one for the stack (named without
    // regard to case) with its declared settings and hands it to the command group. False, and
    // the device left without a gateway, when the family has no gateway for the stack.
    bool InitGateway(const CStdStr& stackName) override;
    bool SetDefaultProtocolStackSettings(CProtocolStackManager* manager, const CStdStr& stackName,
                                         const CStdStr& interfaceName) override;
    void SetJournal(CCommandJournal* journal) override;
    void ResetJournal() override;
    // "CommandInfo" with the command group's "CommandGroup" element below it.
    bool GetCommandInfo(CStdStr* text) override;
    bool InitErrorHandling() override;
    bool IsProtocolStackSupported(const CStdStr& stackName) override;

    // The command group, made on first use and given the gateway and journal the device holds
    // then (the group serves the command description only, so most devices never make theirs).
    CCommandGroupStandard_DCS* GetCommandGroup() const;
    const SDeviceFamilyDefinition& GetDefinition() const { return m_definition; }

protected:
    // The family's producer and device name.
    explicit CDeviceFamily(const SDeviceFamilyDefinition& definition);
    // The base copy (gateway cloned, no managers), the family's producer, the journal and the
    // source's name; the copy makes a command group of its own when it needs one.
    CDeviceFamily(const CDeviceFamily& source);

    // The clone of a family class: a copy of this device as an object of that class.
    template <class TFamily>
    std::unique_ptr<CDeviceBase> CloneAs() const
    {
        return std::make_unique<TFamily>(static_cast<const TFamily&>(*this));
    }

private:
    void StampProducer();

    const SDeviceFamilyDefinition& m_definition;
    mutable std::once_flag m_commandGroupMade;
    mutable std::unique_ptr<CCommandGroupStandard_DCS> m_commandGroup;
};
