/*
 * Reads and writes a CANopen device description held as an XML document, through one cursor
 * (m_handle) that moves over the tree of m_document. The public methods come in pairs, one for the
 * main device and one for a numbered further device, and both lead to a common method that takes
 * an SProfile. That method finds the matching ISO15745Profile, goes down to the element it needs,
 * moves data between attributes and records, and returns the cursor to the root. A document must
 * be there first, from Load or LoadSkeleton; without one the profile searches fail. Helpers that
 * enter elements have to leave them again, because their callers go on from the same place.
 * m_nodeId and m_objectIndex carry context between the steps of reading and writing objects.
 */
#include "exportimport/formats/xdc/XdcParameterFile.h"

#include "core/error/ErrorCodes.h"
#include "core/od/CiaDataType.h"
#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "core/od/ObjectEntryIterator.h"
#include "core/od/StructuredObjectEntry.h"
#include "core/platform/File.h"
#include "core/text/DvxDataConversion.h"
#include "core/xml/XmlNumberText.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/ParameterProcessBase.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "exportimport/formats/xdc/XdcSkeleton.h"
#include "parameters/description/DcfSections.h"
#include "parameters/description/DescriptionText.h"
#include "parameters/model/CanBaudrate.h"

#include <array>
#include <charconv>
#include <string>

namespace
{
constexpr unsigned kErrorStoringFile = 9264;
constexpr unsigned kFailedParsingFile = 9292;
constexpr unsigned kFailedReadingParameter = 9295;
constexpr unsigned kInternalError = 9296;

// The index and sub-index of a report line about the object list as a whole.
constexpr uint16_t kNoIndex = 0xFFFF;
constexpr uint8_t kNoSubIndex = 0xFF;

constexpr const char* kProfile = "ISO15745Profile";
constexpr const char* kObject = "CANopenObject";
constexpr const char* kSubObject = "CANopenSubObject";

bool Running(const std::atomic<int>* runFlag)
{
    // A null flag means that no job can be stopped, so the work runs to its end.
    return runFlag == nullptr || runFlag->load() != 0;
}

// Runs the steps in order while the job runs: false at the first step that fails, true when every
// step ran or the job stopped before the rest.
bool RunSteps(std::initializer_list<CFunctionRef<bool()>> steps, const std::atomic<int>* runFlag)
{
    for (const CFunctionRef<bool()>& step : steps)
    {
        // A stop therefore looks like success to the caller; one that must tell them apart has to
        // look at the flag itself.
        if (!Running(runFlag))
        {
            return true;
        }
        if (!step())
        {
            return false;
        }
    }
    return true;
}

CStdStr MissingAttribute(const char* attribute)
{
    return CStdStr("the attribute \"") + attribute + "\" is missing or does not read";
}

CStdStr AttributeReason(const char* attribute, const CStdStr& text, const CStdStr& why)
{
    // Gives for example: the attribute "accessType" "xy" is not an access type.
    return CStdStr("the attribute \"") + attribute + "\" \"" + text + "\" " + why;
}

// The text with "$NODEID" (letter case ignored) replaced by the node ID, and the number added to
// it ("$NODEID+0x180", "0x180+$NODEID") summed, as "0x" and hexadecimal digits; a text without it
// unchanged. False when the text names it and there is no node ID (-1), or the rest is no number.
bool ResolveNodeId(const CStdStr& text, int nodeId, CStdStr* resolved)
{
    static constexpr std::string_view kNodeId = "$nodeid";
    CStdStr lower = text;
    lower.ToLower();
    // The lower-case copy serves only to find the place; the parts around it are cut from the text
    // itself.
    const size_t at = lower.find(kNodeId);
    if (at == CStdStr::npos)
    {
        *resolved = text;
        return true;
    }
    if (nodeId < 0)
    {
        return false;
    }
    // Traced for node 5: "$NODEID+0x180" leaves "+0x180", the leading plus is dropped, and 0x180 +
    // 5 gives "0x185". "0x180+$NODEID" leaves "0x180+", loses the trailing plus and gives the
    // same. A bare "$NODEID" leaves nothing, so the offset stays 0 and the result is "0x5".
    std::string rest = text.substr(0, at) + text.substr(at + kNodeId.size());
    const auto trim = [&rest] {
        const size_t first = rest.find_first_not_of(" \t");
        rest = first == std::string::npos ? std::string() : rest.substr(first, rest.find_last_not_of(" \t") - first + 1);
    };
    trim();
    if (!rest.empty() && rest.front() == '+')
    {
        rest.erase(0, 1);
    }
    else if (!rest.empty() && rest.back() == '+')
    {
        rest.pop_back();
    }
    // Trimmed a second time because blanks may stand between the plus and the number: "$NODEID +
    // 0x180" is "+ 0x180" after the first trim and " 0x180" once the plus is gone.
    trim();
    // The number added: decimal, or hexadecimal after "0x", every character a digit.
    uint64_t offset = 0;
    if (!rest.empty())
    {
        // More than two characters are asked for, so that a lone "0x" is tried as decimal, stops
        // at the "x" and is refused.
        const bool hexadecimal = rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X');
        const char* first = rest.data() + (hexadecimal ? 2 : 0);
        const char* last = rest.data() + rest.size();
        const auto [end, error] = std::from_chars(first, last, offset, hexadecimal ? 16 : 10);
        // The sum has to fit in 32 bits: for node 5 the greatest offset is 0xFFFFFFFA. from_chars
        // takes no minus sign for an unsigned number, so "$NODEID-1" is refused as well.
        if (error != std::errc() || end != last || offset > 0xFFFFFFFFULL - static_cast<uint64_t>(nodeId))
        {
            return false;
        }
    }
    resolved->Format("0x%llX", static_cast<unsigned long long>(offset + static_cast<uint64_t>(nodeId)));
    return true;
}

// Whether the text starts with an XML declaration that names an encoding.
bool DeclaresEncoding(std::string_view text)
{
    // The blank after "<?xml" is part of the test, because a processing instruction such as
    // "<?xml-stylesheet" starts with the same five characters. The size check comes first and
    // makes text[5] valid.
    if (text.size() < 6 || text.substr(0, 5) != "<?xml" || (text[5] != ' ' && text[5] != '\t' && text[5] != '\r' &&
                                                             text[5] != '\n'))
    {
        return false;
    }
    const size_t end = text.find("?>");
    const size_t encoding = text.find("encoding");
    // The word counts only before the closing "?>", since further on it would belong to the
    // document's content.
    return encoding != std::string_view::npos && (end == std::string_view::npos || encoding < end);
}

// The leading decimal digits of the text as a number; 0 when there are none.
int LeadingNumber(std::string_view text)
{
    int value = 0;
    for (const char character : text)
    {
        // Stopping once nine significant digits are taken keeps the value within an int: 99999999
        // * 10 + 9 is 999999999. "1000 Kbps" gives 1000, and "12345678901" gives 123456789.
        if (character < '0' || character > '9' || value > 99999999)
        {
            break;
        }
        value = value * 10 + (character - '0');
    }
    return value;
}

const char* FlagText(uint32_t flag)
{
    // Exactly 1 is true; the flag fields read by ReadNetworkManagement hold 0 or 1.
    return flag == 1 ? "true" : "false";
}

CStdStr Hex(const char* format, unsigned value)
{
    // The format has to take exactly one unsigned value: "%.4X" with 0x18 gives "0018".
    CStdStr text;
    text.Format(format, value);
    return text;
}

CStdStr Decimal(unsigned value)
{
    return std::to_string(value);
}

// The value an entry's element carries: none for an entry whose value has no text that reads back
// (write-only entries, domains and structured data), and a string without its stored terminator.
bool GetFileValueText(const CObjectEntry& entry, CStdStr* text)
{
    // The entry's kind is tested before its value, so for these kinds GetValueText is not even
    // asked.
    if (entry.m_accessType == AccessWO || entry.m_dataType == DataTypeDomain || entry.m_dataType == DataTypeStruct ||
        !entry.GetValueText(text))
    {
        return false;
    }
    // XML cannot carry a NUL character, so one left at the end of a device's string would make the
    // document impossible to save.
    while (!text->empty() && text->back() == '\0')
    {
        text->pop_back();
    }
    return true;
}

const char* AccessTypeText(int accessType)
{
    switch (accessType)
    {
    case AccessRW:
    case AccessRWR:
    case AccessRWW:
        // The three read-write kinds share one text. On reading, CombineAccessType tells them
        // apart by a PDOmapping of "TPDO" or "RPDO".
        return "rw";
    case AccessWO:
        return "wo";
    case AccessRO:
        return "ro";
    case AccessConst:
        return "const";
    default:
        return "";
    }
}

const char* PdoMappingText(const CObjectEntry& entry)
{
    // An entry that cannot be mapped is "no" whatever its access. Otherwise the access gives the
    // direction: a write-only object can only receive data (RPDO), a read-only one can only be
    // sent (TPDO), and a read-write one can do both. Constants stay "no" even when marked as
    // mappable.
    if (entry.m_pdoMapping == 0)
    {
        return "no";
    }
    switch (entry.m_accessType)
    {
    case AccessRW:
    case AccessRWR:
    case AccessRWW:
        return "optional";
    case AccessWO:
        return "RPDO";
    case AccessRO:
        return "TPDO";
    default:
        return "no";
    }
}
} // namespace

CXdcParameterFile::CXdcParameterFile()
{
    CXdcParameterFile::AddClassTag();
    m_description = "CANopen Device Configuration";
    m_extension = "xdc";
    m_textFormat = 1;
    m_handle.AttachParser(nullptr);
}

CXdcParameterFile::~CXdcParameterFile()
{
    // Members are destroyed after this body, so the cursor lets go of the document before the
    // document goes.
    m_handle.AttachParser(nullptr);
}

void CXdcParameterFile::AddClassTag()
{
    // CXdcParameterExport recognises an XDC source by this name, so the tag and the name asked for
    // there must stay the same.
    m_classTags = "-CXdcParameterFile" + m_classTags;
}

// ---------------------------------------------------------------------------------------------
// Document

int CXdcParameterFile::CreateDocument()
{
    // An existing document is not replaced; Load and LoadSkeleton therefore drop the old one
    // before they call this.
    if (m_document != nullptr)
    {
        return 0;
    }
    m_document = std::make_unique<XML_PARSER>();
    // The cursor gets a plain pointer while m_document keeps the ownership, so whoever resets
    // m_document must detach the cursor first.
    m_handle.AttachParser(m_document.get());
    return 1;
}

int CXdcParameterFile::Load(CParameterProcessBase* process, CFile& file, const std::atomic<int>*)
{
    // Detached before the reset, so that the cursor at no time points into a freed document. The
    // run flag is not used: a load that has begun is not interrupted.
    m_handle.AttachParser(nullptr);
    m_document.reset();
    file.SeekToBegin();
    if (!CreateDocument())
    {
        return 0;
    }
    CParameterProcessBase::SetProcessText(process, "Loading File");
    file.SeekToBegin();
    const uint64_t length = file.GetLength();
    std::string bytes(static_cast<size_t>(length), '\0');
    size_t read = 0;
    // Read may deliver less than was asked for, so it is called until the buffer is full. A read
    // of zero bytes before that means the file holds less than its length said, and the load
    // fails.
    while (read < bytes.size())
    {
        const size_t count = file.Read(bytes.data() + read, bytes.size() - read);
        if (count == 0)
        {
            break;
        }
        read += count;
    }
    if (read != bytes.size())
    {
        return 0;
    }
    std::string converted;
    std::string_view utf8;
    CStdStr error;
    // Evaluated in order: convert to UTF-8, refuse text with a NUL character, then parse. utf8 is
    // only a view, so both bytes and converted have to live until its last use below.
    if (!DescriptionTextToUtf8(bytes.data(), bytes.size(), &converted, &utf8, &error) ||
        utf8.find('\0') != std::string_view::npos || !m_document->ParseBuffer(utf8.data(), utf8.size()))
    {
        // A document that did not parse is none: it is neither read nor stored.
        m_handle.AttachParser(nullptr);
        m_document.reset();
        ReportFileError(kFileErrorLoading, file.GetFilePath(), CStdStr(kFailedParsingFile));
        return 0;
    }
    // The text is UTF-8 now, and is stored so.
    if (!converted.empty() && DeclaresEncoding(utf8))
    {
        // A declaration that names no encoding needs no change, since XML then takes UTF-8 by
        // default. One that still named the former encoding would make the stored file unreadable.
        m_document->SetDeclarationAttribute("xml", "encoding", "UTF-8");
    }
    ToRoot();
    return 1;
}

int CXdcParameterFile::Store(CParameterProcessBase* process, CFile& file, const std::atomic<int>*)
{
    if (m_document == nullptr)
    {
        return 0;
    }
    CParameterProcessBase::SetProcessText(process, "Storing File");
    // The whole text is built in memory before the file is touched, so a document that cannot be
    // saved leaves the file's old content as it was.
    CStdStr text;
    // Texts from a device or a record that XML cannot carry would make the file unreadable.
    if (!m_document->SaveToText(&text))
    {
        ReportFileError(kFileErrorStoring, file.GetFilePath(), m_document->GetSaveError(),
                        ErrorCode::kFailedSavingData);
        return 0;
    }
    if (text.empty())
    {
        ReportFileError(kFileErrorStoring, file.GetFilePath(), CStdStr(kErrorStoringFile));
        return 0;
    }
    file.SeekToBegin();
    // Cut to nothing first, or the tail of a longer old file would remain behind the new text.
    file.SetLength(0);
    file.Write(text.data(), text.size());
    return 1;
}

int CXdcParameterFile::LoadSkeleton(CParameterProcessBase* process)
{
    m_handle.AttachParser(nullptr);
    // Any document loaded before is given up here, together with all changes made to it.
    m_document.reset();
    if (!CreateDocument())
    {
        return 0;
    }
    CParameterProcessBase::SetProcessText(process, "Loading Skeleton");
    if (!m_document->ParseText(GetXdcSkeletonText()))
    {
        ReportFileError(kFileErrorLoading, "Raw Skeleton", CStdStr(kFailedParsingFile));
        return 0;
    }
    ToRoot();
    return 1;
}

int CXdcParameterFile::GetDeviceCount(uint32_t& count)
{
    count = 0;
    ToRoot();
    // No document or no profile is a count of 0 and still a success, so a caller has to look at
    // count and not only at the result.
    if (m_document == nullptr || !Enter(kProfile))
    {
        return 1;
    }
    do
    {
        // The same test and the same order as in GoToProfile, so the numbers from 0 to count - 1
        // are the ones that method finds.
        if (IsCommunicationProfile("interconnection"))
        {
            ++count;
        }
    } while (m_handle.GoToNextSiblingElement(kProfile));
    ToRoot();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Cursor and profiles

bool CXdcParameterFile::Enter(std::string_view name)
{
    // Goes to the first child of that name. A successful Enter needs its Leave, or a final ToRoot,
    // to bring the cursor back.
    return m_handle.GoToChildElement(name, 0);
}

void CXdcParameterFile::Leave()
{
    m_handle.GoToParentElement();
}

bool CXdcParameterFile::EnterPath(std::initializer_list<std::string_view> path)
{
    // Enters the whole path or nothing. If the third of three names is missing, steps is 2 and two
    // Leaves bring the cursor back to where it began. This counts on a failed Enter not moving the
    // cursor.
    size_t steps = 0;
    for (const std::string_view name : path)
    {
        if (!Enter(name))
        {
            LeavePath(steps);
            return false;
        }
        ++steps;
    }
    return true;
}

void CXdcParameterFile::LeavePath(size_t steps)
{
    // The number has to match the elements entered since; one too many would lift the cursor above
    // the caller's element.
    for (size_t step = 0; step < steps; ++step)
    {
        Leave();
    }
}

void CXdcParameterFile::ToRoot()
{
    m_handle.ResetCursor();
}

bool CXdcParameterFile::HeaderNames(const char* identification, const char* profileClass)
{
    // Expects the cursor on a profile and leaves it there on both exits, which the loops over the
    // profiles need in order to find the next sibling.
    if (!Enter("ProfileHeader"))
    {
        return false;
    }
    CStdStr text;
    // Either of the two texts is enough. The identification is compared without regard to letter
    // case, the class ID exactly.
    const bool named =
        (m_handle.GetChildElementText("ProfileIdentification", 0, &text) && text.CompareNoCase(identification) == 0) ||
        (m_handle.GetChildElementText("ProfileClassID", 0, &text) && text == profileClass);
    Leave();
    return named;
}

bool CXdcParameterFile::IsDeviceProfile()
{
    return HeaderNames("CAN device profile", "Device");
}

bool CXdcParameterFile::IsCommunicationProfile(const char* entityWord)
{
    // Both conditions leave the cursor on the profile when they fail, so no step back is needed
    // here.
    if (!HeaderNames("CAN Comm Net Profile", "CommunicationNetwork") || !EnterPath({"ProfileBody", "ApplicationLayers"}))
    {
        return false;
    }
    CStdStr entityType;
    const bool typed = m_handle.GetAttributeText("communicationEntityType", &entityType);
    // Left before the answer is worked out, so the cursor is on the profile again for either
    // result.
    LeavePath(2);
    // CiA 311 files of other tools leave the entity type out: such a profile is a slave's.
    return typed ? entityType.find(entityWord) != CStdStr::npos : std::string_view(entityWord) == "slave";
}

// On success the cursor stands on the profile found, and the caller goes on from there; on failure
// it is back at the root.
bool CXdcParameterFile::GoToProfile(const SProfile& profile)
{
    ToRoot();
    if (m_document == nullptr || !Enter(kProfile))
    {
        return false;
    }
    uint32_t interconnection = 0;
    do
    {
        // The counter moves only for interconnection profiles, because the && stops before it for
        // others. With a slave profile followed by two interconnection profiles and index 1, the
        // first of the two compares 0 with 1 and the second 1 with 1, so the second is taken.
        if (!profile.device ? IsCommunicationProfile("slave")
                            : (IsCommunicationProfile("interconnection") && interconnection++ == profile.index))
        {
            return true;
        }
    } while (m_handle.GoToNextSiblingElement(kProfile));
    ToRoot();
    return false;
}

bool CXdcParameterFile::GoToFirstDeviceProfile()
{
    ToRoot();
    if (m_document == nullptr || !Enter(kProfile))
    {
        return false;
    }
    do
    {
        // The first match wins, unlike in VisitProfiles, which goes on to the last profile.
        if (IsDeviceProfile())
        {
            return true;
        }
    } while (m_handle.GoToNextSiblingElement(kProfile));
    ToRoot();
    return false;
}

// Calls act on the matching profiles in file order, with true for a device profile and false for
// the communication profile. act has to leave the cursor on the profile it was given, because the
// step to the next sibling starts there. The result is that of the last call, and 0 when no
// profile matched.
int CXdcParameterFile::VisitProfiles(bool deviceProfiles, const SProfile& communication,
                                     CFunctionRef<bool(bool)> act)
{
    int result = 0;
    ToRoot();
    if (m_document == nullptr || !Enter(kProfile))
    {
        return 0;
    }
    uint32_t interconnection = 0;
    do
    {
        // Tested first, so a profile that counts as a device profile is not considered as
        // communication profile and does not raise the counter.
        if (deviceProfiles && IsDeviceProfile())
        {
            result = act(true) ? 1 : 0;
        }
        else if (!communication.device ? IsCommunicationProfile("slave")
                                        : (IsCommunicationProfile("interconnection") &&
                                           interconnection++ == communication.index))
        {
            result = act(false) ? 1 : 0;
        }
    } while (m_handle.GoToNextSiblingElement(kProfile));
    ToRoot();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Device information

int CXdcParameterFile::ReadComments(CParameterProcessBase*, CComments& comments, const std::atomic<int>*)
{
    // When the identity is missing this returns before the list is emptied, so the caller's
    // comments stay as they were.
    if (!GoToFirstDeviceProfile() || !EnterPath({"ProfileBody", "DeviceIdentity"}))
    {
        ToRoot();
        return 0;
    }
    static constexpr std::array<std::pair<const char*, const char*>, 4> kLines = {{
        {"SW", "Software Version: "},
        {"HW", "Hardware Version: "},
        {"APPNB", "Application Number: "},
        {"APPVER", "Application Version: "},
    }};
    comments.RemoveAll();
    comments.lineCount = 0;
    if (Enter("version"))
    {
        do
        {
            CStdStr type;
            if (!m_handle.GetAttributeText("versionType", &type))
            {
                // In a do loop, continue goes to the condition, so this moves on to the next
                // version element and does not repeat the same one.
                continue;
            }
            for (const auto& [name, line] : kLines)
            {
                // The lines come out in the order of the file, not of the table, and version types
                // outside the table add no line.
                if (type == name)
                {
                    CStdStr text;
                    m_handle.GetElementText(&text);
                    comments.AddLine(line + text);
                    ++comments.lineCount;
                }
            }
        } while (m_handle.GoToNextSiblingElement("version"));
    }
    ToRoot();
    return 1;
}

int CXdcParameterFile::ReadDeviceInfo(CParameterProcessBase*, FileSection::CDeviceInfo& info,
                                      const std::atomic<int>* runFlag)
{
    return ReadDeviceInfoOfProfiles(kSlaveProfile, info, runFlag);
}

int CXdcParameterFile::ReadDeviceInfoOfDevice(uint32_t device, FileSection::CDeviceInfo& info,
                                              const std::atomic<int>* runFlag)
{
    return ReadDeviceInfoOfProfiles(DeviceProfile(device), info, runFlag);
}

int CXdcParameterFile::ReadDeviceInfoOfProfiles(const SProfile& communication, FileSection::CDeviceInfo& info,
                                                const std::atomic<int>* runFlag)
{
    // The device profiles are visited for a further device too, so its vendor and product data
    // come from there; only the communication profile depends on the device number.
    return VisitProfiles(true, communication, [&](bool deviceProfile) {
        if (!Enter("ProfileBody"))
        {
            return false;
        }
        bool read = false;
        if (deviceProfile)
        {
            read = ReadDeviceIdentity(info, runFlag);
        }
        else
        {
            // Kept in a variable so that the network management is read even when the bit rates
            // are missing; the result still needs both.
            const bool rates = ReadBaudRates(info);
            read = ReadNetworkManagement(info, runFlag) && rates;
        }
        Leave();
        return read;
    });
}

int CXdcParameterFile::WriteDeviceInfo(CParameterProcessBase*, FileSection::CDeviceInfo& info,
                                       const std::atomic<int>* runFlag)
{
    return WriteDeviceInfoOfProfiles(true, kSlaveProfile, info, runFlag);
}

int CXdcParameterFile::WriteDeviceInfoOfDevice(uint32_t device, FileSection::CDeviceInfo& info,
                                               const std::atomic<int>* runFlag)
{
    // A further device passes false here and so writes its own communication profile alone. The
    // device profiles hold the main device's identity and must not be overwritten with another
    // device's.
    return WriteDeviceInfoOfProfiles(false, DeviceProfile(device), info, runFlag);
}

int CXdcParameterFile::WriteDeviceInfoOfProfiles(bool deviceProfiles, const SProfile& communication,
                                                 const FileSection::CDeviceInfo& info,
                                                 const std::atomic<int>* runFlag)
{
    return VisitProfiles(deviceProfiles, communication, [&](bool deviceProfile) {
        // The name stands in ProfileHeader, a sibling of ProfileBody, so it is written before the
        // body is entered.
        const bool named = !deviceProfile || WriteProfileName(info);
        if (!Enter("ProfileBody"))
        {
            return false;
        }
        bool written = false;
        if (deviceProfile)
        {
            // The identity is written first and named is looked at afterwards, so a failed name
            // does not keep the identity from being written.
            written = WriteDeviceIdentity(info, runFlag) && named;
        }
        else
        {
            const bool rates = WriteBaudRates(info);
            written = WriteNetworkManagement(info, runFlag) && rates;
        }
        Leave();
        return written;
    });
}

int CXdcParameterFile::GetVersions(uint16_t& software, uint16_t& hardware, uint16_t& applicationNumber,
                                   uint16_t& applicationVersion)
{
    // The identity of the device profile alone: the bit rates and network management that the
    // device info also reads give no version, and files of other tools leave some of them out. A
    // product id that does not read, as the skeleton's empty one, counts 0.
    int32_t productNumber = 0;
    const bool read = GoToFirstDeviceProfile() && EnterPath({"ProfileBody", "DeviceIdentity"});
    if (read && !m_handle.GetChildElementInt32("productID", &productNumber))
    {
        // Set again because the failed read may have changed the number.
        productNumber = 0;
    }
    // Needs the cursor on DeviceIdentity, so it has to come before ToRoot.
    const uint32_t revisionNumber = read ? ReadRevisionNumber() : 0;
    ToRoot();
    if (!read)
    {
        ReportListError(kNoIndex, kNoSubIndex, CStdStr(),
                        "no ISO15745Profile whose ProfileHeader names the ProfileIdentification \"CAN device "
                        "profile\" or the ProfileClassID \"Device\" holds the ProfileBody/DeviceIdentity that gives "
                        "the file's versions");
        return 0;
    }
    // The two numbers pack two versions each. Revision 0x01620005 and product 0x01500003 give
    // software 0x0162, hardware 0x0150, application number 0x0003 and application version 0x0005.
    software = static_cast<uint16_t>(revisionNumber >> 16);
    hardware = static_cast<uint16_t>(static_cast<uint32_t>(productNumber) >> 16);
    applicationNumber = static_cast<uint16_t>(static_cast<uint32_t>(productNumber) & 0xFFFF);
    applicationVersion = static_cast<uint16_t>(revisionNumber & 0xFFFF);
    return 1;
}

// The cursor is expected on ProfileBody and returns to it. The elements are required, except for
// the versions: at the first one missing the reading ends, and the fields after it keep what they
// held.
bool CXdcParameterFile::ReadDeviceIdentity(FileSection::CDeviceInfo& info, const std::atomic<int>* runFlag)
{
    if (!Enter("DeviceIdentity"))
    {
        return false;
    }
    CStdStr text;
    int32_t number = 0;
    // In each step the comma expression assigns only after a successful read and then yields true,
    // so an element that does not read leaves its field alone.
    const bool read = RunSteps(
        {[&] { return m_handle.GetChildElementText("vendorName", 0, &text) && (info.SetVendorName(text), true); },
         [&] {
             return m_handle.GetChildElementInt32("vendorID", &number) &&
                    (info.VendorNumber = static_cast<uint32_t>(number), true);
         },
         [&] { return m_handle.GetChildElementText("productName", 0, &text) && (info.SetProductName(text), true); },
         [&] {
             return m_handle.GetChildElementInt32("productID", &number) &&
                    (info.ProductNumber = static_cast<uint32_t>(number), true);
         },
         [&] {
             // This step cannot fail; a file without version elements gives revision 0.
             info.RevisionNumber = ReadRevisionNumber();
             return true;
         },
         [&] { return m_handle.GetChildElementText("orderNumber", 0, &text) && (info.SetOrderCode(text), true); }},
        runFlag);
    Leave();
    return read;
}

uint32_t CXdcParameterFile::ReadRevisionNumber()
{
    // The software and application versions, which the product number does not hold.
    uint16_t software = 0;
    uint16_t applicationVersion = 0;
    if (Enter("version"))
    {
        const CDvxDataConversion conversion;
        do
        {
            CStdStr type;
            m_handle.GetAttributeText("versionType", &type);
            // The version type picks the variable to fill; hardware version and application number
            // give no pointer and are passed over. When a type occurs twice, the later element is
            // the one used.
            uint16_t* version = type == "SW" ? &software : type == "APPVER" ? &applicationVersion : nullptr;
            CStdStr text;
            if (version != nullptr && m_handle.GetElementText(&text))
            {
                conversion.HexTextToUInt16(text, version);
            }
        } while (m_handle.GoToNextSiblingElement("version"));
        Leave();
    }
    // Software in the upper half, application version in the lower: 0x0162 and 0x0005 give
    // 0x01620005. The cast comes before the shift because a uint16_t would be shifted as a signed
    // int.
    return static_cast<uint32_t>(software) << 16 | applicationVersion;
}

bool CXdcParameterFile::WriteDeviceIdentity(const FileSection::CDeviceInfo& info, const std::atomic<int>* runFlag)
{
    if (!Enter("DeviceIdentity"))
    {
        return false;
    }
    // The two IDs are written with eight hexadecimal digits, so 0x1234 becomes "0x00001234".
    const std::pair<const char*, CStdStr> texts[] = {
        {"vendorName", info.VendorName},
        {"vendorID", Hex("0x%.8X", info.VendorNumber)},
        {"productName", info.ProductName},
        {"productID", Hex("0x%.8X", info.ProductNumber)},
        {"orderNumber", info.OrderCode},
    };
    bool written = true;
    for (const auto& [name, text] : texts)
    {
        if (!Running(runFlag))
        {
            break;
        }
        // An element the document does not have is skipped and not created, so the document
        // decides which of these data it shows.
        if (Enter(name))
        {
            written = m_handle.SetElementText(text);
            Leave();
        }
    }
    // By position: software, hardware, application number, application version.
    const unsigned versions[] = {info.RevisionNumber >> 16, info.ProductNumber >> 16, info.ProductNumber & 0xFFFF,
                                 info.RevisionNumber & 0xFFFF};
    if (Running(runFlag) && Enter("version"))
    {
        size_t position = 0;
        do
        {
            written = m_handle.SetElementText(Hex("0x%.4X", versions[position]));
        } while (++position < std::size(versions) && m_handle.GoToNextSiblingElement("version"));
        // The position is raised and checked before the cursor moves, so versions is not read past
        // its end, and further version elements keep their text.
        Leave();
    }
    Leave();
    return written;
}

bool CXdcParameterFile::WriteProfileName(const FileSection::CDeviceInfo& info)
{
    // A profile without a name element is no failure; there is just nothing to write.
    if (!EnterPath({"ProfileHeader", "ProfileName"}))
    {
        return true;
    }
    const bool written = m_handle.SetElementText(info.ProductName);
    LeavePath(2);
    return written;
}

bool CXdcParameterFile::ReadBaudRates(FileSection::CDeviceInfo& info)
{
    // The baudRate element must be there, but it may be empty: then no rate is set and the read
    // succeeds.
    if (!EnterPath({"TransportLayers", "PhysicalLayer", "baudRate"}))
    {
        return false;
    }
    if (Enter("supportedBaudRate"))
    {
        do
        {
            CStdStr value;
            if (m_handle.GetAttributeText("value", &value))
            {
                // The attribute is a text with a unit, such as "500 Kbps", of which the leading
                // 500 is taken. Rates already set in the record are not cleared here.
                info.SetBaudrate(LeadingNumber(value), true);
            }
        } while (m_handle.GoToNextSiblingElement("supportedBaudRate"));
        Leave();
    }
    LeavePath(3);
    return true;
}

bool CXdcParameterFile::WriteBaudRates(const FileSection::CDeviceInfo& info)
{
    if (!EnterPath({"TransportLayers", "PhysicalLayer"}))
    {
        return false;
    }
    // The element is built anew, so rates the record does not hold disappear from the document
    // instead of staying beside the new ones.
    m_document->RemoveChildElement("baudRate");
    m_handle.AddChildElement("baudRate");
    for (const auto& rate : info.GetBaudrates())
    {
        CStdStr value;
        value.Format("%i Kbps", rate != nullptr ? rate->GetKilobitsPerSecond() : 0);
        // AddChildElement leaves the cursor inside the new element. The attribute therefore goes
        // to it, and the Leave returns to baudRate for the next rate.
        m_handle.AddChildElement("supportedBaudRate");
        m_handle.SetAttributeText("value", value);
        Leave();
    }
    Leave();
    LeavePath(2);
    return true;
}

bool CXdcParameterFile::ReadNetworkManagement(FileSection::CDeviceInfo& info, const std::atomic<int>* runFlag)
{
    if (!Enter("NetworkManagement"))
    {
        return false;
    }
    // Stays false when the profile has neither of the two feature elements below.
    bool result = false;
    if (Enter("CANopenGeneralFeatures"))
    {
        CStdStr text;
        int8_t small = 0;
        int16_t count = 0;
        const auto flag = [&](const char* name, uint32_t& field) {
            // Only the exact text "true" gives 1, any other text gives 0; a missing attribute
            // fails the step and keeps the field.
            return m_handle.GetAttributeText(name, &text) && (field = text == "true" ? 1 : 0, true);
        };
        // The steps end at the first attribute that is missing, so the fields behind it in this
        // order are not filled.
        result = RunSteps(
            {[&] { return flag("groupMessaging", info.GroupMessaging); },
             [&] {
                 return m_handle.GetAttributeInt8("dynamicChannels", &small) &&
                        (info.DynamicChannelsSupported = static_cast<uint8_t>(small), true);
             },
             [&] {
                 return m_handle.GetAttributeInt8("granularity", &small) &&
                        (info.Granularity = static_cast<uint8_t>(small), true);
             },
             [&] { return flag("bootUpSlave", info.SimpleBootUpSlave); },
             [&] {
                 return m_handle.GetAttributeInt16("nrOfTxPDO", &count) &&
                        (info.NrOfTXPDO = static_cast<uint16_t>(count), true);
             },
             [&] {
                 return m_handle.GetAttributeInt16("nrOfRxPDO", &count) &&
                        (info.NrOfRXPDO = static_cast<uint16_t>(count), true);
             },
             [&] { return flag("layerSettingServiceSlave", info.LSS_Supported); }},
            runFlag);
        Leave();
    }
    if (Enter("CANopenMasterFeatures"))
    {
        CStdStr text;
        if (!Running(runFlag))
        {
            // A stop counts as success, as it does in RunSteps, and leaves the field as it was.
            result = true;
        }
        else
        {
            result = m_handle.GetAttributeText("bootUpMaster", &text);
            if (result)
            {
                info.SimpleBootUpMaster = text == "true" ? 1 : 0;
            }
        }
        Leave();
    }
    Leave();
    return result;
}

bool CXdcParameterFile::WriteNetworkManagement(const FileSection::CDeviceInfo& info,
                                               const std::atomic<int>* runFlag)
{
    if (!Enter("NetworkManagement"))
    {
        return false;
    }
    bool result = false;
    if (Enter("CANopenGeneralFeatures"))
    {
        // Flags go out as "true" or "false", the texts that ReadNetworkManagement compares with,
        // and the other values as decimal numbers. The mask keeps dynamicChannels within one byte,
        // the width it is read with.
        const std::pair<const char*, CStdStr> attributes[] = {
            {"groupMessaging", FlagText(info.GroupMessaging)},
            {"dynamicChannels", Decimal(info.DynamicChannelsSupported & 0xFF)},
            {"granularity", Decimal(info.Granularity)},
            {"bootUpSlave", FlagText(info.SimpleBootUpSlave)},
            {"nrOfTxPDO", Decimal(info.NrOfTXPDO)},
            {"nrOfRxPDO", Decimal(info.NrOfRXPDO)},
            {"layerSettingServiceSlave", FlagText(info.LSS_Supported)},
        };
        result = true;
        for (const auto& [name, value] : attributes)
        {
            if (!Running(runFlag))
            {
                break;
            }
            if (!m_handle.SetAttributeText(name, value))
            {
                result = false;
                // Ends at the first attribute that cannot be set; a stop above ends the loop as
                // well but keeps the result true.
                break;
            }
        }
        Leave();
    }
    if (Enter("CANopenMasterFeatures"))
    {
        result = m_handle.SetAttributeText("bootUpMaster", FlagText(info.SimpleBootUpMaster));
        Leave();
    }
    Leave();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Object list

int CXdcParameterFile::CreateObjectList(CParameterProcessBase* process, const CObjectDictionary& dictionary)
{
    // Adds to the object list that is already there and removes nothing, so it is meant for a
    // document whose objects are not listed yet; a second call would list each object twice.
    if (!GoToProfile(kSlaveProfile) || !EnterPath({"ProfileBody", "ApplicationLayers", "CANopenObjectList"}))
    {
        ToRoot();
        return 0;
    }
    CParameterProcessBase::SetProcessText(process, "Creating ObjectEntries in File");
    bool written = true;
    for (const auto& entry : dictionary.GetEntries())
    {
        // Checked at the top of the loop, so the first failed entry is the last one tried.
        if (!written)
        {
            break;
        }
        written = AddObjectElements(*entry);
    }
    ToRoot();
    return written ? 1 : 0;
}

bool CXdcParameterFile::AddObjectElements(const CObjectEntryBase& entry)
{
    if (!m_handle.AddChildElement(kObject))
    {
        // An element that could not be added is passed over without failing the list, and as the
        // cursor has not moved, there is nothing to leave.
        return true;
    }
    bool written = m_handle.SetAttributeText("index", Hex("%.4X", entry.GetIndex()));
    if (written && entry.IsKindOf("CObjectEntry"))
    {
        // A plain entry becomes one CANopenObject that carries all the attributes itself; its
        // sub-index 0 is not written.
        written = WriteObjectAttributes(static_cast<const CObjectEntry&>(entry));
    }
    else if (written)
    {
        // The cast takes it that an entry is structured when it is not a CObjectEntry. A new kind
        // of entry would need its own branch here.
        const auto& structured = static_cast<const CStructuredObjectEntry&>(entry);
        written = WriteStructuredObjectAttributes(structured);
        const auto children = CObjectEntryIterator::CreateForChildren(&structured);
        // Next is called also after a child that was skipped, while a failed write ends the loop
        // without another step.
        for (bool more = written && children->First(); more && written; more = children->Next())
        {
            const CObjectEntry* subEntry = children->GetCurrent();
            if (subEntry == nullptr || !m_handle.AddChildElement(kSubObject))
            {
                continue;
            }
            written = m_handle.SetAttributeText("subIndex", Hex("%.2X", subEntry->GetSubIndex())) &&
                      WriteObjectAttributes(*subEntry);
            Leave();
        }
    }
    Leave();
    return written;
}

bool CXdcParameterFile::WriteObjectAttributes(const CObjectEntry& entry)
{
    // Describes the object without its actual value, which WriteObjectValues adds later to the
    // elements made here. Index and data type are hexadecimal without a prefix, the object type is
    // decimal.
    const std::pair<const char*, CStdStr> attributes[] = {
        {"name", entry.m_parameterName},
        {"objectType", Decimal(entry.m_objectType)},
        {"dataType", Hex("%.4X", FileDataTypeOf(entry.m_dataType))},
        {"accessType", AccessTypeText(entry.m_accessType)},
        {"defaultValue", entry.m_defaultValue},
        {"PDOmapping", PdoMappingText(entry)},
        {"objFlags", Hex("%.4X", entry.GetObjFlags())},
    };
    for (const auto& [name, value] : attributes)
    {
        if (!m_handle.SetAttributeText(name, value))
        {
            return false;
        }
    }
    return true;
}

bool CXdcParameterFile::WriteStructuredObjectAttributes(const CStructuredObjectEntry& entry)
{
    return m_handle.SetAttributeText("name", entry.m_parameterName) &&
           m_handle.SetAttributeText("objectType", Decimal(entry.m_objectType)) &&
           m_handle.SetAttributeText("subNumber", Decimal(static_cast<unsigned>(entry.GetSubEntries().size())));
}

int CXdcParameterFile::ReadObjectDictionary(CParameterProcessBase* process, CObjectDictionary& dictionary,
                                            const std::atomic<int>* runFlag)
{
    return ReadProfileObjectDictionary(process, kSlaveProfile, dictionary, runFlag);
}

int CXdcParameterFile::ReadDeviceObjectDictionary(CParameterProcessBase* process, uint32_t device,
                                                  CObjectDictionary& dictionary, const std::atomic<int>* runFlag)
{
    return ReadProfileObjectDictionary(process, DeviceProfile(device), dictionary, runFlag);
}

int CXdcParameterFile::ReadProfileObjectDictionary(CParameterProcessBase* process, const SProfile& profile,
                                                   CObjectDictionary& dictionary, const std::atomic<int>* runFlag)
{
    bool read = false;
    if (!GoToProfile(profile))
    {
        ReportListError(kNoIndex, kNoSubIndex, CStdStr(), NoProfileReason(profile));
    }
    else
    {
        // Read while the cursor is still on the profile, and before any object, because values
        // that name $NODEID are resolved with it. It also replaces the node ID left by a profile
        // read earlier.
        m_nodeId = ReadNodeId();
        if (!EnterPath({"ProfileBody", "ApplicationLayers"}))
        {
            ReportListError(kNoIndex, kNoSubIndex, CStdStr(), "the profile has no ProfileBody/ApplicationLayers");
        }
        else
        {
            read = ReadObjectList(process, dictionary, runFlag);
        }
    }
    ToRoot();
    return read ? 1 : 0;
}

CStdStr CXdcParameterFile::NoProfileReason(const SProfile& profile)
{
    CStdStr reason = "no ISO15745Profile whose ProfileHeader names the ProfileIdentification \"CAN comm net profile\" "
                     "or the ProfileClassID \"CommunicationNetwork\"";
    if (profile.device)
    {
        // The number named in the message counts from 0, as the device numbers of the public
        // methods do.
        CStdStr device;
        device.Format(" and whose ApplicationLayers has the communicationEntityType \"interconnection\" for device %u",
                      static_cast<unsigned>(profile.index));
        reason += device;
    }
    return reason;
}

int CXdcParameterFile::ReadNodeId()
{
    int8_t nodeId = 0;
    if (!EnterPath({"ProfileBody", "NetworkManagement", "deviceCommissioning"}))
    {
        return -1;
    }
    // CANopen node IDs run from 1 to 127 and so fit in an int8_t. A 0 or a negative value is
    // treated like a missing one, and -1 tells ResolveNodeId that there is no node ID.
    const bool read = m_handle.GetAttributeInt8("nodeID", &nodeId) && nodeId > 0;
    LeavePath(3);
    return read ? nodeId : -1;
}

void CXdcParameterFile::ReportListError(uint16_t index, uint8_t subIndex, const CStdStr& name, const CStdStr& reason)
{
    // Without a report the reason is dropped; the caller then has only the result to go by.
    if (m_report != nullptr)
    {
        m_report->AddObjectError(kObjectErrorReadingFile, index, subIndex, name, CStdStr(), ErrorCode::kBadFileContent,
                                 CStdStr(kFailedReadingParameter) + ": " + reason);
    }
}

bool CXdcParameterFile::ReadObjectList(CParameterProcessBase* process, CObjectDictionary& dictionary,
                                       const std::atomic<int>* runFlag)
{
    if (!Enter("CANopenObjectList"))
    {
        ReportListError(kNoIndex, kNoSubIndex, CStdStr(), "ApplicationLayers holds no CANopenObjectList");
        return false;
    }
    CParameterProcessBase::SetProcessText(process, "Reading ObjectDictionary from File");
    // Emptied only once the list is found. Without a CANopenObjectList the caller's entries
    // survive; with an empty one the dictionary ends up empty and the read fails.
    dictionary.Clear();
    if (!Enter(kObject))
    {
        ReportListError(kNoIndex, kNoSubIndex, CStdStr(), "CANopenObjectList holds no CANopenObject");
        return false;
    }
    bool read = true;
    do
    {
        if (!Running(runFlag))
        {
            // A stop leaves the objects read so far in the dictionary and is not an error, so read
            // stays true.
            break;
        }
        // The first object that does not read ends the list, and those before it remain in the
        // dictionary. The cursor is not brought back here; ReadProfileObjectDictionary returns it
        // to the root.
        read = ReadObject(dictionary, runFlag);
    } while (read && m_handle.GoToNextSiblingElement(kObject));
    return read;
}

bool CXdcParameterFile::ReadObject(CObjectDictionary& dictionary, const std::atomic<int>* runFlag)
{
    if (!Running(runFlag))
    {
        return true;
    }
    uint16_t index = 0;
    CStdStr name;
    int8_t objectType = 0;
    // Index and name are both read before either is judged, so the report can give whichever of
    // them was there.
    const bool indexed = m_handle.GetAttributeHexUInt16("index", &index);
    const bool named = m_handle.GetAttributeText("name", &name);
    if (!indexed || !named || !m_handle.GetAttributeInt8("objectType", &objectType))
    {
        ReportListError(indexed ? index : kNoIndex, 0, name,
                        CStdStr(kObject) + ": " +
                            MissingAttribute(!indexed ? "index" : !named ? "name" : "objectType"));
        return false;
    }
    // The presence of sub-objects decides whether the entry is structured; the objectType
    // attribute is only stored.
    if (Enter(kSubObject))
    {
        CStructuredObjectEntry entry;
        entry.SetIndex(index);
        entry.SetName(name);
        entry.m_objectType = static_cast<uint8_t>(objectType);
        bool read = true;
        do
        {
            if (!Running(runFlag))
            {
                // The object is half read at this point. It is dropped and not added, so the
                // dictionary holds no structured object with some of its sub-entries missing
                // because of a stop.
                Leave();
                return true;
            }
            read = ReadSubObject(entry, runFlag);
        } while (read && m_handle.GoToNextSiblingElement(kSubObject));
        Leave();
        if (!read)
        {
            return false;
        }
        if (!Running(runFlag))
        {
            return true;
        }
        if (!dictionary.AddEntry(&entry))
        {
            ReportStructuredObjectError(&entry, CStdStr(kInternalError));
            return false;
        }
        return true;
    }
    CObjectEntry entry;
    entry.SetIndex(index);
    // An object without sub-objects is addressed by sub-index 0, as CANopen does for a single
    // variable.
    entry.SetSubIndex(0);
    CStdStr reason;
    if (!ReadObjectAttributes(entry, runFlag, &reason))
    {
        ReportListError(index, 0, entry.m_parameterName, CStdStr(kObject) + ": " + reason);
        return false;
    }
    // After a stop ReadObjectAttributes returns true with an entry that may be incomplete, so the
    // flag is checked again before the entry is added.
    if (!Running(runFlag))
    {
        return true;
    }
    if (!dictionary.AddEntry(&entry))
    {
        ReportObjectError(kObjectErrorReadingFile, &entry, CStdStr(kInternalError));
        return false;
    }
    return true;
}

bool CXdcParameterFile::ReadSubObject(CStructuredObjectEntry& structured, const std::atomic<int>* runFlag)
{
    if (!Running(runFlag))
    {
        return true;
    }
    CObjectEntry entry;
    // The element gives its sub-index alone, so the index comes from the object around it.
    entry.SetIndex(structured.GetIndex());
    uint8_t subIndex = 0;
    CStdStr reason;
    if (!m_handle.GetAttributeHexUInt8("subIndex", &subIndex))
    {
        // Read only so that the report can name the sub-object whose sub-index is missing.
        m_handle.GetAttributeText("name", &entry.m_parameterName);
        ReportListError(entry.GetIndex(), 0, entry.m_parameterName,
                        CStdStr(kSubObject) + ": " + MissingAttribute("subIndex"));
        return false;
    }
    entry.SetSubIndex(subIndex);
    if (!ReadObjectAttributes(entry, runFlag, &reason))
    {
        ReportListError(entry.GetIndex(), subIndex, entry.m_parameterName, CStdStr(kSubObject) + ": " + reason);
        return false;
    }
    // A stop may have left this entry incomplete. That does no harm, because ReadObject then drops
    // the whole structured object.
    if (!structured.AddSubEntry(&entry))
    {
        ReportObjectError(kObjectErrorReadingFile, &entry, CStdStr(kInternalError));
        return false;
    }
    return true;
}

CStdStr CXdcParameterFile::CombineAccessType(CStdStr accessType, const CStdStr& pdoMapping)
{
    // Only plain "rw" is refined: with "TPDO" it becomes "rwr" and with "RPDO" "rww". "ro" with
    // "TPDO" stays "ro", and "rw" with "optional" stays "rw".
    if (accessType.CompareNoCase("rw") == 0)
    {
        if (pdoMapping.CompareNoCase("TPDO") == 0)
        {
            return "rwr";
        }
        if (pdoMapping.CompareNoCase("RPDO") == 0)
        {
            return "rww";
        }
    }
    return accessType;
}

// Name and object type are required. Other attributes may be missing, but one that is present and
// not accepted fails the object, with the cause in reason. A stop between the groups returns true
// with the rest unset, which the callers have to check for.
bool CXdcParameterFile::ReadObjectAttributes(CObjectEntry& entry, const std::atomic<int>* runFlag, CStdStr* reason)
{
    CStdStr text;
    int8_t objectType = 0;
    if (!m_handle.GetAttributeText("name", &text))
    {
        *reason = MissingAttribute("name");
        return false;
    }
    entry.SetName(text);
    if (!m_handle.GetAttributeInt8("objectType", &objectType))
    {
        *reason = MissingAttribute("objectType");
        return false;
    }
    entry.m_objectType = static_cast<uint8_t>(objectType);
    if (!Running(runFlag))
    {
        return true;
    }
    // Stays 0 when the attribute is missing. typed remembers whether there was a text at all,
    // since that text is needed again for the number format at the end.
    uint16_t dataType = 0;
    CStdStr dataTypeText;
    const bool typed = m_handle.GetAttributeText("dataType", &dataTypeText);
    if (typed)
    {
        m_handle.GetAttributeHexUInt16("dataType", &dataType);
    }
    // Has to be set before the actual value, whose conversion depends on the data type. The object
    // type takes part in the choice of the type.
    entry.SetDataType(ObjectDataTypeOfFile(dataType, entry.m_objectType));
    if (!Running(runFlag))
    {
        return true;
    }
    // The preset stands for a missing attribute, as "ro" does for the access type below.
    CStdStr pdoMapping = "no";
    // text still holds the attribute read before it, so a missing limit is passed on as an empty
    // text and not as that leftover.
    entry.SetLowLimitText(m_handle.GetAttributeText("lowLimit", &text) ? text : CStdStr());
    entry.SetHighLimitText(m_handle.GetAttributeText("highLimit", &text) ? text : CStdStr());
    m_handle.GetAttributeText("PDOmapping", &pdoMapping);
    if (!entry.SetPdoMappingText(pdoMapping))
    {
        *reason = AttributeReason("PDOmapping", pdoMapping, "is not a PDO mapping");
        return false;
    }
    if (!Running(runFlag))
    {
        return true;
    }
    CStdStr accessType = "ro";
    m_handle.GetAttributeText("accessType", &accessType);
    // The mapping takes part in the access type, which is why it is read first. A refusal quotes
    // the file's own text and not the combined one.
    if (!entry.SetAccessTypeText(CombineAccessType(accessType, pdoMapping)))
    {
        *reason = AttributeReason("accessType", accessType, "is not an access type");
        return false;
    }
    if (!Running(runFlag))
    {
        return true;
    }
    CStdStr defaultValue;
    // The default is kept as text, with any $NODEID in it. It becomes a value only when
    // TakeProfileDefaultValues is called.
    const bool hasDefault = m_handle.GetAttributeText("defaultValue", &defaultValue);
    if (!entry.SetDefaultValueText(defaultValue))
    {
        *reason = AttributeReason("defaultValue", defaultValue, "is not a value text");
        return false;
    }
    if (!Running(runFlag))
    {
        return true;
    }
    // A missing or empty actualValue leaves the entry without a value, and that is what later lets
    // a default take its place.
    if (m_handle.GetAttributeText("actualValue", &text) && !text.empty() &&
        !SetValueFromAttribute(entry, "actualValue", text, reason))
    {
        return false;
    }
    if (!Running(runFlag))
    {
        return true;
    }
    // Four hexadecimal digits, as the object flags are written.
    uint32_t objFlags = 0;
    if (m_handle.GetAttributeText("objFlags", &text))
    {
        // Read as hexadecimal and handed on as decimal text: "0010" becomes 16 and is passed as
        // "16".
        objFlags = static_cast<uint32_t>(XmlStrtol32(text.c_str(), 16));
    }
    entry.SetObjFlagsText(std::to_string(objFlags));
    if (!Running(runFlag))
    {
        return true;
    }
    // The way the default is written decides the number format. The data type's text is the
    // fallback when there is no default or no format can be taken from it.
    if (!(hasDefault && entry.SetNumberFormatFromText(defaultValue)) && typed)
    {
        entry.SetNumberFormatFromText(dataTypeText);
    }
    return true;
}

bool CXdcParameterFile::SetValueFromAttribute(CObjectEntry& entry, const char* attribute, const CStdStr& text,
                                              CStdStr* reason) const
{
    CStdStr value;
    // Uses the node ID of the profile that was read last, so m_nodeId must be set before this is
    // called. With node 5, "$NODEID+0x200" reaches the entry as "0x205".
    if (!ResolveNodeId(text, m_nodeId, &value))
    {
        *reason = AttributeReason(attribute, text,
                                  m_nodeId < 0 ? "names $NODEID, and deviceCommissioning gives no nodeID"
                                               : "is not $NODEID with a number added");
        return false;
    }
    if (!entry.SetValueText(value))
    {
        // An unknown data type gets its own wording, because there the fault lies with the type
        // and not with the text.
        CStdStr why = "is of a data type whose values the object model does not carry";
        if (entry.m_dataType != DataTypeUnknown)
        {
            why.Format("does not convert to the data type %.4X", static_cast<unsigned>(entry.m_dataType));
        }
        *reason = AttributeReason(attribute, text, why);
        return false;
    }
    return true;
}

int CXdcParameterFile::TakeDefaultValues(CObjectDictionary& dictionary)
{
    return TakeProfileDefaultValues(kSlaveProfile, dictionary);
}

int CXdcParameterFile::TakeDeviceDefaultValues(uint32_t device, CObjectDictionary& dictionary)
{
    return TakeProfileDefaultValues(DeviceProfile(device), dictionary);
}

int CXdcParameterFile::TakeProfileDefaultValues(const SProfile& profile, CObjectDictionary& dictionary)
{
    // Read anew, since another profile may have been read in between. Without the profile it is
    // -1: defaults that are plain numbers are still taken, while those that name $NODEID fail and
    // are reported.
    m_nodeId = GoToProfile(profile) ? ReadNodeId() : -1;
    ToRoot();
    bool taken = true;
    const auto entries = CObjectEntryIterator::Create(&dictionary);
    for (bool more = entries->First(); more; more = entries->Next())
    {
        CObjectEntry* entry = entries->GetCurrent();
        // Read-only and write-only entries take none: the one is not written, and the other is
        // a command whose default the library's own files give without meaning it as a value.
        if (entry == nullptr || !entry->m_value.empty() || entry->m_defaultValue.empty() ||
            (entry->m_accessType != AccessRW && entry->m_accessType != AccessRWR &&
             entry->m_accessType != AccessRWW) ||
            entry->m_dataType == DataTypeDomain || entry->m_dataType == DataTypeStruct)
        {
            // An entry that already has a value keeps it, so an actual value from the file goes
            // before the default.
            continue;
        }
        CStdStr reason;
        if (!SetValueFromAttribute(*entry, "defaultValue", entry->m_defaultValue, &reason))
        {
            ReportListError(entry->GetIndex(), entry->GetSubIndex(), entry->m_parameterName, reason);
            // The loop goes on after a default that does not convert, so one call reports all of
            // them and takes the rest.
            taken = false;
        }
    }
    return taken ? 1 : 0;
}

int CXdcParameterFile::WriteObjectDictionary(CParameterProcessBase* process, CObjectDictionary& dictionary,
                                             const std::atomic<int>* runFlag)
{
    return WriteProfileObjectDictionary(process, kSlaveProfile, dictionary, runFlag);
}

int CXdcParameterFile::WriteDeviceObjectDictionary(CParameterProcessBase* process, uint32_t device,
                                                   CObjectDictionary& dictionary, const std::atomic<int>* runFlag)
{
    return WriteProfileObjectDictionary(process, DeviceProfile(device), dictionary, runFlag);
}

int CXdcParameterFile::WriteProfileObjectDictionary(CParameterProcessBase* process, const SProfile& profile,
                                                    CObjectDictionary& dictionary, const std::atomic<int>* runFlag)
{
    // The && chain stops at the first part that fails, and ToRoot then brings the cursor back from
    // whatever depth was reached.
    const bool written = GoToProfile(profile) && EnterPath({"ProfileBody", "ApplicationLayers"}) &&
                         WriteObjectValues(process, dictionary, runFlag);
    ToRoot();
    return written ? 1 : 0;
}

bool CXdcParameterFile::WriteObjectValues(CParameterProcessBase* process, CObjectDictionary& dictionary,
                                          const std::atomic<int>* runFlag)
{
    if (!Enter("CANopenObjectList") || !Enter(kObject))
    {
        // A document without a list or without objects has no place for values, and that counts as
        // written.
        return true;
    }
    // Puts the cursor on the first element that has a key, which FindObjectElement needs as its
    // starting point.
    EnterObject();
    CParameterProcessBase::SetProcessText(process, "Writing ObjectDictionary to File");
    bool failed = false;
    const auto entries = CObjectEntryIterator::Create(&dictionary);
    for (bool more = entries->First(); more; more = entries->Next())
    {
        CObjectEntry* entry = entries->GetCurrent();
        if (entry == nullptr)
        {
            continue;
        }
        // A failure or a stop ends the writing at the next entry. A failure at the very last entry
        // is caught by the return after the loop.
        if (failed || !Running(runFlag))
        {
            return false;
        }
        CStdStr value;
        // The element is looked up for entries without a writable value too, so an entry the file
        // does not list is an error in either case. Such entries keep the actualValue the document
        // already had.
        if (!FindObjectElement(entry->GetIndex(), entry->GetSubIndex(), runFlag) ||
            (GetFileValueText(*entry, &value) && !m_handle.SetAttributeText("actualValue", value)))
        {
            ReportObjectError(kObjectErrorWritingFile, entry, CStdStr(kInternalError));
            failed = true;
        }
    }
    return !failed;
}

bool CXdcParameterFile::EnterObject()
{
    // The index is kept in m_objectIndex because a sub-object's element does not repeat it.
    // Whoever moves the cursor to another object has to come through here, or the keys of its
    // sub-objects would carry the old index.
    if (!m_handle.GetAttributeHexUInt16("index", &m_objectIndex))
    {
        return false;
    }
    // The result is ignored on purpose: without sub-objects the cursor stays on the object, which
    // is then the element with the key.
    Enter(kSubObject);
    return true;
}

bool CXdcParameterFile::GetCurrentObjectKey(uint16_t* index, uint8_t* subIndex)
{
    // On a sub-object the index comes from EnterObject and the sub-index from the element; on an
    // object the sub-index is 0. On any other element there is no key and the answer is false.
    if (m_document->IsCurrentElementTag("<CANopenSubObject>"))
    {
        *index = m_objectIndex;
        return m_handle.GetAttributeHexUInt8("subIndex", subIndex);
    }
    *subIndex = 0;
    return m_document->IsCurrentElementTag("<CANopenObject>") && m_handle.GetAttributeHexUInt16("index", index);
}

bool CXdcParameterFile::StepToNextObjectElement()
{
    if (m_document->IsCurrentElementTag("<CANopenSubObject>"))
    {
        // The order of the walk is the sub-objects of one object, then the next object. An object
        // that has sub-objects is not a stop of its own.
        if (m_handle.GoToNextSiblingElement(kSubObject))
        {
            return true;
        }
        // Up from the last sub-object to its object, whose next sibling is wanted.
        Leave();
    }
    if (!m_handle.GoToNextSiblingElement(kObject))
    {
        // After the last object the search goes on from the list's first.
        Leave();
        if (!Enter(kObject))
        {
            return false;
        }
    }
    return EnterObject();
}

bool CXdcParameterFile::FindObjectElement(uint16_t index, uint8_t subIndex, const std::atomic<int>* runFlag)
{
    // Searches in a ring from the present element, so entries in the order of the file are each
    // found after one step. With 1000, 1018/0 and 1018/1 in the file, a search for 1000 from
    // 1018/1 wraps to the start and finds it. A search for 2000 from 1018/0 passes 1018/1 and
    // 1000, comes back to 1018/0 and gives up.
    uint16_t startIndex = 0;
    uint8_t startSubIndex = 0;
    if (!GetCurrentObjectKey(&startIndex, &startSubIndex))
    {
        return false;
    }
    if (startIndex == index && startSubIndex == subIndex)
    {
        return true;
    }
    // A stop ends the loop too and gives false, the same answer as for an element that is not
    // there.
    while (Running(runFlag) && StepToNextObjectElement())
    {
        uint16_t currentIndex = 0;
        uint8_t currentSubIndex = 0;
        if (!GetCurrentObjectKey(&currentIndex, &currentSubIndex))
        {
            // An element whose index or sub-index does not read ends the search, even if the
            // wanted one stands further on.
            return false;
        }
        if (currentIndex == index && currentSubIndex == subIndex)
        {
            return true;
        }
        if (currentIndex == startIndex && currentSubIndex == startSubIndex)
        {
            // Back at the start: the element is not in the list, and the cursor stands where the
            // search began.
            return false;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// File information, commissioning, dummy usage

int CXdcParameterFile::ReadFileInfo(CParameterProcessBase*, CFileInfo& info, const std::atomic<int>* runFlag)
{
    return ReadProfileFileInfo(kSlaveProfile, info, runFlag);
}

int CXdcParameterFile::ReadDeviceFileInfo(CParameterProcessBase*, uint32_t device, CFileInfo& info,
                                          const std::atomic<int>* runFlag)
{
    return ReadProfileFileInfo(DeviceProfile(device), info, runFlag);
}

int CXdcParameterFile::ReadProfileFileInfo(const SProfile& profile, CFileInfo& info, const std::atomic<int>* runFlag)
{
    if (!GoToProfile(profile) || !Enter("ProfileBody"))
    {
        ToRoot();
        return 0;
    }
    CStdStr text;
    // A date at 01:00:00, 1 January 1970 when it is optional and missing.
    const auto takeDate = [&](const char* name, bool required, void (CFileInfo::*set)(const int64_t*)) {
        SDateTime date{1970, 1, 1, 1, 0, 0};
        int64_t time = 0;
        // An optional date may be missing, but one that is present has to read; the preset is no
        // substitute for a wrong one.
        const bool present = m_handle.GetAttributeText(name, &text);
        if ((present && !ReadDateAttribute(name, &date)) || (!present && required) ||
            !LocalTimeToCalendarTime(date.year, date.month, date.day, 1, 0, 0, &time))
        {
            return false;
        }
        (info.*set)(&time);
        return true;
    };
    // A time of day, 01:00:00 when it is missing, on the date the record holds: combined before it
    // is converted, so that no time of day falls before the start of the calendar.
    const auto takeTime = [&](const char* name, const int64_t& onDate, void (CFileInfo::*set)(const int64_t*)) {
        SDateTime clock{1970, 1, 1, 1, 0, 0};
        std::tm day{};
        int64_t time = 0;
        // std::tm counts years from 1900 and months from 0, hence the two additions. The day comes
        // from the record and only the clock from the attribute: a record at 2020-05-17 01:00:00
        // with "14:30:00" becomes 2020-05-17 14:30:00.
        if ((m_handle.GetAttributeText(name, &text) && !ReadTimeAttribute(name, &clock)) ||
            !CalendarTimeToLocalTime(onDate, &day) ||
            !LocalTimeToCalendarTime(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday, clock.hour, clock.minute,
                                     clock.second, &time))
        {
            return false;
        }
        (info.*set)(&time);
        return true;
    };
    int8_t version = 0;
    // File name, creator, creation date and file version are required; the times, the modifier and
    // the modification date may be missing. Each date step has to come before its time step, which
    // takes the day from the record the date step has just filled.
    const bool read = RunSteps(
        {[&] { return m_handle.GetAttributeText("fileName", &text) && (info.SetFileName(text), true); },
         [&] { return m_handle.GetAttributeText("fileCreator", &text) && (info.SetCreatedBy(text), true); },
         [&] { return takeDate("fileCreationDate", true, &CFileInfo::SetCreationDate); },
         [&] { return takeTime("fileCreationTime", info.CreationTime, &CFileInfo::SetCreationTime); },
         [&] {
             info.SetModifiedBy(m_handle.GetAttributeText("fileModifiedBy", &text) ? text : CStdStr());
             return true;
         },
         [&] { return takeDate("fileModificationDate", false, &CFileInfo::SetModificationDate); },
         [&] { return takeTime("fileModificationTime", info.ModificationTime, &CFileInfo::SetModificationTime); },
         [&] {
             if (!m_handle.GetAttributeInt8("fileVersion", &version))
             {
                 return false;
             }
             info.FileVersion = static_cast<uint8_t>(version);
             // Not read from the file: the record gets this fixed version.
             info.SetEdsVersion("4.0");
             return true;
         }},
        runFlag);
    ToRoot();
    return read ? 1 : 0;
}

bool CXdcParameterFile::ReadDateAttribute(std::string_view name, SDateTime* date)
{
    CStdStr text;
    if (!m_handle.GetAttributeText(name, &text))
    {
        return false;
    }
    const std::string_view view(text);
    // Goes by position: in "2020-05-17" the year is the first four characters, the month the two
    // from position 5 and the day the last two. Single digits do not pass: "2020-5-7" ends in
    // "-7", which gives day 0.
    const int year = LeadingNumber(view.substr(0, 4));
    const int month = view.size() > 5 ? LeadingNumber(view.substr(5, 2)) : 0;
    const int day = LeadingNumber(view.size() > 2 ? view.substr(view.size() - 2) : view);
    // Years before 1970 are refused because the calendar time starts there. The day is checked
    // against 31 only, not against the length of the month.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31)
    {
        return false;
    }
    // Written only after all parts have passed, so a failed read leaves the caller's preset whole.
    date->year = year;
    date->month = month;
    date->day = day;
    return true;
}

bool CXdcParameterFile::ReadTimeAttribute(std::string_view name, SDateTime* time)
{
    CStdStr text;
    if (!m_handle.GetAttributeText(name, &text))
    {
        return false;
    }
    const std::string_view view(text);
    // By position again: "14:30:05" gives 14 from the front, 30 from position 3 and 5 from the
    // last two characters.
    const int hour = LeadingNumber(view.substr(0, 2));
    const int minute = view.size() > 3 ? LeadingNumber(view.substr(3, 2)) : 0;
    const int second = LeadingNumber(view.size() > 2 ? view.substr(view.size() - 2) : view);
    if (hour > 23 || minute > 59 || second > 59)
    {
        return false;
    }
    time->hour = hour;
    time->minute = minute;
    time->second = second;
    return true;
}

bool CXdcParameterFile::WriteDateAttribute(const char* name, int64_t time)
{
    std::tm fields{};
    char text[128];
    // Local time in the form that ReadDateAttribute takes apart by position, so the two have to
    // change together. A time that does not convert leaves the attribute as it was.
    return CalendarTimeToLocalTime(time, &fields) && std::strftime(text, sizeof text, "%Y-%m-%d", &fields) != 0 &&
           m_handle.SetAttributeText(name, text);
}

bool CXdcParameterFile::WriteTimeAttribute(const char* name, int64_t time)
{
    std::tm fields{};
    char text[128];
    // Local time as well, with two digits for each part, as ReadTimeAttribute expects.
    return CalendarTimeToLocalTime(time, &fields) && std::strftime(text, sizeof text, "%H:%M:%S", &fields) != 0 &&
           m_handle.SetAttributeText(name, text);
}

int CXdcParameterFile::WriteFileInfo(CParameterProcessBase*, CFileInfo& info, const std::atomic<int>* runFlag)
{
    // The description goes into the comment attribute of the main device's profile only; a further
    // device passes false.
    return WriteProfileFileInfo(kSlaveProfile, true, info, runFlag);
}

int CXdcParameterFile::WriteDeviceFileInfo(uint32_t device, CFileInfo& info, const std::atomic<int>* runFlag)
{
    return WriteProfileFileInfo(DeviceProfile(device), false, info, runFlag);
}

int CXdcParameterFile::WriteProfileFileInfo(const SProfile& profile, bool withComment, const CFileInfo& info,
                                            const std::atomic<int>* runFlag)
{
    if (!GoToProfile(profile) || !Enter("ProfileBody"))
    {
        ToRoot();
        return 0;
    }
    // Wrapped in a lambda that is called at once, so that all the early returns still pass through
    // ToRoot. Unlike the reading, a stop here counts as not written.
    const bool written = [&] {
        // These four end the writing when they fail; the times and the modifier do not.
        if (!Running(runFlag) || !m_handle.SetAttributeText("fileName", info.FileName) || !Running(runFlag) ||
            !m_handle.SetAttributeText("fileCreator", info.CreatedBy) || !Running(runFlag) ||
            (withComment && (!m_handle.SetAttributeText("comment", info.Description) || !Running(runFlag))) ||
            !WriteDateAttribute("fileCreationDate", info.CreationTime) || !Running(runFlag))
        {
            return false;
        }
        // The result is ignored, so a time that does not convert keeps the document's old text and
        // the writing goes on.
        WriteTimeAttribute("fileCreationTime", info.CreationTime);
        if (!Running(runFlag))
        {
            return false;
        }
        m_handle.SetAttributeText("fileModifiedBy", info.ModifiedBy);
        if (!Running(runFlag))
        {
            return false;
        }
        WriteDateAttribute("fileModificationDate", info.ModificationTime);
        if (!Running(runFlag))
        {
            return false;
        }
        WriteTimeAttribute("fileModificationTime", info.ModificationTime);
        return Running(runFlag) && m_handle.SetAttributeText("fileVersion", Decimal(info.FileVersion));
    }();
    ToRoot();
    return written ? 1 : 0;
}

int CXdcParameterFile::ReadDeviceCommissioning(CParameterProcessBase*, CDeviceCommissioning& commissioning,
                                               const std::atomic<int>* runFlag)
{
    return ReadProfileCommissioning(kSlaveProfile, commissioning, runFlag);
}

int CXdcParameterFile::ReadCommissioningOfDevice(uint32_t device, CDeviceCommissioning& commissioning,
                                                 const std::atomic<int>* runFlag)
{
    return ReadProfileCommissioning(DeviceProfile(device), commissioning, runFlag);
}

int CXdcParameterFile::ReadProfileCommissioning(const SProfile& profile, CDeviceCommissioning& commissioning,
                                                const std::atomic<int>* runFlag)
{
    // A stop after the element was found counts as read, although the record is left unchanged.
    const bool read = GoToProfile(profile) && EnterPath({"ProfileBody", "NetworkManagement", "deviceCommissioning"}) &&
                      (!Running(runFlag) || ReadCommissioningAttributes(commissioning));
    ToRoot();
    return read ? 1 : 0;
}

bool CXdcParameterFile::ReadCommissioningAttributes(CDeviceCommissioning& commissioning)
{
    int8_t nodeId = 0;
    int32_t number = 0;
    CStdStr text;
    // All six attributes are required. They are taken one after the other, so those before the
    // first missing one have already reached the record when this fails.
    if (!m_handle.GetAttributeInt8("nodeID", &nodeId))
    {
        return false;
    }
    commissioning.NodeID = static_cast<uint8_t>(nodeId);
    if (!m_handle.GetAttributeText("nodeName", &text))
    {
        return false;
    }
    commissioning.SetNodeName(text);
    if (!m_handle.GetAttributeInt32("actualBaudRate", &number))
    {
        return false;
    }
    commissioning.Baudrate = static_cast<uint32_t>(number);
    if (!m_handle.GetAttributeInt32("networkNumber", &number))
    {
        return false;
    }
    commissioning.NetNumber = static_cast<uint32_t>(number);
    if (!m_handle.GetAttributeText("networkName", &text))
    {
        return false;
    }
    commissioning.SetNetworkName(text);
    if (!m_handle.GetAttributeText("CANopenManager", &text) || text.empty())
    {
        return false;
    }
    // Compared without regard to letter case, since the writer puts "TRUE" and "FALSE" in capitals
    // while other flags in the document are in small letters.
    commissioning.CANopenManager = text.CompareNoCase("true") == 0 ? 1 : 0;
    return true;
}

int CXdcParameterFile::WriteDeviceCommissioning(CParameterProcessBase*, CDeviceCommissioning& commissioning,
                                                const std::atomic<int>* runFlag)
{
    return WriteProfileCommissioning(kSlaveProfile, commissioning, runFlag);
}

int CXdcParameterFile::WriteCommissioningOfDevice(uint32_t device, CDeviceCommissioning& commissioning,
                                                  const std::atomic<int>* runFlag)
{
    return WriteProfileCommissioning(DeviceProfile(device), commissioning, runFlag);
}

int CXdcParameterFile::WriteProfileCommissioning(const SProfile& profile, const CDeviceCommissioning& commissioning,
                                                 const std::atomic<int>* runFlag)
{
    bool written = false;
    if (GoToProfile(profile) && EnterPath({"ProfileBody", "NetworkManagement"}))
    {
        // A missing deviceCommissioning is created, and the cursor is inside the element either
        // way. NetworkManagement itself is not created; a profile without it makes the write fail.
        if (Enter("deviceCommissioning") || m_handle.AddChildElement("deviceCommissioning"))
        {
            written = WriteCommissioningAttributes(commissioning, runFlag);
        }
    }
    ToRoot();
    return written ? 1 : 0;
}

bool CXdcParameterFile::WriteCommissioningAttributes(const CDeviceCommissioning& commissioning,
                                                     const std::atomic<int>* runFlag)
{
    const std::pair<const char*, CStdStr> attributes[] = {
        {"nodeID", Decimal(commissioning.NodeID)},
        {"nodeName", commissioning.NodeName},
        {"actualBaudRate", Decimal(commissioning.Baudrate)},
        {"networkNumber", Decimal(commissioning.NetNumber)},
        {"networkName", commissioning.NetworkName},
        {"CANopenManager", commissioning.CANopenManager != 0 ? "TRUE" : "FALSE"},
    };
    for (const auto& [name, value] : attributes)
    {
        // A stop between two attributes gives false, with those before it already changed in the
        // document.
        if (!Running(runFlag) || !m_handle.SetAttributeText(name, value))
        {
            return false;
        }
    }
    return true;
}

int CXdcParameterFile::ReadDummyUsage(CDummyUsage& usage)
{
    return ReadProfileDummyUsage(kSlaveProfile, usage);
}

int CXdcParameterFile::ReadDeviceDummyUsage(uint32_t device, CDummyUsage& usage)
{
    return ReadProfileDummyUsage(DeviceProfile(device), usage);
}

int CXdcParameterFile::ReadProfileDummyUsage(const SProfile& profile, CDummyUsage& usage)
{
    // A profile without dummyUsage is a failure, while an empty dummyUsage succeeds and leaves the
    // fields as they were.
    if (!GoToProfile(profile) || !EnterPath({"ProfileBody", "ApplicationLayers", "dummyUsage"}))
    {
        ToRoot();
        return 0;
    }
    if (Enter("dummy"))
    {
        do
        {
            CStdStr entry;
            if (!m_handle.GetAttributeText("entry", &entry))
            {
                continue;
            }
            for (size_t field = 0; field < usage.dummies.size(); ++field)
            {
                CStdStr dummyName;
                // The names count from 1 and the fields from 0: "Dummy0005=1" is matched at field
                // 4 and sets it to 1.
                dummyName.Format("Dummy%04zu", field + 1);
                if (entry.find(dummyName) == CStdStr::npos)
                {
                    continue;
                }
                // An entry without a number after its "=" leaves the field as it was.
                const size_t equals = entry.find('=');
                const std::string_view number =
                    equals != CStdStr::npos ? std::string_view(entry).substr(equals + 1) : std::string_view();
                // The first character must be a digit because LeadingNumber gives 0 for a text
                // without one, which would look like a real 0. Numbers above 255 do not fit the
                // field and are passed over.
                if (!number.empty() && number[0] >= '0' && number[0] <= '9' && LeadingNumber(number) <= 0xFF)
                {
                    usage.dummies[field] = static_cast<uint8_t>(LeadingNumber(number));
                }
                // One entry names one field, so the search ends at the first match.
                break;
            }
        } while (m_handle.GoToNextSiblingElement("dummy"));
    }
    ToRoot();
    return 1;
}

int CXdcParameterFile::WriteDummyUsage(const CDummyUsage& usage)
{
    return WriteProfileDummyUsage(kSlaveProfile, usage);
}

int CXdcParameterFile::WriteDeviceDummyUsage(uint32_t device, const CDummyUsage& usage)
{
    return WriteProfileDummyUsage(DeviceProfile(device), usage);
}

int CXdcParameterFile::WriteProfileDummyUsage(const SProfile& profile, const CDummyUsage& usage)
{
    if (!GoToProfile(profile) || !EnterPath({"ProfileBody", "ApplicationLayers"}))
    {
        ToRoot();
        return 0;
    }
    // The old element is dropped first; otherwise a second dummyUsage would stand behind it, and
    // reading would go on finding the first.
    m_document->RemoveChildElement("dummyUsage");
    const bool added = m_handle.AddChildElement("dummyUsage");
    if (added)
    {
        for (size_t field = 0; field < usage.dummies.size(); ++field)
        {
            CStdStr entry;
            // Field 0 with the value 1 becomes "Dummy0001=1", the form that ReadProfileDummyUsage
            // looks for. All fields are written, those with 0 too.
            entry.Format("Dummy%04zu=%i", field + 1, static_cast<int>(usage.dummies[field]));
            if (m_handle.AddChildElement("dummy"))
            {
                m_handle.SetAttributeText("entry", entry);
                Leave();
            }
        }
    }
    ToRoot();
    // Only the new dummyUsage element decides the result; an entry that could not be added is left
    // out without failing it.
    return added ? 1 : 0;
}
