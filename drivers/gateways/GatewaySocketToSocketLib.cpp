/*
 * Sends and receives EtherCAT frames as datagrams through one network adapter, chosen by the
 * interface object name rather than by a port name. ProcessCommand routes a command to WriteFrame
 * or ReadFrame, which build or check a 2-byte header in front of the payload. Both work in the one
 * buffer m_datagram, so they hold the gateway lock from reading the parameters until the answer is
 * stored. The adapter must be opened through OpenPort before frames can pass.
 */
#include "drivers/gateways/GatewaySocketToSocketLib.h"

#include "core/error/ErrorCodes.h"
#include "drivers/ports/NetworkAdapterInfoHandling.h"
#include "interface/Command_I_Socket.h"

#include <algorithm>

namespace
{
constexpr const char* kClassName = "CGatewaySocketToSocketLib";
constexpr const char* kProducerName = "GatewaySocketToSocketLib";
// The low 11 bits of the header hold the payload length. The largest accepted length, 1470, is
// below the mask's 2047, so masking never cuts a length that WriteFrame lets through.
constexpr uint16_t kLengthMask = 0x7FF;
constexpr int kTypeShift = 12;
}

// The buffer gets its full size of 1472 bytes once, here; the handlers rely on that size and never
// resize it. The baud rate is 0, as a socket has none.
CGatewaySocketToSocketLib::CGatewaySocketToSocketLib()
    : CGatewayIToDrvOf(kProducerName, 0, kDefaultTimeout), m_datagram(kMaxDatagram)
{
}

std::unique_ptr<CGateway> CGatewaySocketToSocketLib::Clone() const
{
    auto clone = std::make_unique<CGatewaySocketToSocketLib>();
    clone->Assign(*this);
    return clone;
}

int CGatewaySocketToSocketLib::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t,
                                              uintptr_t)
{
    return RunCommandFrame(command, lowerLayer, kClassName, [this](CCommandRoot& current) {
        switch (current.GetCommandId())
        {
        case CCommand_I_Socket::kWriteFrame:
            return WriteFrame(current);
        case CCommand_I_Socket::kReadFrame:
            return ReadFrame(current);
        default:
            // An unknown command id fails without a code being set here.
            return false;
        }
    });
}

bool CGatewaySocketToSocketLib::ReadPortNames()
{
    CNetworkAdapterInfo adapter;
    if (m_deviceInfoHandling == nullptr || !m_deviceInfoHandling->FindAdapter(m_interfaceObjectName, &adapter))
    {
        return false;
    }
    AddPortName(adapter.m_portName);
    return true;
}

bool CGatewaySocketToSocketLib::OpenPort(const CStdStr&, CErrorInfo*)
{
    return m_handle.OpenAdapter(m_interfaceObjectName);
}

bool CGatewaySocketToSocketLib::ClosePort(CErrorInfo*)
{
    return m_handle.CloseAdapter();
}

bool CGatewaySocketToSocketLib::ResetPort(CErrorInfo*)
{
    return false;
}

bool CGatewaySocketToSocketLib::IsPortName(const CStdStr& name)
{
    // Compares against the names gathered so far, so nothing matches until a port name has been
    // added.
    return std::any_of(m_portNames.begin(), m_portNames.end(),
                       [&name](const CStdStr& portName) { return portName.CompareNoCase(name.c_str()) == 0; });
}

bool CGatewaySocketToSocketLib::SetPortSettings(uint32_t, uint32_t timeout, bool, CErrorInfo*)
{
    m_currentTimeout = timeout;
    return true;
}

bool CGatewaySocketToSocketLib::GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo*)
{
    return GetCurrentPortSettings(baudrate, timeout);
}

bool CGatewaySocketToSocketLib::UpdateDeviceInfos(std::vector<CStdStr>* names)
{
    // The adapters are listed afresh before the names are fetched; if that fails, the caller's
    // list is not filled from old data.
    if (m_deviceInfoHandling == nullptr || names == nullptr || !m_deviceInfoHandling->UpdateAdapterInfos())
    {
        return false;
    }
    return m_deviceInfoHandling->GetAdapterNames(names);
}

bool CGatewaySocketToSocketLib::WriteFrame(CCommandRoot& command)
{
    // From here on each path has to reach the single Unlock at the end, so errors are recorded in
    // errorInfo instead of returning early.
    if (!Lock(&command))
    {
        return false;
    }
    uint32_t length = 0;
    command.GetParameterData(0, &length, sizeof(length));
    CErrorInfo errorInfo;
    uint32_t lengthWritten = 0;
    bool result = false;
    if (length == 0)
    {
        SetError(kNoLength, &errorInfo);
    }
    else if (length > kMaxFrameData)
    {
        SetError(kFrameTooLong, &errorInfo);
    }
    else
    {
        // Only the header and the length bytes behind it go out, all of them written here: the
        // payload comes zero-filled where the "data" parameter holds fewer.
        const uint16_t header = static_cast<uint16_t>((length & kLengthMask) | (kFrameType << kTypeShift));
        // The header goes out low byte first. A length of 100 gives 0x64 | 0x1000 = 0x1064, sent
        // as 0x64, 0x10.
        m_datagram[0] = static_cast<uint8_t>(header & 0xFF);
        m_datagram[1] = static_cast<uint8_t>(header >> 8);
        // The payload is written straight behind the header; the length check above is what keeps
        // it inside the buffer.
        command.GetParameterData(1, m_datagram.data() + kHeaderSize, length);
        uint32_t sent = 0;
        result = m_handle.SendFrame(m_datagram.data(), length + kHeaderSize, &sent);
        TraceWriteData(result, m_datagram.data(), length + kHeaderSize, &sent);
        if (result)
        {
            // The count sent includes the header, which the caller does not know of: 102 sent is
            // reported as 100. The test keeps a count below 2 from wrapping around in the unsigned
            // subtraction.
            lengthWritten = sent >= kHeaderSize ? sent - kHeaderSize : 0;
        }
        else
        {
            SetError(ErrorCode::kEtherCatWritingFrame, &errorInfo);
        }
    }
    // The result and the length are stored on failure as well; the length is then 0.
    command.SetResult(result, &errorInfo);
    command.SetReturnParameterData(0, &lengthWritten, sizeof(lengthWritten));
    Unlock(&command);
    return result;
}

bool CGatewaySocketToSocketLib::ReadFrame(CCommandRoot& command)
{
    if (!Lock(&command))
    {
        return false;
    }
    uint32_t wanted = 0;
    command.GetParameterData(0, &wanted, sizeof(wanted));
    CErrorInfo errorInfo;
    uint32_t lengthRead = 0;
    uint32_t delivered = 0;
    bool result = false;
    uint32_t received = 0;
    if (wanted == 0)
    {
        SetError(kNoLength, &errorInfo);
    }
    // A read with a time-out waits that long for a frame, without one it only looks.
    else if (!m_handle.ReceiveFrame(m_datagram.data(), kMaxDatagram, &received,
                                    command.GetTimeout() == CCommandRoot::kNoTimeout ? 0 : command.GetTimeout()))
    {
        SetError(ErrorCode::kEtherCatReadingFrame, &errorInfo);
    }
    else if (received >= kHeaderSize)
    {
        TraceReadData(true, m_datagram.data(), kMaxDatagram, &received);
        const uint32_t payload = received - kHeaderSize;
        const uint16_t header = static_cast<uint16_t>(m_datagram[0] | (m_datagram[1] << 8));
        // Set before the header check, so a datagram with an unfit header fails but still reports
        // its payload length, with no data delivered.
        lengthRead = payload;
        // Both the length and the type must fit. A datagram of 102 bytes starting 0x64, 0x10 has
        // payload 100 and header 0x1064, which gives length 100 and type 1 and passes. Bit 11 is
        // not looked at.
        if ((header & kLengthMask) == payload && (header >> kTypeShift) == kFrameType)
        {
            // A caller that wants 40 of 100 bytes gets the first 40. The rest is lost, because the
            // next command overwrites the buffer.
            delivered = std::min(wanted, payload);
            lengthRead = delivered;
            result = true;
        }
    }
    command.SetResult(result, &errorInfo);
    command.SetReturnParameterData(0, &lengthRead, sizeof(lengthRead));
    // Must happen before the unlock, since the data still lies in the shared buffer.
    command.SetReturnParameterData(1, m_datagram.data() + kHeaderSize, delivered);
    Unlock(&command);
    return result;
}
