/*
 * Checks that a firmware folder of a device package is complete, and exports the object dictionary
 * or the code file from a package to disk. The definition must be set beforehand, as it gives the
 * folder and code file names that CheckFormat and ExportFirmwareTo go by. ReadHeader adds the
 * product name from the device description to what the base class reads, and CheckFormat builds on
 * it. A cancelled folder picker ends an export as failed without a message.
 */
#include "firmware/package/DeviceFirmwareFile.h"

#include "core/log/Log.h"
#include "core/platform/DirDialog.h"
#include "core/platform/MemFile.h"
#include "core/platform/MessageService.h"
#include "core/xml/XmlHandle.h"
#include "firmware/package/FirmwareInfo.h"
#include "firmware/package/PackageLog.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
constexpr int kErrorMessage = 0;
constexpr int kInformationMessage = 3;
constexpr const char* kDeviceDescriptionName = "DeviceDescription.xdd";
constexpr const char* kExportCaption = "Export Program Data File";

// An empty name is never listed, so a definition that lacks a file name cannot match an empty
// entry.
bool ListsName(const std::vector<CStdStr>& list, const CStdStr& name)
{
    return !name.empty() &&
           std::any_of(list.begin(), list.end(), [&name](const CStdStr& entry) { return entry.CompareNoCase(name.c_str()) == 0; });
}

bool ListsReadMe(const std::vector<CStdStr>& list)
{
    return std::any_of(list.begin(), list.end(), [](CStdStr entry) { return entry.ToLower().find("readme") != CStdStr::npos; });
}

// The folder the user picks, with the texts of an export; empty when the picker was cancelled.
CStdStr PickFolder(const char* banner, const CStdStr& startFolder)
{
    CDirDialog dialog;
    dialog.m_strTitle = banner;
    dialog.m_strWindowTitle = "Select Directory";
    dialog.m_strStartFolder = startFolder;
    dialog.DoBrowse();
    return dialog.m_strSelectedPath;
}

// Creates (or empties) the file at the path; false when it cannot be.
bool CreateTarget(CFile& target, const CStdStr& path)
{
    return target.Open(path, CFile::modeCreate | CFile::modeReadWrite);
}

// Closing can fail while the last data is written out; the exception becomes false, so that an
// export does not report success for a file cut short.
bool CloseTarget(CFile& target)
{
    try
    {
        target.Close();
        return true;
    }
    catch (const CFileException&)
    {
        return false;
    }
}

void ShowExported(const CStdStr& path, const CStdStr& caption)
{
    CStdStr text;
    text.Format("%s\n\n%s", "Firmware successfully exported.", path.c_str());
    ShowMessage(kInformationMessage, text, CStdStr(), CStdStr(), CStdStr(), caption);
}
}

CDeviceFirmwareFile::CDeviceFirmwareFile() = default;

CDeviceFirmwareFile::~CDeviceFirmwareFile() = default;

void CDeviceFirmwareFile::SetDefinition(CFirmwareDeviceDefinition definition)
{
    m_definition = std::move(definition);
}

// Names only the first file found missing: code file, device description, then read-me. A folder
// with another name is turned down without message or log line, while a missing file is logged
// even when messages are off.
bool CDeviceFirmwareFile::CheckFormat(const CStdStr& folderPath, bool showMessages)
{
    CFirmwareInfo info;
    if (!ReadHeader(folderPath, &info))
    {
        if (showMessages)
        {
            ShowMessage(kErrorMessage, "Error reading firmware info!");
        }
        return false;
    }
    // Only the end of the path is compared, without regard to case: for the folder name Prax2 the
    // path Files\PRAX2 passes. A path no longer than the name is compared whole.
    const CStdStr folderName = m_definition.GetFolderName();
    const CStdStr end = folderPath.size() > folderName.size() ? folderPath.Right(static_cast<int>(folderName.size()))
                                                              : folderPath;
    if (end.CompareNoCase(folderName.c_str()) != 0)
    {
        return false;
    }
    CStdStr missing;
    // Either form of the code file is enough; when both are absent the message names the plain
    // one.
    if (!ListsName(info.m_binaryFiles, m_definition.GetCodeFileName()) &&
        !ListsName(info.m_binaryFiles, m_definition.GetCipherCodeFileName()))
    {
        missing = m_definition.GetCodeFileName();
    }
    else if (!ListsName(info.m_parameterFiles, kDeviceDescriptionName))
    {
        missing = kDeviceDescriptionName;
    }
    else if (!ListsReadMe(info.m_docFiles))
    {
        missing = "README";
    }
    else
    {
        return true;
    }
    CStdStr text;
    text.Format("File '%s' is missing.", missing.c_str());
    if (showMessages)
    {
        ShowMessage(kInformationMessage, text);
    }
    LogPackageLine(LogTypeError, "Firmware folder \"" + folderPath + "\": " + text);
    return false;
}

// info must not be null, as the product name is stored in it at the end. The base class may have
// filled it before a later check fails, so its content counts only with a true answer.
bool CDeviceFirmwareFile::ReadHeader(const CStdStr& folderPath, CFirmwareInfo* info)
{
    if (!CFirmwareFile::ReadHeader(folderPath, info))
    {
        return false;
    }
    CMemFile description(1024);
    if (!ReadStream(folderPath + "\\Parameter\\", kDeviceDescriptionName, &description))
    {
        LogPackageLine(LogTypeError, "Firmware folder \"" + folderPath + "\" has no \"Parameter\\DeviceDescription.xdd\"");
        return false;
    }
    const size_t length = static_cast<size_t>(description.GetLength());
    std::vector<char> text(length + 1, '\0');
    if (description.Read(text.data(), length) != length)
    {
        return false;
    }
    // A UTF-8 byte order mark (EF BB BF) is skipped, so that parsing starts at the XML itself. The
    // length is tested first because a shorter text cannot hold the mark.
    const size_t start = length >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
                                 static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF
                             ? 3
                             : 0;
    CXmlHandle document;
    CStdStr productName;
    // Each step works from where the one before left the cursor, so the chain must keep its order
    // and stops at the first failure.
    if (!document.ParseBuffer(text.data() + start, length - start) || !document.ResetCursor() ||
        !document.GoToChildElement("Profile", 0) || !document.GoToChildElement("ProfileBody", 0) ||
        !document.GoToChildElement("DeviceIdentity", 0) || !document.GetChildElementText("productName", 0, &productName))
    {
        LogPackageLine(LogTypeError, "The device description of firmware folder \"" + folderPath + "\" names no product");
        return false;
    }
    info->SetProductName(productName);
    return true;
}

bool CDeviceFirmwareFile::ExportObjectDictionary(const CStdStr&, const CFirmwareInfo* info, bool showMessages)
{
    if (info == nullptr)
    {
        return false;
    }
    const CStdStr& packagePath = info->GetFilePath();
    CStdStr startFolder = packagePath;
    // A dot four characters before the end is taken as the start of an extension: for pkg\a.zip
    // the picker starts in pkg\. A path without it is used as the folder itself.
    if (packagePath.size() > 3 && packagePath[packagePath.size() - 4] == '.')
    {
        const size_t separator = packagePath.find_last_of("\\/");
        startFolder = separator == CStdStr::npos ? CStdStr() : CStdStr(packagePath.substr(0, separator + 1));
    }
    CStdStr folder = PickFolder("Select directory for EDS file export.", startFolder);
    if (folder.empty())
    {
        return false;
    }
    folder.TrimRight("\\/");
    if (!Open(packagePath))
    {
        return false;
    }
    CFile target;
    bool result = CreateTarget(target, folder + "/" + MakeEdsFileName(*info));
    if (result)
    {
        result = ReadStream(info->m_folderPath + "\\Parameter\\", "ObjectDictionary.eds", &target);
        // CloseTarget stands first so that it runs even after a failed read; behind a false result
        // the && would skip it.
        result = CloseTarget(target) && result;
    }
    if (showMessages)
    {
        ShowMessage(result ? kInformationMessage : kErrorMessage,
                    result ? "EDS file successfully exported." : "Failed exporting EDS file.");
    }
    Close();
    return result;
}

// Works on the package this object already holds: GetFilePath supplies the start folder and the
// export name, and the package is neither opened nor closed here.
bool CDeviceFirmwareFile::ExportFirmware(bool showMessages)
{
    const CStdStr packageFolder = FolderOfPath(GetFilePath());
    const CStdStr exportName = MakeCodeFileExportName(GetFilePath());
    if (packageFolder.empty() || exportName.empty())
    {
        return false;
    }
    const CStdStr folder = PickFolder("Select directory for firmware file export.", packageFolder);
    if (folder.empty())
    {
        return false;
    }
    const CStdStr targetPath = folder + "/" + exportName;
    CFile target;
    if (!CreateTarget(target, targetPath))
    {
        if (showMessages)
        {
            ShowMessage(kErrorMessage, "Failed creating file.");
        }
        return false;
    }
    CStdStr firmwareFolder;
    if (!SelectFirmware(&firmwareFolder, false))
    {
        CloseTarget(target);
        return false;
    }
    const bool copied = ReadStream(firmwareFolder + "\\BinaryFiles\\", "DeviceCode.vbn", &target);
    const bool result = CloseTarget(target) && copied;
    if (showMessages)
    {
        if (result)
        {
            ShowExported(targetPath, CStdStr());
        }
        else
        {
            ShowMessage(kErrorMessage, "Firmware Export failed.");
        }
    }
    return result;
}

// Opens the package in an object of its own, so the one held by this object stays as it is. The
// code is read into memory and the package closed before the target is created, so a missing code
// file leaves no empty target behind.
bool CDeviceFirmwareFile::ExportFirmwareTo(const CStdStr& packagePath, const CStdStr& targetFolder, bool showMessages)
{
    CFirmwareFile package;
    CMemFile code(1024);
    const CStdStr exportName = MakeCodeFileExportName(packagePath);
    if (FolderOfPath(packagePath).empty() || exportName.empty())
    {
        return false;
    }
    if (!package.Open(packagePath))
    {
        if (showMessages)
        {
            ShowMessage(kErrorMessage, "Failed creating file.");
        }
        return false;
    }
    CStdStr firmwareFolder;
    if (!package.SelectFirmware(&firmwareFolder, false))
    {
        package.Close();
        return false;
    }
    if (!package.ReadStream(firmwareFolder + "\\BinaryFiles\\", m_definition.GetCipherCodeFileName(), &code))
    {
        if (showMessages)
        {
            ShowMessage(kErrorMessage, "Firmware Export failed.", CStdStr(), CStdStr(), CStdStr(), kExportCaption);
        }
        package.Close();
        return false;
    }
    package.Close();
    CFile target;
    const CStdStr targetPath = targetFolder + "/" + exportName;
    if (!CreateTarget(target, targetPath))
    {
        return false;
    }
    // Asked while the file exists, so that the message can show its full path; if the status
    // cannot be read, the path as built is shown.
    CFileStatus status;
    const CStdStr fullPath = CFile::GetStatus(targetPath, status) ? status.m_szFullName : targetPath;
    bool written = false;
    try
    {
        target.Write(code.GetData(), static_cast<size_t>(code.GetLength()));
        written = true;
    }
    catch (const CFileException&)
    {
    }
    if (!CloseTarget(target) || !written)
    {
        return false;
    }
    if (showMessages)
    {
        ShowExported(fullPath, kExportCaption);
    }
    return true;
}

// Each number is padded to four hex digits, so 0x170 appears as 0170h.
CStdStr CDeviceFirmwareFile::MakeEdsFileName(const CFirmwareInfo& info)
{
    CStdStr name;
    name.Format("Zelto_motor_Device_%.4Xh_%.4Xh_%.4Xh_%.4Xh.eds", info.GetSoftwareVersion(), info.GetHardwareVersion(),
                info.GetApplicationNumber(), info.GetApplicationVersion());
    return name;
}

// Only the last dot cuts the extension: Prax_1.2.zip becomes Prax_1.2.vbnc. A name without a dot
// gives an empty string, on which both firmware exports stop.
CStdStr CDeviceFirmwareFile::MakeCodeFileExportName(const CStdStr& packagePath)
{
    const CStdStr name = FileNameOfPath(packagePath);
    const int dot = name.ReverseFind('.');
    return dot < 0 ? CStdStr() : name.Left(dot) + ".vbnc";
}

CTarvexFirmwareFile::~CTarvexFirmwareFile() = default;
