// CSearchSubCommunicationDlg: the view-model of the sub-device search. Behind a gateway device
// (the device of an open KMX handle) it looks for a CANopen node: for each CAN bit rate, the
// gateway's own first, its worker sets the gateway to that rate (writing, storing and resetting
// only when it changes) and asks every node id but the gateway's own for object 0x1000; the first
// node that answers is the one found, and the gateway keeps that rate. When none answers, the
// gateway gets back the rate it had. A gateway whose rate cannot be read is not touched at all.
#pragma once

#include "api/GatewayNodeAccess.h"
#include "api/SearchViewModel.h"

#include <cstdint>
#include <memory>
#include <vector>

class CSearchSubCommunicationThread;
class CVirtualCommandSet_Manager;

class CSearchSubCommunicationDlg : public CSearchViewModel
{
public:
    // The worker's messages: after each bit-rate change (running count, code), before each node
    // probe (running count, node id) and once at the end (found or not, node id).
    static constexpr uint32_t kBitRateMessage = 1025;
    static constexpr uint32_t kNodeProbeMessage = 1028;
    static constexpr uint32_t kFinishedMessage = 1027;
    static constexpr const char* kResultTitle = "Device Setting";
    // The row of the node id tried.
    static constexpr int kNodeIdRow = 4;

    CSearchSubCommunicationDlg();
    ~CSearchSubCommunicationDlg() override;

    void Setup(CVirtualCommandSet_Manager* manager, uint32_t gatewayHandle, const CStdStr& statusText,
               int displayMode);

    // After the modal loop: whether a node answered, the node found (or last probed) and the
    // device name read from it for the report (empty when none was read).
    int GetFound() const { return m_found; }
    uint8_t GetNodeId() const { return m_nodeId; }
    const CStdStr& GetFoundDeviceName() const { return m_foundDeviceName; }
    // The device name of the node of GetNodeId, read from it.
    bool ReadDeviceName(CStdStr* name);

    // The CAN bit-rate code's text; empty for a code without one.
    static CStdStr BitRateText(int code);

    const std::vector<uint32_t>& GetBitRateList() const { return m_bitRates; }
    const std::vector<uint8_t>& GetNodeIdList() const { return m_nodeIds; }

    void OnInitDialog() override;
    void OnMessage(const SDvxMessage& message) override;
    void OnDestroy() override;

    CStdStr BuildResultText();

protected:
    // Exit: asks the worker to stop and waits for it; its last message ends the dialog.
    void OnOK() override;

private:
    // The gateway's code (and its frame time-out) and the codes to try, the gateway's first.
    void BuildBitRateList();
    void ShowGatewaySetting(int code);

    CGatewayNodeAccess m_access;
    std::unique_ptr<CSearchSubCommunicationThread> m_worker;
    CStdStr m_gatewayDeviceName;
    CStdStr m_foundDeviceName;
    int m_found = 0;
    // The gateway's own node id, after the search the node found or last probed.
    uint8_t m_nodeId = 0;
    uint8_t m_triedNodeId = 0;
    uint32_t m_gatewayCode = 0;
    uint32_t m_frameTimeout = 0;
    std::vector<uint8_t> m_nodeIds;
    std::vector<uint32_t> m_bitRates;
};
