/*
 * Holds the three names that mark a device family inside a package, and works out from them the
 * code files' extensions and whether a device belongs to the family.
 */
#include "firmware/package/FirmwareDeviceDefinition.h"

#include <utility>

namespace
{
CStdStr ExtensionOf(const CStdStr& name)
{
    // The count given to Mid is more than what is left after the dot, so everything to the end is
    // taken: "Kora4Code.vbnc" gives "vbnc".
    const int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Mid(dot + 1, static_cast<int>(name.size())) : CStdStr();
}
}

CFirmwareDeviceDefinition::CFirmwareDeviceDefinition(CStdStr folderName, CStdStr codeFileName,
                                                     CStdStr cipherCodeFileName)
    : m_folderName(std::move(folderName)), m_codeFileName(std::move(codeFileName)),
      m_cipherCodeFileName(std::move(cipherCodeFileName))
{
}

CFirmwareDeviceDefinition::~CFirmwareDeviceDefinition() = default;

CStdStr CFirmwareDeviceDefinition::GetFolderName() const
{
    return m_folderName;
}

CStdStr CFirmwareDeviceDefinition::GetCodeFileName() const
{
    return m_codeFileName;
}

CStdStr CFirmwareDeviceDefinition::GetCipherCodeFileName() const
{
    return m_cipherCodeFileName;
}

CStdStr CFirmwareDeviceDefinition::GetCodeFileExtension() const
{
    return ExtensionOf(m_codeFileName);
}

CStdStr CFirmwareDeviceDefinition::GetCipherCodeFileExtension() const
{
    return ExtensionOf(m_cipherCodeFileName);
}

bool CFirmwareDeviceDefinition::IsForDevice(const CStdStr& deviceName) const
{
    CStdStr folder = m_folderName;
    CStdStr prefix = deviceName + "Firmware";
    folder.ToLower();
    prefix.ToLower();
    // Just the prefix's length is compared, so the release may differ: "PRAX" gives
    // "praxfirmware", which does not match "prax2firmware1".
    return !deviceName.empty() && folder.compare(0, prefix.size(), prefix) == 0;
}
