/*
 * Turns a driver text into a working USB gateway. InitGateway splits the text, takes a clone of
 * the given gateway or asks CreateGateway for a new one, installs it and then declares its timing
 * settings. UpdatePortNames later works on that installed gateway.
 */
#include "drivers/ports/Port_USB.h"

#include "drivers/gateways/GatewayUSBToCdcDrv.h"
#include "drivers/gateways/GatewayUSBToFtd2xxDrv.h"
#include "drivers/gateways/GatewayUSBToHidDrv.h"
#include "drivers/gateways/GatewayUSBToMcpDrv.h"

namespace
{
// CreateGateway picks by position in this array, so a reordering here must be matched there.
constexpr const char* kUsbDriverNames[] = {"FTD2xx", "HID", "MCP", "CDC"};
constexpr const char* kGatewaySettings[] = {"WriteInhibitTimeInMicroSeconds",
                                            "WaitForOverlappedResultDelayInMilliSeconds"};
} // namespace

void GetUsbDriverNames(std::vector<CStdStr>& names)
{
    names.assign(std::begin(kUsbDriverNames), std::end(kUsbDriverNames));
}

CPort_USB::CPort_USB()
    : CCommandPairPort("Port_USB", "USB", CCommand_I_USB::kReadData, CCommand_I_USB::kWriteData, false)
{
}

std::unique_ptr<CPortBase> CPort_USB::Clone()
{
    return CloneAs<CPort_USB>();
}

std::unique_ptr<CGatewayIToDrv> CPort_USB::CreateGateway(const CStdStr& driverName) const
{
    if (driverName.CompareNoCase(kUsbDriverNames[0]) == 0)
    {
        return std::make_unique<CGatewayUSBToFtd2xxDrv>();
    }
    if (driverName.CompareNoCase(kUsbDriverNames[1]) == 0)
    {
        return std::make_unique<CGatewayUSBToHidDrv>();
    }
    if (driverName.CompareNoCase(kUsbDriverNames[2]) == 0)
    {
        return std::make_unique<CGatewayUSBToMcpDrv>();
    }
    if (driverName.CompareNoCase(kUsbDriverNames[3]) == 0)
    {
        return std::make_unique<CGatewayUSBToCdcDrv>();
    }
    return nullptr;
}

bool CPort_USB::InitGateway(const CStdStr& driverText, CGatewayIToDrv* interfaceGateway)
{
    if (driverText.empty())
    {
        return false;
    }
    CStdStr text = driverText;
    // Trimming first keeps a leading blank from ending the name early: " HID abc" gives "HID" and
    // "abc".
    text.Trim();
    const size_t blank = text.find(' ');
    const CStdStr driverName(blank == CStdStr::npos ? text : text.substr(0, blank));
    const CStdStr deviceIds(blank == CStdStr::npos ? CStdStr() : CStdStr(text.substr(blank + 1)));
    // The old gateway goes before the new one is made, so a failure below does not bring it back.
    m_gateway.reset();
    if (!InstallGateway(interfaceGateway != nullptr ? CloneGatewayIToDrv(interfaceGateway) : CreateGateway(driverName),
                        driverName, deviceIds))
    {
        return false;
    }
    if (CParameterSet* settings = m_gateway->GetParameterSet())
    {
        const uint32_t zero = 0;
        for (const char* setting : kGatewaySettings)
        {
            // A setting that cannot be added ends the loop, yet the port still counts as
            // initialised.
            if (!settings->AddEntry(CStdStr(setting), &zero, sizeof(zero)))
            {
                break;
            }
        }
    }
    return true;
}

bool CPort_USB::UpdatePortNames(CErrorInfo*)
{
    // The cast gives null both for no gateway and for one that is not a USB gateway.
    auto* gateway = dynamic_cast<CGatewayUSBToDrv*>(m_gateway.get());
    return gateway != nullptr && gateway->RenewPortNames();
}
