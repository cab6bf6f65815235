/*
 * Reads firmware packages on top of the compound-file reader. The usual path is to open a package,
 * pick a folder by choice or by name, and read that folder's header text into a record through two
 * tables, one for single entries and one for numbered file lists. The chosen folder name is shared
 * state: it narrows later folder listings. Functions that look into the package answer false or
 * empty while none is open, and the failures of choosing a folder or reading its header text are
 * logged with the package path.
 */
#include "firmware/package/FirmwareFile.h"

#include "core/ini/IniFile.h"
#include "core/ini/IniStream.h"
#include "core/log/Log.h"
#include "core/platform/MemFile.h"
#include "core/platform/MessageService.h"
#include "firmware/package/FirmwareInfo.h"
#include "firmware/package/FirmwareSelectionService.h"
#include "firmware/package/PackageLog.h"

#include <string>

namespace
{
constexpr int kErrorMessage = 0;
constexpr const char* kHeaderStreamName = "Summary.txt";

enum class EHeaderValue
{
    Date,
    Text,
    Version,
};

// The header's single entries in the order they are read.
struct SHeaderEntry
{
    const char* section;
    const char* key;
    EHeaderValue kind;
    bool required;
    // The kind decides which member pointer is used: text for Text, version for Version. A Date
    // row has neither, as its value goes to m_date, so a new row must set the pointer that fits
    // its kind.
    CStdStr CFirmwareInfo::*text;
    uint16_t CFirmwareVersion::*version;
};

// The order matters when a header is faulty: reading stops at the first required row that fails,
// so rows above it are already in the record and rows below it are untouched.
const SHeaderEntry kHeaderEntries[] = {
    {"Header", "Date", EHeaderValue::Date, true, nullptr, nullptr},
    {"Header", "Visum", EHeaderValue::Text, true, &CFirmwareInfo::m_visum, nullptr},
    {"Header", "Meaning", EHeaderValue::Text, true, &CFirmwareInfo::m_meaning, nullptr},
    {"Version", "SoftwareVersion", EHeaderValue::Version, true, nullptr, &CFirmwareVersion::m_softwareVersion},
    {"Version", "HardwareVersion", EHeaderValue::Version, true, nullptr, &CFirmwareVersion::m_hardwareVersion},
    {"Version", "ApplicationNumber", EHeaderValue::Version, true, nullptr, &CFirmwareVersion::m_applicationNumber},
    {"Version", "ApplicationVersion", EHeaderValue::Version, true, nullptr, &CFirmwareVersion::m_applicationVersion},
    {"Version", "BaseVersion", EHeaderValue::Version, false, nullptr, &CFirmwareVersion::m_baseVersion},
    {"Version", "SampleNumber", EHeaderValue::Text, true, &CFirmwareInfo::m_sampleNumber, nullptr},
    {"Version", "MinGuiCompatibilityVersion", EHeaderValue::Version, false, nullptr,
     &CFirmwareVersion::m_minGuiCompatibilityVersion},
};

// The header's file lists: section, key pattern and the record's list.
const struct
{
    const char* section;
    const char* keyFormat;
    std::vector<CStdStr> CFirmwareInfo::*list;
} kHeaderLists[] = {
    {"BinaryFiles", "BinaryFile%i", &CFirmwareInfo::m_binaryFiles},
    {"ParameterFiles", "ParameterFile%i", &CFirmwareInfo::m_parameterFiles},
    {"DocFiles", "DocFile%i", &CFirmwareInfo::m_docFiles},
    {"VariousFiles", "VariousFile%i", &CFirmwareInfo::m_variousFiles},
};

// Answers whether the entry was read and leaves it to the caller to weigh that against the
// required flag.
bool ReadEntry(CIniFile& reader, const SHeaderEntry& entry, CFirmwareInfo& info)
{
    switch (entry.kind)
    {
    case EHeaderValue::Date:
        return reader.GetValueTime(entry.section, entry.key, &info.m_date);
    case EHeaderValue::Text:
        return reader.GetValueText(entry.section, entry.key, &(info.*entry.text));
    case EHeaderValue::Version: {
        // Read into a local first, so that a failed read stores a plain 0 and not a value left
        // from an earlier use of the record.
        uint16_t value = 0;
        const bool read = reader.GetValueHexUInt16(entry.section, entry.key, &value);
        // An optional version that is missing or invalid is 0.
        info.m_version.*entry.version = read ? value : 0;
        return read;
    }
    }
    return false;
}

// Whether a line of the text ends in a line feed without a carriage return before it.
bool HasBareLineFeed(const std::string& text)
{
    // In "a\r\nb\n" the line feed at 2 follows a carriage return and is passed over; the one at 4
    // follows "b", so the answer is true. A line feed at position 0 has nothing before it and
    // counts as bare.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    {
        if (at == 0 || text[at - 1] != '\r')
        {
            return true;
        }
    }
    return false;
}

size_t LastSeparator(const CStdStr& path)
{
    return path.find_last_of("\\/");
}
}

CFirmwareFile::CFirmwareFile() = default;

CFirmwareFile::~CFirmwareFile() = default;

bool CFirmwareFile::Open(const CStdStr& path)
{
    return m_file.Open(path);
}

bool CFirmwareFile::Close()
{
    return m_file.Close();
}

bool CFirmwareFile::IsOpen() const
{
    return m_file.IsOpen();
}

const CStdStr& CFirmwareFile::GetFilePath() const
{
    return m_file.GetFilePath();
}

bool CFirmwareFile::SelectFirmware(CStdStr* folderName, bool showMessages)
{
    if (!IsOpen())
    {
        if (showMessages)
        {
            ShowMessage(kErrorMessage, "Error opening firmware file.");
        }
        return false;
    }
    // While no folder was chosen this lists every top-level folder; after a choice it lists the
    // folders whose names begin with the chosen one, so a second call often finds one and does not
    // ask again.
    std::vector<CStdStr> folders;
    if (!ListFirmwareFolders(&folders))
    {
        if (showMessages)
        {
            ShowMessage(kErrorMessage, "No firmware for this controller in tis firmware file.");
        }
        CStdStr text;
        text.Format("No firmware folder in \"%s\"", GetFilePath().c_str());
        LogPackageLine(LogTypeError, text);
        return false;
    }
    // Without a place for the answer nothing is chosen, and the current folder stays as it was.
    if (folderName == nullptr)
    {
        return false;
    }
    // With a single folder this is the answer, and the package stays open throughout.
    CStdStr choice = folders.front();
    if (folders.size() > 1)
    {
        // The dialog opens the package itself.
        const CStdStr path = GetFilePath();
        Close();
        CFirmwareSelectionService* service = GetFirmwareSelectionService();
        choice.clear();
        // Without a service the result is 0, which is handled like a dialog that could not be run.
        const int result = service != nullptr ? service->SelectFirmwareFolder(path, choice) : 0;
        // An OK without a folder (the dialog listed none) chooses nothing either.
        if (result != 1 || choice.empty())
        {
            CStdStr text;
            text.Format("No firmware folder of the %u in \"%s\" was chosen (selection dialog result %i)",
                        static_cast<unsigned>(folders.size()), path.c_str(), result);
            LogPackageLine(LogTypeError, text);
            // The package stays closed on this way out, so a caller must open it again before
            // reading from it.
            return false;
        }
        if (!Open(path))
        {
            return false;
        }
    }
    *folderName = choice;
    // Stored after the package is open again, so a failed choice or reopening never changes the
    // current folder.
    m_firmwareFolder = choice;
    return true;
}

bool CFirmwareFile::ListFirmwareFolders(std::vector<CStdStr>* folderNames) const
{
    if (!IsOpen() || folderNames == nullptr)
    {
        return false;
    }
    // The empty path gives the root storage itself, so the listing covers the top level.
    const CStructuredStorage root = m_file.OpenStoragePath("");
    std::vector<CStdStr> paths;
    if (!m_file.ListStoragesByPrefix(root.Get(), "", m_firmwareFolder, paths))
    {
        return false;
    }
    // Taken by value because the leading backslash is cut off: the listing gives "\Prax2Firmware1"
    // and the caller gets "Prax2Firmware1". Names are appended, so entries already in the caller's
    // list stay.
    for (CStdStr path : paths)
    {
        if (!path.empty() && path.front() == '\\')
        {
            path.erase(0, 1);
        }
        folderNames->push_back(path.substr(0, path.find('\\')));
    }
    return !paths.empty();
}

bool CFirmwareFile::CheckFormat(const CStdStr&, bool)
{
    return false;
}

bool CFirmwareFile::ReadHeader(const CStdStr& folderPath, CFirmwareInfo* info)
{
    if (info == nullptr || !IsOpen())
    {
        return false;
    }
    const CStructuredStorage folder = m_file.OpenStoragePath(folderPath);
    std::vector<CStdStr> found;
    // Streams are listed first, without subfolders, because a direct read would take the first
    // match and not notice a second one. A folder that cannot be opened leaves the list empty and
    // is logged as having "no" header.
    if (!folder || !m_file.ListStreams(folder.Get(), folderPath, kHeaderStreamName, found, false) || found.size() != 1)
    {
        CStdStr text;
        text.Format("Firmware folder \"%s\" of \"%s\" has %s \"Summary.txt\"", folderPath.c_str(),
                    GetFilePath().c_str(), found.empty() ? "no" : "more than one");
        LogPackageLine(LogTypeError, text);
        return false;
    }
    CMemFile header(1024);
    // The listed path is the folder path, a backslash and the stream name, so cutting at the last
    // backslash gives the folder path back.
    if (!m_file.ReadStream(found.front().Left(found.front().ReverseFind('\\')), kHeaderStreamName, &header))
    {
        return false;
    }
    // The file's path, status and folder are set before the text is parsed, so they are in the
    // record even when the header then proves invalid.
    info->m_filePath = GetFilePath();
    CFile::GetStatus(GetFilePath(), info->m_fileStatus);
    info->m_folderPath = folderPath;
    // The text is built with an explicit length because the bytes in the memory file need not end
    // in a zero.
    CIniMemoryStream stream(
        std::string(reinterpret_cast<const char*>(header.GetData()), static_cast<size_t>(header.GetLength())));
    CStdStr reason;
    if (!ReadHeaderText(stream, *info, &reason))
    {
        CStdStr text;
        text.Format("Firmware header of \"%s\" in \"%s\" not read: %s", folderPath.c_str(), GetFilePath().c_str(),
                    reason.c_str());
        LogPackageLine(LogTypeError, text);
        return false;
    }
    return true;
}

bool CFirmwareFile::ReadHeaderText(CIniStream& header, CFirmwareInfo& info, CStdStr* reason)
{
    CIniFile reader;
    reader.Attach(&header);
    for (const SHeaderEntry& entry : kHeaderEntries)
    {
        // The read comes first in the condition, so optional entries are read too; their failure
        // just does not end the loop.
        if (!ReadEntry(reader, entry, info) && entry.required)
        {
            if (reason != nullptr)
            {
                reason->Format("\"%s\" of [%s] is missing or invalid", entry.key, entry.section);
                // The reader has moved the stream, so it is rewound and read whole to look at the
                // line ends. This serves just the wording of the reason, which is why it is
                // skipped when no reason is wanted.
                header.Seek(0, CIniStream::ESeekOrigin::Begin);
                std::string text(static_cast<size_t>(header.GetLength()), '\0');
                header.Read(text.data(), static_cast<uint32_t>(text.size()));
                if (HasBareLineFeed(text))
                {
                    *reason += " (its lines end in a line feed without a carriage return)";
                }
            }
            return false;
        }
    }
    for (const auto& list : kHeaderLists)
    {
        std::vector<CStdStr> entries;
        CStdStr value;
        // Numbers start at 0 and the first gap ends the list: with BinaryFile0, BinaryFile1 and
        // BinaryFile3 the list holds two entries.
        for (int number = 0;; ++number)
        {
            CStdStr key;
            key.Format(list.keyFormat, number);
            if (!reader.GetValueText(list.section, key, &value))
            {
                break;
            }
            entries.push_back(value);
        }
        // Assigned even when no entry was found, so a record used again keeps no files of an
        // earlier header.
        info.*list.list = std::move(entries);
    }
    return true;
}

bool CFirmwareFile::ExportObjectDictionary(const CStdStr&, const CFirmwareInfo*, bool)
{
    return false;
}

bool CFirmwareFile::ReadStream(const CStdStr& storagePath, const CStdStr& streamName, CFile* output) const
{
    return IsOpen() && m_file.ReadStream(storagePath, streamName, output);
}

bool CFirmwareFile::FindStreamByExtension(const CStdStr& storagePath, const CStdStr& extension, CFile* output) const
{
    if (!IsOpen())
    {
        return false;
    }
    // A path that does not exist gives an empty handle, whose null storage the search answers with
    // false.
    const CStructuredStorage storage = m_file.OpenStoragePath(storagePath);
    return m_file.FindStreamByExtension(storage.Get(), extension, output);
}

CStdStr CFirmwareFile::FindStoragePath(const CStdStr& folderName) const
{
    if (!IsOpen())
    {
        return CStdStr();
    }
    CStdStr name = folderName;
    name.ToLower();
    const CStructuredStorage root = m_file.OpenStoragePath("");
    std::vector<CStdStr> paths;
    // The empty name prefix lets every storage through, at all depths, with a parent listed before
    // its children. The end of each path is compared below.
    m_file.ListStoragePaths(root.Get(), "", "", paths, true);
    for (const CStdStr& path : paths)
    {
        CStdStr lower = path;
        lower.ToLower();
        // The size test keeps the start position from wrapping below zero. For "A\Prax2Firmware1"
        // (16 characters) and a name of 14 the compare starts at 2. An empty name matches the
        // first storage.
        if (lower.size() >= name.size() && lower.compare(lower.size() - name.size(), name.size(), name) == 0)
        {
            return path;
        }
    }
    return CStdStr();
}

CStdStr CFirmwareFile::FileNameOfPath(const CStdStr& path)
{
    // A path that ends in a separator has an empty file name.
    const size_t separator = LastSeparator(path);
    return separator == CStdStr::npos ? path : CStdStr(path.substr(separator + 1));
}

CStdStr CFirmwareFile::FolderOfPath(const CStdStr& path)
{
    // The separator itself is dropped: "a\b\c" gives "a\b".
    const size_t separator = LastSeparator(path);
    return separator == CStdStr::npos ? CStdStr() : CStdStr(path.substr(0, separator));
}
