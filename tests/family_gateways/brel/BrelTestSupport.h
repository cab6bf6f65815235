// What the Brel gateway tests share: the scripted DCS layer (which answers the Brel commands as
// it answers the Torv ones) behind a Brel or Prax2 gateway, commands run the way a virtual device
// runs them, a manual clock, and a statusword that follows the controlword like a CiA 402 drive.
#pragma once

#include "core/command/LayerParameterStack.h"
#include "core/platform/DvxClock.h"
#include "family_gateways/brel/GatewayDrive2ToPrax2.h"
#include "tests/family_gateways/torv/TorvTestSupport.h"

#include <cstdint>
#include <memory>

namespace BrelTest
{
constexpr uint32_t kReadObject = 0x90010;
constexpr uint32_t kInitiateSegmentedRead = 0x90011;
constexpr uint32_t kSegmentedRead = 0x90012;
constexpr uint32_t kWriteObject = 0x90013;
constexpr uint32_t kInitiateSegmentedWrite = 0x90014;
constexpr uint32_t kSegmentedWrite = 0x90015;
constexpr uint32_t kAbortTransfer = 0x90016;
constexpr uint32_t kSendNmtService = 0x90020;
constexpr uint32_t kSendLssFrame = 0x90040;
constexpr uint32_t kReadLssFrame = 0x90041;

using FamilyTest::SetNodeId;

// The statusword a CiA 402 drive shows after a controlword: shutdown, switch on, enable
// operation, disable voltage, quick stop and fault reset (from fault).
inline bool FollowControlword(uint16_t controlword, uint16_t& statusword)
{
    switch (controlword)
    {
    case 0x0006:
        statusword = 0x0221;
        return true;
    case 0x0007:
        statusword = 0x0223;
        return true;
    case 0x000F:
        statusword = 0x0227;
        return true;
    case 0x0000:
        statusword = 0x0240;
        return true;
    case 0x0002:
        statusword = 0x0207;
        return true;
    case 0x0080:
        statusword = 0x0240;
        return true;
    default:
        return false;
    }
}
}

// The scripted DCS layer, a Prax2 Drive 2 gateway (a Brel gateway in all but its class) and a
// manual clock that moves 1 ms per device command.
class CBrelScriptedTest : public CScriptedGatewayClockTest<CScriptedTorvDcs, CGatewayDrive2ToPrax2>
{
protected:
    // The objects of the CiA 402 stopping parameters, the error register and program control.
    void AddDriveObjects(uint16_t statusword)
    {
        m_dcs.SetValue<uint16_t>(0x6040, 0, 0);
        m_dcs.SetValue<uint16_t>(0x6041, 0, statusword);
        m_dcs.SetValue<uint16_t>(0x605A, 0, 2);
        m_dcs.SetValue<uint16_t>(0x605B, 0, 0);
        m_dcs.SetValue<uint16_t>(0x605C, 0, 1);
        m_dcs.SetValue<uint32_t>(0x6085, 0, 10000);
        m_dcs.SetValue<uint32_t>(0x30D3, 1, 30000);
        m_dcs.SetValue<uint16_t>(0x30E0, 3, 0xFFFF);
        m_dcs.SetValue<uint8_t>(0x1001, 0, 0);
        m_dcs.SetValue<uint8_t>(0x1F51, 1, 0);
        m_dcs.m_controlwordEffect = BrelTest::FollowControlword;
    }
};
