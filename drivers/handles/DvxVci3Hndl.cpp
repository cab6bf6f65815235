/*
 * Replaces the steps of the VCI 4 handle that differ for major version 3, while enumeration,
 * device opening and frame traffic stay inherited. GetMajorVersion and CreateRecord steer that
 * inherited code. OpenPort needs an open device and builds channel and controller together;
 * InitializeController is shared by it and SetPortSettings.
 */
#include "drivers/handles/DvxVci3Hndl.h"

#include "drivers/handles/VciBitTiming.h"

CDvxVci3HndlBase::~CDvxVci3HndlBase()
{
    // Called here although the base destructor does the same: once that one runs, virtual calls no
    // longer reach this class, and the port would be closed by the VCI 4 ClosePort.
    CloseWhenLast();
}

CDvxVci3Hndl::~CDvxVci3Hndl() = default;

uint32_t CDvxVci3HndlBase::GetMajorVersion() const
{
    return 3;
}

std::unique_ptr<CVciDeviceInfo> CDvxVci3HndlBase::CreateRecord() const
{
    return std::make_unique<CVci3DeviceInfo>();
}

bool CDvxVci3HndlBase::InitializeController()
{
    uint8_t btr0 = 0;
    uint8_t btr1 = 0;
    return FindVciBitTiming(m_bitRate, false, btr0, btr1) &&
           m_entry.controlInitialize(m_open->control, Vci::kModeStandard, btr0, btr1) == Vci::kOk &&
           m_entry.controlSetAccFilter(m_open->control, 0, 0, 0) == Vci::kOk &&
           m_entry.controlStart(m_open->control, 1) == Vci::kOk;
}

bool CDvxVci3HndlBase::OpenPort(const CStdStr& portName)
{
    if (!CheckLibrary())
    {
        return false;
    }
    // A fresh object leaves handles that shared the former one with their own port.
    m_open = std::make_shared<SOpenHandles>();
    const uint32_t bus = GetBusNumber(portName);
    if (m_entry.channelOpen(m_device->device, bus, 0, &m_open->channel) != Vci::kOk)
    {
        m_open->channel = nullptr;
        return false;
    }
    bool opened = m_entry.channelInitialize(m_open->channel, kReceiveFifoSize, 1, kTransmitFifoSize, 1) == Vci::kOk &&
                  m_entry.channelActivate(m_open->channel, 1) == Vci::kOk;
    if (opened && m_entry.controlOpen(m_device->device, bus, &m_open->control) != Vci::kOk)
    {
        m_open->control = nullptr;
        opened = false;
    }
    if (opened && InitializeController())
    {
        return true;
    }
    // Undoes just what was opened; a null control means that the step of opening it was not
    // reached or failed.
    if (m_open->control != nullptr)
    {
        m_entry.controlClose(m_open->control);
        m_open->control = nullptr;
    }
    m_entry.channelClose(m_open->channel);
    m_open->channel = nullptr;
    return false;
}

bool CDvxVci3HndlBase::ClosePort()
{
    if (!CheckLibrary())
    {
        return false;
    }
    if (m_open->channel == nullptr || m_open->control == nullptr)
    {
        return false;
    }
    // Both closes run before either result is tested, so a failing channel does not keep the
    // controller open.
    const bool channelClosed = m_entry.channelClose(m_open->channel) == Vci::kOk;
    const bool controlClosed = m_entry.controlClose(m_open->control) == Vci::kOk;
    if (!channelClosed || !controlClosed)
    {
        return false;
    }
    m_open->channel = nullptr;
    m_open->control = nullptr;
    return true;
}

bool CDvxVci3HndlBase::CheckController()
{
    bool inError = false;
    if (!CheckLibrary() || !ReadControllerError(inError))
    {
        return false;
    }
    // 0 stops the controller and 1 starts it; its settings are not programmed again.
    return !inError || (m_entry.controlStart(m_open->control, 0) == Vci::kOk &&
                        m_entry.controlStart(m_open->control, 1) == Vci::kOk);
}

bool CDvxVci3HndlBase::SetPortSettings(uint32_t bitRate, uint32_t timeout)
{
    m_bitRate = bitRate;
    m_timeout = timeout;
    if (!CheckLibrary())
    {
        return false;
    }
    // The controller is reset before it is initialised with the new rate, which
    // InitializeController takes from m_bitRate.
    return m_open->control != nullptr && m_entry.controlReset(m_open->control) == Vci::kOk && InitializeController();
}
