// CFirmwareDownload: the firmware download export's object on the caller's stack. It reads the
// handle's node id and the device's versions, picks the standard or the recovery method (a device
// that reports only its hardware version and marks its program as missing in 0x2EC1 sub 3), then
// runs one download through a firmware download manager, under the download dialog or polled from
// the calling thread. The manager comes from a maker, so that tests can script it.
#pragma once

#include "core/command/LayerParameterStack.h"
#include "core/text/StdStr.h"

#include <cstdint>
#include <functional>
#include <memory>

class CFirmwareDownloadManager;
class CVirtualDeviceCommunicationModelBase;

class CFirmwareDownload
{
public:
    static constexpr int kStandardDownload = 1;
    static constexpr int kRecoveryDownload = 2;
    // How often the caller's thread looks at a download that runs without its dialog.
    static constexpr uint32_t kPollMilliseconds = 10;

    using ManagerMaker = std::function<std::unique_ptr<CFirmwareDownloadManager>()>;

    CFirmwareDownload(CVirtualDeviceCommunicationModelBase* model, ManagerMaker makeManager);
    CFirmwareDownload(const CFirmwareDownload&) = delete;
    CFirmwareDownload& operator=(const CFirmwareDownload&) = delete;
    virtual ~CFirmwareDownload();

    // Keeps the handle and puts its layer-3 "NodeId" (0 when it cannot be read) into the
    // download's layer settings. A failed read answers 0; one refused as a bad parameter writes
    // 0x10000017, any other leaves the error code as it was.
    int ReadNodeId(uint32_t handle, uint32_t* errorCode);
    // The device's four versions by the KMX "GetVersion"; the command's error code on failure.
    static int ReadDeviceVersion(CVirtualDeviceCommunicationModelBase* model, uint32_t handle,
                                 uint16_t& hardwareVersion, uint16_t& softwareVersion, uint16_t& applicationNumber,
                                 uint16_t& applicationVersion, uint32_t* errorCode);
    // The recovery method for a device with a hardware version only whose 0x2EC1 sub 3 reads a
    // non-zero low word; the standard method in every other case.
    void ChooseMethod(uint32_t* errorCode);
    // One download with the chosen method; 1 when it succeeded (the error code then 0).
    int Run(const CStdStr& firmwareFile, int showDialog, int showHistory, int showMessages, uint32_t* errorCode);
    // Checks and starts the download, then polls its state every 10 ms until it ends.
    static int DownloadWithoutDialog(CFirmwareDownloadManager& manager, const CStdStr& firmwareFile,
                                     int showMessages, uint32_t* errorCode);

    uint8_t GetNodeId() const { return m_nodeId; }
    int GetMethodId() const { return m_methodId; }
    const CLayerParameterStack& GetLayerParameterStack() const { return m_layerParameters; }

private:
    uint8_t m_nodeId = 0;
    CVirtualDeviceCommunicationModelBase* m_model = nullptr;
    CLayerParameterStack m_layerParameters;
    int m_methodId = kStandardDownload;
    uint32_t m_handle = 0;
    ManagerMaker m_makeManager;
};
