/*
 * Extends the common USB record with the FTDI location id and flags, and carries them through
 * cloning, copying, comparing, tracing and storing. Each operation runs the base class's part and
 * then adds its own fields. SetLocationId ties the id to the record's device key, so copies,
 * updates and registry reads go through it.
 */
#include "drivers/usb/Ftd2xxDeviceInfo.h"

#include "core/settings/DvxUserSettings.h"

CFtd2xxDeviceInfo::CFtd2xxDeviceInfo()
{
    // Base constructors have already run, so this name ends up in front of theirs.
    CFtd2xxDeviceInfo::AddClassToTypeChain();
}

std::unique_ptr<CDeviceInfo> CFtd2xxDeviceInfo::Clone() const
{
    auto clone = std::make_unique<CFtd2xxDeviceInfo>();
    clone->Assign(*this);
    // Set directly, past SetLocationId, so no key is built here; a field added to this class needs
    // a line here, in CopyFrom and in IsSameRecord.
    clone->m_locationId = m_locationId;
    clone->m_flags = m_flags;
    return clone;
}

void CFtd2xxDeviceInfo::AddClassToTypeChain()
{
    PrependToTypeChain("CFtd2xxDeviceInfo");
}

bool CFtd2xxDeviceInfo::CopyFrom(const CDeviceInfo* other)
{
    const bool copied = CUsbDeviceInfo::CopyFrom(other);
    const auto* source = dynamic_cast<const CFtd2xxDeviceInfo*>(other);
    if (!copied || !IsKindOf(other, "CFtd2xxDeviceInfo") || source == nullptr)
    {
        // From a record of another kind this is the base result, so true can mean that just the
        // common fields were taken.
        return copied;
    }
    SetLocationId(source->m_locationId);
    m_flags = source->m_flags;
    return true;
}

bool CFtd2xxDeviceInfo::IsSameRecord(const CUsbDeviceInfo& other) const
{
    const auto* bridge = dynamic_cast<const CFtd2xxDeviceInfo*>(&other);
    return bridge != nullptr && CUsbDeviceInfo::IsSameRecord(other) && m_locationId == bridge->m_locationId &&
           m_flags == bridge->m_flags;
}

bool CFtd2xxDeviceInfo::UpdateSerialNumber(const CDeviceInfo* other)
{
    const auto* source = dynamic_cast<const CFtd2xxDeviceInfo*>(other);
    if (!IsKindOf(other, "CFtd2xxDeviceInfo") || source == nullptr)
    {
        return false;
    }
    // The base result is not passed on; true tells that the other was an FTDI record.
    CUsbDeviceInfo::UpdateSerialNumber(other);
    SetLocationId(source->m_locationId);
    return true;
}

bool CFtd2xxDeviceInfo::GetTraceText(CStdStr& text, int mode) const
{
    switch (mode)
    {
    case 0:
        text.Format("%s PortChain *%s* LocId %.8X SerNb %s Flags %.8X; ", GetPortName().c_str(),
                    GetPortChain().c_str(), m_locationId, GetSerialNumber().c_str(), m_flags);
        return true;
    case 1:
        // This form leaves out the flags and shows the plug and open state instead.
        text.Format("%s PortChain *%s* LocId %.8X SerNb %s PluggedIn %i OpenedByProcess %i OpenedByInstance %i "
                    "OpenedBy %s; ",
                    GetPortName().c_str(), GetPortChain().c_str(), m_locationId, GetSerialNumber().c_str(),
                    GetPluggedIn() != 0 ? 1 : 0, GetOpenedByProcess(), GetOpenedByInstance(), GetOpenedBy().c_str());
        return true;
    default:
        return false;
    }
}

bool CFtd2xxDeviceInfo::WriteToRegistry(CDvxUserSettings* key) const
{
    // The common fields go first; if they fail, the location id is not written.
    return key != nullptr && CUsbDeviceInfo::WriteToRegistry(key) && key->WriteDword("LocationId", m_locationId);
}

bool CFtd2xxDeviceInfo::ReadFromRegistry(CDvxUserSettings* key)
{
    if (key == nullptr || !CUsbDeviceInfo::ReadFromRegistry(key))
    {
        return false;
    }
    // A record without the value has no location id (the store's answer for a missing DWORD
    // would make every such record share the key of location 0xFFFFFFFF).
    SetLocationId(key->HasValue("LocationId", CSettingsKey::kTypeDword) ? key->ReadDword("LocationId") : 0);
    return true;
}

bool CFtd2xxDeviceInfo::SetLocationId(uint32_t locationId)
{
    if (locationId != 0)
    {
        CStdStr deviceKey;
        // Location 0x00000211 gives "Ftd2xx-LocId-529", and 0xFFFFFFFF gives "Ftd2xx-LocId--1".
        deviceKey.Format("Ftd2xx-LocId-%i", static_cast<int32_t>(locationId));
        SetDeviceKey(deviceKey);
    }
    m_locationId = locationId;
    return true;
}
