/*
 * Turns TwinCAT frame commands into ADS requests and presents the ADS routes as port names.
 * ProcessCommand hands a command to WriteFrame or ReadFrame, and both run through RunFrameCommand,
 * which does the locking, reads the common parameters and checks the length. Each handler supplies
 * only two steps: the transfer through m_handle and the setting of the return parameters. The
 * route methods work on the device-info handling and do nothing useful until one is set.
 */
#include "drivers/gateways/GatewayTwinCATToTwinCatAdsLib.h"

#include "core/error/ErrorCodes.h"
#include "drivers/ports/TwinCatAdsHandling.h"
#include "interface/Command_I_TwinCAT.h"

#include <algorithm>

namespace
{
constexpr const char* kClassName = "CGatewayTwinCATToTwinCatAdsLib";
constexpr const char* kProducerName = "GatewayTwinCATToTwinCatAdsLib";
constexpr const char* kClosingText = "CGatewayTwinCATToTwinCatAdsLib-After";

// Builds the target in one expression, so that the constructor can hand it to m_handle in its
// initialiser list.
SAmsAddress MakeTarget()
{
    SAmsAddress target;
    target.netId = CGatewayTwinCATToTwinCatAdsLib::kTargetNetId;
    target.port = CGatewayTwinCATToTwinCatAdsLib::kTargetPort;
    return target;
}
}

CGatewayTwinCATToTwinCatAdsLib::CGatewayTwinCATToTwinCatAdsLib()
    : CGatewayIToDrvOf(kProducerName, 0, kDefaultTimeout), m_handle(kAdapterName, MakeTarget())
{
}

std::unique_ptr<CGateway> CGatewayTwinCATToTwinCatAdsLib::Clone() const
{
    auto clone = std::make_unique<CGatewayTwinCATToTwinCatAdsLib>();
    clone->Assign(*this);
    return clone;
}

int CGatewayTwinCATToTwinCatAdsLib::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t,
                                                   uintptr_t)
{
    return RunCommandFrame(
        command, lowerLayer, kClassName,
        [this](CCommandRoot& current) {
            switch (current.GetCommandId())
            {
            case CCommand_I_TwinCAT::kWriteFrame:
                return WriteFrame(current);
            case CCommand_I_TwinCAT::kReadFrame:
                return ReadFrame(current);
            default:
                // An unknown command id fails without a code being set here.
                return false;
            }
        },
        kClosingText);
}

bool CGatewayTwinCATToTwinCatAdsLib::ReadPortNames()
{
    std::vector<CStdStr> routes;
    if (m_deviceInfoHandling == nullptr || !m_deviceInfoHandling->GetPortNames(&routes))
    {
        return false;
    }
    for (const CStdStr& route : routes)
    {
        AddPortName(route);
    }
    return true;
}

bool CGatewayTwinCATToTwinCatAdsLib::AddRoute(const CStdStr&)
{
    if (m_deviceInfoHandling == nullptr)
    {
        return false;
    }
    // The outcome is judged by the last route in the list afterwards, not by what this call
    // returns.
    m_deviceInfoHandling->UpdateAdapterInfos();
    // The newest route is taken to be the last one. With a count of 0 the cast turns the index
    // into 65535, and the null check below covers a lookup that finds nothing.
    const STwinCatRoute* added =
        m_deviceInfoHandling->FindRoute(static_cast<uint16_t>(m_deviceInfoHandling->GetRouteCount() - 1));
    return added != nullptr && !added->name.empty();
}

bool CGatewayTwinCATToTwinCatAdsLib::RemoveRoute(const CStdStr& name)
{
    if (m_deviceInfoHandling != nullptr)
    {
        m_deviceInfoHandling->RemoveRoute(name);
    }
    return false;
}

bool CGatewayTwinCATToTwinCatAdsLib::OpenPort(const CStdStr& portName, CErrorInfo*)
{
    return m_handle.OpenAdsPort(portName);
}

bool CGatewayTwinCATToTwinCatAdsLib::ClosePort(CErrorInfo*)
{
    return m_handle.CloseAdsPort();
}

bool CGatewayTwinCATToTwinCatAdsLib::ResetPort(CErrorInfo*)
{
    return m_handle.ResetPort();
}

bool CGatewayTwinCATToTwinCatAdsLib::IsPortName(const CStdStr& name)
{
    // Searches the names that ReadPortNames collected, not the handling's present routes.
    return std::any_of(m_portNames.begin(), m_portNames.end(),
                       [&name](const CStdStr& portName) { return portName.CompareNoCase(name.c_str()) == 0; });
}

bool CGatewayTwinCATToTwinCatAdsLib::GetPortNames(std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    if (m_deviceInfoHandling == nullptr)
    {
        return false;
    }
    if (names == nullptr)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    // Asks the handling directly, so the answer can differ from m_portNames when routes have
    // changed since ReadPortNames ran.
    return m_deviceInfoHandling->GetPortNames(names);
}

bool CGatewayTwinCATToTwinCatAdsLib::SetPortSettings(uint32_t baudrate, uint32_t timeout, bool, CErrorInfo*)
{
    // The values are only stored for GetPortSettings; nothing is passed to the handle here.
    m_currentBaudrate = baudrate;
    m_currentTimeout = timeout;
    return true;
}

bool CGatewayTwinCATToTwinCatAdsLib::GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo*)
{
    return GetCurrentPortSettings(baudrate, timeout);
}

// The work is split into two steps because they run under different conditions: transfer is called
// only for an acceptable length, while answer runs after every outcome once the lock is held. Both
// are called before this method returns, so they may capture the caller's locals by reference.
template <class TTransfer, class TAnswer>
bool CGatewayTwinCATToTwinCatAdsLib::RunFrameCommand(CCommandRoot& command, TTransfer transfer, TAnswer answer)
{
    // If the lock is refused, neither step runs and the command gets no result from here.
    if (!Lock(&command))
    {
        return false;
    }
    uint16_t address = 0;
    uint32_t index = 0;
    uint32_t subIndex = 0;
    uint32_t length = 0;
    command.GetParameterData(0, &address, sizeof(address));
    command.GetParameterData(1, &index, sizeof(index));
    command.GetParameterData(2, &subIndex, sizeof(subIndex));
    command.GetParameterData(3, &length, sizeof(length));
    // The index fills the upper 16 bits and the subindex the lowest 8; bits 8 to 15 stay 0. Index
    // 0x6040 with subindex 1 gives 0x60400001. Higher bits of either input are dropped.
    const uint32_t indexOffset = ((index & 0xFFFF) << 16) | (subIndex & 0xFF);
    CErrorInfo errorInfo;
    bool result = false;
    // Checked before the transfer, because both handlers allocate a buffer of this length.
    if (length > kMaxFrameLength)
    {
        SetError(ErrorCode::kBadParameter, &errorInfo);
    }
    else if (length > 0)
    {
        result = transfer(address, indexOffset, length, errorInfo);
    }
    command.SetResult(result, &errorInfo);
    // Runs even if no request was made, so the return parameters are set on failure too, and still
    // under the lock.
    answer();
    Unlock(&command);
    return result;
}

bool CGatewayTwinCATToTwinCatAdsLib::WriteFrame(CCommandRoot& command)
{
    return RunFrameCommand(
        command,
        [this, &command](uint16_t address, uint32_t indexOffset, uint32_t length, CErrorInfo& errorInfo) {
            // Starts zeroed, so the request never carries leftover memory as payload.
            std::vector<uint8_t> data(length, 0);
            command.GetParameterData(4, data.data(), length);
            const bool result = m_handle.WriteFrame(address, indexOffset, data.data(), length);
            if (!result)
            {
                SetError(ErrorCode::kAdsWritingFrame, &errorInfo);
            }
            return result;
        },
        [&command] {
            // The count stays 0 after a successful request too, so a caller has to go by the
            // command's result.
            const uint32_t lengthWritten = 0;
            command.SetReturnParameterData(0, &lengthWritten, sizeof(lengthWritten));
        });
}

bool CGatewayTwinCATToTwinCatAdsLib::ReadFrame(CCommandRoot& command)
{
    // These two live outside the steps because the transfer fills them and the answer reads them.
    // If the length is refused, they stay 0 and empty, and the answer returns no bytes.
    uint32_t lengthRead = 0;
    std::vector<uint8_t> buffer;
    return RunFrameCommand(
        command,
        [this, &lengthRead, &buffer](uint16_t address, uint32_t indexOffset, uint32_t length, CErrorInfo& errorInfo) {
            buffer.assign(length, 0);
            const bool result = m_handle.ReadFrame(address, indexOffset, buffer.data(), length, &lengthRead);
            if (!result)
            {
                // Discards a count the handle may have set before failing.
                lengthRead = 0;
                SetError(ErrorCode::kAdsReadingFrame, &errorInfo);
            }
            return result;
        },
        [&command, &lengthRead, &buffer] {
            command.SetReturnParameterData(0, &lengthRead, sizeof(lengthRead));
            // The whole buffer is returned, not just the part read. If 8 bytes were asked for and
            // 4 reported, 8 come back and lengthRead says 4, so the caller must use that count.
            command.SetReturnParameterData(1, buffer.data(), static_cast<uint32_t>(buffer.size()));
        });
}
