// A test fixture for the Kora4 device on "EtherCAT-CoE": the simulator's Kora4 EtherCAT slave on
// the loopback adapter (with a 1000-byte domain object 0x2201, a vendor id of its own and the extra
// model lines and options a test gives), its capture, a device command set manager with the device opened on "lo" / "ETH0", and
// the capture's datagrams as tshark decodes them.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/gateway/Gateway.h"
#include "core/settings/TemporarySettingsRoot.h"
#include "device/DeviceCommandSetManager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/support/LoopbackUdpLock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CKora4EtherCatSimulator : public ::testing::Test
{
public:
    // The slave's vendor id (object 0x1018 sub 1, and so the SII's identity): not the one of the
    // models, so that a value taken from anywhere but the slave does not pass.
    static constexpr uint32_t kVendorId = 0x0000A3B5;
    // Its first bytes, as an object read gives them.
    static std::vector<uint8_t> VendorIdBytes(size_t count = 4)
    {
        const std::vector<uint8_t> bytes = {kVendorId & 0xFF, (kVendorId >> 8) & 0xFF, (kVendorId >> 16) & 0xFF,
                                            kVendorId >> 24};
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
    }

protected:
    static constexpr const char* kStack = "EtherCAT-CoE";
    static constexpr const char* kInterface = "lo";
    static constexpr const char* kPort = "ETH0";
    static constexpr uint16_t kDomainIndex = 0x2201;
    // The model's product code and revision, and the mailboxes that Init ESM gives by default:
    // write at 0x1000 and read at 0x1080, 128 bytes each.
    static constexpr uint32_t kProductCode = 0x04020001;
    static constexpr uint32_t kRevision = 0x01700000;
    static constexpr uint64_t kMailboxOut = 0x0001002600801000;
    static constexpr uint64_t kMailboxIn = 0x0001002200801080;

    void SetUp() override;
    void TearDown() override;
    virtual std::string ExtraModelLines() const { return std::string(); }
    // The model the slave plays, with the lines given appended.
    virtual std::string ModelText(const std::string& lines) const { return GetKora4ModelText(lines); }
    // Further simulator options, such as faults.
    virtual std::vector<std::string> ExtraArguments() const { return {}; }
    // The port's answer time-out: longer than the library's 100 ms, which is short for a sanitizer
    // build on a loaded machine where the simulator may not run for that long; a test about
    // time-outs keeps the library's own.
    virtual uint32_t AnswerTimeout() const { return 1000; }

    // Opens the device ("KORA4" or "QUEL") through a device command set manager.
    void OpenDevice(const char* deviceName = "KORA4");
    void SetGatewaySetting(const char* name, uint16_t value);
    // A DCS command on the device's handle; true when it ran and succeeded.
    bool RunDcs(CCommandRoot& command, uint32_t timeout = 1000);
    // Init ESM with the identity and mailboxes given, and the bootstrap mailboxes when given; the
    // code (0 when it succeeded).
    uint32_t InitEsm(uint32_t vendorId = kVendorId, uint32_t productCode = kProductCode, uint32_t revision = kRevision,
                     uint64_t mailboxOut = kMailboxOut, uint64_t mailboxIn = kMailboxIn,
                     std::optional<uint64_t> bootStrap = std::nullopt);
    // Change ESM State to that state; the code (0 when it succeeded).
    uint32_t ChangeState(uint16_t state);
    // The state Get ESM State answers.
    uint16_t EsmState();
    // A KMX command on the gateway with the DCS manager and handle.
    int RunKmx(CGateway& gateway, CCommandRoot& command);

    // Stops the simulator and answers the fields of every datagram in its capture, one row a
    // datagram; false when tshark cannot run (the caller skips).
    bool DecodeCapture(const std::vector<std::string>& fields, std::vector<std::vector<std::string>>& rows);

    // Closes the device and starts the simulator afresh (a new capture) with these further options
    // in place of ExtraArguments().
    void RestartSimulator(const std::vector<std::string>& extraArguments);
    // The frames that the simulator has received so far (the records of its capture).
    size_t CountCapturedFrames() const;

    CDeviceCommandSetManager* GetManager() const { return m_manager.get(); }
    uint32_t GetHandle() const { return m_handle; }

private:
    static std::string VendorIdLine();
    void StartSimulator(const std::vector<std::string>& extraArguments);

    CLoopbackUdpLock m_lock;
    CTemporarySettingsRoot m_settings;
    CSimulatorProcess m_simulator;
    std::string m_capture;
    std::unique_ptr<CDeviceCommandSetManager> m_manager;
    uint32_t m_handle = 0;
};

// Parameters of a command by index.
template <class T>
void SetInput(CCommandRoot& command, int index, T value)
{
    ASSERT_TRUE(command.SetParameterData(index, &value, sizeof(value))) << "input " << index;
}

template <class T>
T ReturnOf(const CCommandRoot& command, int index)
{
    T value{};
    command.GetReturnParameterData(index, &value, sizeof(value));
    return value;
}

std::vector<uint8_t> ReturnBytesOf(const CCommandRoot& command, int index);
uint32_t ErrorCodeOf(const CCommandRoot& command);
// The bytes 0, 1, ... of a test object: a pattern that shows shifts and cuts.
std::vector<uint8_t> TestPattern(uint32_t size, uint32_t seed);
