/*
 * Moves the fields of a USB device record between records, trace text and registry form. Init and
 * CopyFrom set the identity, while CopyPortName and CopyOpenState take over the parts that
 * CopyFrom leaves alone. Assign and IsSameRecord go through all the fields, so a new field must be
 * added to both. The registry form is written and read under the same value names, with the ids as
 * hexadecimal text that FormatId makes and ParseId takes apart.
 */
#include "drivers/handles/UsbDeviceInfo.h"

#include "core/settings/DvxUserSettings.h"

namespace
{
// Pads to four upper-case digits, so 0xAB becomes "0x00AB".
CStdStr FormatId(uint16_t id)
{
    CStdStr text;
    text.Format("0x%.4X", static_cast<unsigned int>(id));
    return text;
}

// An id as the registry holds it: the text after its first two characters ("0x").
uint16_t ParseId(const CStdStr& text)
{
    // The length is tested first because substr(2) throws on a shorter text. The two skipped
    // characters are not checked: "0x00AB" leaves "00AB", which reads as 171.
    return text.size() < 2 ? 0 : ReadHexId(text.substr(2));
}
}

uint16_t ReadHexId(const CStdStr& text)
{
    uint16_t value = 0;
    for (const char c : text)
    {
        int digit = -1;
        if (c >= '0' && c <= '9')
        {
            digit = c - '0';
        }
        else if (c >= 'a' && c <= 'f')
        {
            digit = c - 'a' + 10;
        }
        else if (c >= 'A' && c <= 'F')
        {
            digit = c - 'A' + 10;
        }
        if (digit < 0)
        {
            break;
        }
        // Each digit moves the earlier ones up by four bits, and the cast keeps the low sixteen.
        // "1aG" goes from 1 to 26 and stops at G; "12345" ends as 0x2345.
        value = static_cast<uint16_t>((value << 4) | digit);
    }
    return value;
}

CUsbDeviceInfo::CUsbDeviceInfo()
{
    CUsbDeviceInfo::AddClassToTypeChain();
}

std::unique_ptr<CDeviceInfo> CUsbDeviceInfo::Clone() const
{
    // This makes a plain CUsbDeviceInfo, so a derived record must override Clone to keep its own
    // class and fields.
    auto clone = std::make_unique<CUsbDeviceInfo>();
    clone->Assign(*this);
    return clone;
}

void CUsbDeviceInfo::AddClassToTypeChain()
{
    PrependToTypeChain("CUsbDeviceInfo");
}

bool CUsbDeviceInfo::Init(CStdStr portChain, CStdStr devicePath, uint16_t vendorId, uint16_t productId,
                          CStdStr serialNumber)
{
    m_portChain = std::move(portChain);
    m_devicePath = std::move(devicePath);
    m_vendorId = vendorId;
    m_productId = productId;
    m_serialNumber = std::move(serialNumber);
    return true;
}

bool CUsbDeviceInfo::CopyFrom(const CDeviceInfo* other)
{
    const auto* source = dynamic_cast<const CUsbDeviceInfo*>(other);
    // Both tests come before the first assignment, so a refused record leaves this one unchanged.
    // The cast also gives null for a null argument.
    if (!IsKindOf(other, "CUsbDeviceInfo") || source == nullptr)
    {
        return false;
    }
    m_portChain = source->m_portChain;
    m_deviceKey = source->m_deviceKey;
    m_devicePath = source->m_devicePath;
    m_vendorId = source->m_vendorId;
    m_productId = source->m_productId;
    m_serialNumber = source->m_serialNumber;
    return true;
}

bool CUsbDeviceInfo::UpdateSerialNumber(const CDeviceInfo* other)
{
    const auto* source = dynamic_cast<const CUsbDeviceInfo*>(other);
    if (!IsKindOf(other, "CUsbDeviceInfo") || source == nullptr)
    {
        return false;
    }
    // An empty serial number does not wipe out one already known; the answer is still true, since
    // it tells only that the class fits.
    if (!source->m_serialNumber.empty())
    {
        m_serialNumber = source->m_serialNumber;
    }
    return true;
}

bool CUsbDeviceInfo::GetTraceText(CStdStr& text, int mode) const
{
    switch (mode)
    {
    case 0:
        text.Format("%s PortChain *%s* SerNb %s; ", m_portName.c_str(), m_portChain.c_str(), m_serialNumber.c_str());
        return true;
    case 1:
        // The plugged-in value is reduced to 0 or 1 for the trace, while the registry form keeps
        // the full number.
        text.Format("%s PortChain *%s* SerNb %s PluggedIn %i OpenedByProcess %i OpenedByInstance %i OpenedBy %s; ",
                    m_portName.c_str(), m_portChain.c_str(), m_serialNumber.c_str(), m_pluggedIn != 0 ? 1 : 0,
                    m_openedByProcess, m_openedByInstance, m_openedBy.c_str());
        return true;
    default:
        return false;
    }
}

bool CUsbDeviceInfo::WriteToRegistry(CDvxUserSettings* key) const
{
    // The && chain fixes the order of writing, and values written before a failure stay in the
    // key. The second key is not among them.
    return key != nullptr && key->WriteString("", m_portName) && key->WriteString("PortChain", m_portChain) &&
           key->WriteString("DevicePath", m_devicePath) && key->WriteString("VendorId", GetVendorIdText()) &&
           key->WriteString("ProductId", GetProductIdText()) && key->WriteString("SerialNumber", m_serialNumber) &&
           key->WriteDword("PluggedIn", static_cast<uint32_t>(m_pluggedIn)) &&
           key->WriteDword("OpenedByProcess", static_cast<uint32_t>(m_openedByProcess)) &&
           key->WriteDword("OpenedByInstance", static_cast<uint32_t>(m_openedByInstance)) &&
           key->WriteString("OpenedBy", m_openedBy);
}

bool CUsbDeviceInfo::ReadFromRegistry(CDvxUserSettings* key)
{
    if (key == nullptr)
    {
        return false;
    }
    // The second key is not read, so the record keeps the one it had.
    m_portName = key->ReadString("");
    m_portChain = key->ReadString("PortChain");
    m_devicePath = key->ReadString("DevicePath");
    m_vendorId = ParseId(key->ReadString("VendorId"));
    m_productId = ParseId(key->ReadString("ProductId"));
    m_serialNumber = key->ReadString("SerialNumber");
    m_openedBy = key->ReadString("OpenedBy");
    // The casts undo those made in writing: -1 is stored as 0xFFFFFFFF and comes back as -1.
    m_pluggedIn = static_cast<int32_t>(key->ReadDword("PluggedIn"));
    m_openedByProcess = static_cast<int32_t>(key->ReadDword("OpenedByProcess"));
    m_openedByInstance = static_cast<int32_t>(key->ReadDword("OpenedByInstance"));
    return true;
}

bool CUsbDeviceInfo::IsSameRecord(const CUsbDeviceInfo& other) const
{
    // Comparing the type chains keeps a derived record from equalling a base record with the same
    // values. The open state counts as well, so a device that was merely opened since then no
    // longer compares as the same.
    return GetTypeChain() == other.GetTypeChain() && m_portChain == other.m_portChain &&
           m_deviceKey == other.m_deviceKey && m_devicePath == other.m_devicePath && m_vendorId == other.m_vendorId &&
           m_productId == other.m_productId && m_serialNumber == other.m_serialNumber &&
           m_portName == other.m_portName && m_pluggedIn == other.m_pluggedIn &&
           m_openedByProcess == other.m_openedByProcess && m_openedByInstance == other.m_openedByInstance &&
           m_openedBy == other.m_openedBy;
}

void CUsbDeviceInfo::Assign(const CUsbDeviceInfo& other)
{
    if (&other == this)
    {
        return;
    }
    m_portChain = other.m_portChain;
    m_deviceKey = other.m_deviceKey;
    m_devicePath = other.m_devicePath;
    m_vendorId = other.m_vendorId;
    m_productId = other.m_productId;
    m_serialNumber = other.m_serialNumber;
    m_portName = other.m_portName;
    m_pluggedIn = other.m_pluggedIn;
    m_openedByProcess = other.m_openedByProcess;
    m_openedByInstance = other.m_openedByInstance;
    m_openedBy = other.m_openedBy;
}

bool CUsbDeviceInfo::Matches(const CUsbDeviceInfo& other, int mode) const
{
    switch (mode)
    {
    case 0:
        // Two empty port chains are equal too, so records without one match each other in this
        // mode; mode 2 parts them when their second keys differ.
        return m_portChain == other.m_portChain;
    case 1:
        return m_deviceKey == other.m_deviceKey;
    case 2:
        return m_portChain == other.m_portChain && m_deviceKey == other.m_deviceKey;
    default:
        return false;
    }
}

bool CUsbDeviceInfo::SetPortName(CStdStr portName)
{
    m_portName = std::move(portName);
    return true;
}

bool CUsbDeviceInfo::SetOpenedBy(CStdStr openedBy)
{
    m_openedBy = std::move(openedBy);
    return true;
}

bool CUsbDeviceInfo::CopyPortName(const CUsbDeviceInfo* other)
{
    if (other == nullptr)
    {
        return false;
    }
    m_portName = other->m_portName;
    return true;
}

bool CUsbDeviceInfo::CopyOpenState(const CUsbDeviceInfo* other)
{
    if (other == nullptr)
    {
        return false;
    }
    // The opener's process, instance and name are taken together with the plugged-in value, so
    // that they describe one moment of the other record. Identity and port name stay.
    m_openedByProcess = other->m_openedByProcess;
    m_openedByInstance = other->m_openedByInstance;
    m_pluggedIn = other->m_pluggedIn;
    m_openedBy = other->m_openedBy;
    return true;
}

CStdStr CUsbDeviceInfo::GetVendorIdText() const
{
    return FormatId(m_vendorId);
}

CStdStr CUsbDeviceInfo::GetProductIdText() const
{
    return FormatId(m_productId);
}
