/*
 * Collects what went wrong or was converted during a parameter export or import and turns it into
 * a report for the user. Add calls create or extend the network named by the last
 * SetCurrentNetwork, so the name has to be set before the records that belong to it. Rendering
 * reads this stored state in two ways: one writer builds an XML document, which a stylesheet turns
 * into HTML, and the other builds tab-separated plain text. Both take their cells from the same
 * column tables, so a change there affects both outputs. ShowReport runs the chain from the
 * content check through BuildReport to a modal viewer.
 */
#include "exportimport/engine/ParameterExportImportReportHandling.h"

#include "core/platform/ShowFileContentDlg.h"
#include "core/platform/ShowHtmlFileContentDlg.h"
#include "core/text/DvxDataConversion.h"
#include "core/platform/MemFile.h"
#include "core/platform/MessageService.h"
#include "core/xml/XmlHandle.h"
#include "core/xml/XmlParser.h"
#include "core/xml/XmlPrinter.h"
#include "core/xml/XslTransformer.h"
#include "exportimport/engine/ParameterExportImportDeviceError.h"
#include "exportimport/engine/ParameterExportImportFileError.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ReportStylesheetResource.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace
{
constexpr const char* kLineEnd = "\r\n";
constexpr unsigned kReportTitleId = 9286;
constexpr unsigned kFailedCreatingReportId = 9284;
constexpr int kHtmlViewerWidth = 800;
constexpr int kHtmlViewerHeight = 500;

// The precision in the format pads with zeros, so 0x60 with "0x%.4X" becomes "0x0060". Callers
// with 8-bit and 16-bit values rely on the widening to uint32_t, which matches the one conversion
// in the format.
CStdStr Hex(const char* format, uint32_t value)
{
    CStdStr text;
    text.Format(format, value);
    return text;
}

// An empty string stands for "no index". TextTable depends on that, because it drops a column in
// which each record gives an empty cell.
CStdStr IndexText(uint16_t index)
{
    return index == CParameterExportImportObjectError::kNoIndex ? CStdStr() : Hex("0x%.4X", index);
}

CStdStr SubIndexText(uint8_t subIndex)
{
    return subIndex == CParameterExportImportObjectError::kNoSubIndex ? CStdStr() : Hex("0x%.2X", subIndex);
}

// Only the "no code" mark is left blank; a code of 0 is still printed, as "0x00000000".
CStdStr ErrorCodeText(uint32_t code)
{
    return code == CParameterExportImportObjectError::kNoErrorCode ? CStdStr() : Hex("0x%.8X", code);
}

// Blank for 0xFFFF only. Version 0 prints as "0x0000" here, whereas VersionSuffix treats 0 as not
// set.
CStdStr VersionText(uint16_t version)
{
    return version == CParameterExportImportObjectConversion::kNoVersion ? CStdStr() : Hex("0x%.4X", version);
}

// One column of a report table: its element name in the XML document, its title and its cell.
template <typename Record>
struct SColumn
{
    const char* element;
    unsigned titleId;
    // A plain function pointer, so the lambdas in the tables cannot capture anything. TextTable
    // may call it once to test for an empty cell and again to print it, so it has to give the same
    // text both times.
    CStdStr (*cell)(const Record&);
    // Marks a column that is written only in index mode.
    bool indexColumn;
};

using ErrorColumn = SColumn<CParameterExportImportObjectError>;
using ConversionColumn = SColumn<CParameterExportImportObjectConversion>;
using AddressColumn = SColumn<CParameterExportImportDirectAddressConversion>;

// The order of the entries is the order of the labels and of the cells in both renderings. The
// element strings become XML element names, so renaming one changes the document that the
// stylesheet receives.
const ErrorColumn kErrorColumns[] = {
    {"Index", 9267, [](const CParameterExportImportObjectError& e) { return IndexText(e.index); }, true},
    {"SubIndex", 9268, [](const CParameterExportImportObjectError& e) { return SubIndexText(e.subIndex); }, true},
    {"ParameterName", 9269, [](const CParameterExportImportObjectError& e) { return e.parameterName; }, false},
    {"Value", 9270, [](const CParameterExportImportObjectError& e) { return e.value; }, false},
    {"ErrorCode", 9271, [](const CParameterExportImportObjectError& e) { return ErrorCodeText(e.errorCode); }, false},
    {"ErrorDescription", 9272, [](const CParameterExportImportObjectError& e) { return e.errorDescription; }, false},
};

// ParameterName has to stay the third entry, because WriteXmlReport passes 3 to Labels to place
// the version label right after it.
const ConversionColumn kConversionColumns[] = {
    {"Index", 9267, [](const CParameterExportImportObjectConversion& c) { return IndexText(c.index); }, true},
    {"SubIndex", 9268, [](const CParameterExportImportObjectConversion& c) { return SubIndexText(c.subIndex); }, true},
    {"ParameterName", 9269, [](const CParameterExportImportObjectConversion& c) { return c.parameterName; }, false},
    {"OldVersion", 9273, [](const CParameterExportImportObjectConversion& c) { return VersionText(c.oldVersion); }, false},
    {"NewVersion", 9274, [](const CParameterExportImportObjectConversion& c) { return VersionText(c.newVersion); }, false},
    {"OldValue", 9228, [](const CParameterExportImportObjectConversion& c) { return c.oldValue; }, false},
    {"NewValue", 9229, [](const CParameterExportImportObjectConversion& c) { return c.newValue; }, false},
};

// The plain text's direct-address columns; the XML document labels them as process objects.
const AddressColumn kAddressColumns[] = {
    {"OldName", 9275, [](const CParameterExportImportDirectAddressConversion& a) { return a.oldName; }, false},
    {"OldAddress", 9276, [](const CParameterExportImportDirectAddressConversion& a) { return a.oldDirectAddress; }, false},
    {"NewName", 9277, [](const CParameterExportImportDirectAddressConversion& a) { return a.newName; }, false},
    {"NewAddress", 9278, [](const CParameterExportImportDirectAddressConversion& a) { return a.newDirectAddress; }, false},
};

// The object errors of a network in sections of one kind each, in the order in which the sorted
// list first names a kind; each section's records stay in list order.
std::vector<std::vector<const CParameterExportImportObjectError*>> ErrorSections(
    const CParameterExportImportNetwork& network)
{
    // The pointers are borrowed from the network and hold only as long as its records do. List
    // kinds 3, 1, 3 give two sections, the first with both records of kind 3 and the second with
    // the record of kind 1.
    std::vector<std::vector<const CParameterExportImportObjectError*>> sections;
    for (const auto& error : network.GetObjectErrors())
    {
        // Calling front() is valid because a new section receives its first record in the same
        // pass that creates it; callers rely on this too when they take the kind from front().
        auto section = std::find_if(sections.begin(), sections.end(),
                                    [&](const auto& records) { return records.front()->kind == error->kind; });
        if (section == sections.end())
        {
            sections.emplace_back();
            // emplace_back can move the sections and invalidate the iterator, so it is taken again
            // from the end.
            section = sections.end() - 1;
        }
        section->push_back(error.get());
    }
    return sections;
}

// Gives a network's owned records the form that TextTable takes, which is also the form of an
// error section. Ownership stays with the network.
template <typename Record>
std::vector<const Record*> Pointers(const std::vector<std::unique_ptr<Record>>& records)
{
    std::vector<const Record*> pointers;
    for (const auto& record : records)
    {
        pointers.push_back(record.get());
    }
    return pointers;
}

// ---- XML document

// The report's texts come from devices and error texts and may hold bytes that XML cannot carry;
// the document shows them as "\xNN", so that it stays well-formed and the report is still shown.
class CXmlReportWriter
{
public:
    explicit CXmlReportWriter(CXmlHandle* handle) : m_handle(handle) {}

    // The handle is called before m_ok is tested, so elements are still opened and closed after an
    // earlier failure, while the failure itself sticks. With the operands swapped, one failure
    // would skip all later calls.
    void Open(const char* name) { m_ok = m_handle->AddChildElement(name) && m_ok; }
    void Close() { m_ok = m_handle->CloseElement() && m_ok; }
    void Text(const char* name, const CStdStr& text)
    {
        m_ok = m_handle->AddTextElement(name, WithVisibleNonXmlBytes(text)) && m_ok;
    }
    // Writes a Label element whose attribute names the column it belongs to, so a label is tied to
    // its cells by name and not by position.
    void Label(const char* element, const CStdStr& text)
    {
        Open("Label");
        m_ok = m_handle->SetAttributeText("element", element) &&
               m_handle->SetElementText(WithVisibleNonXmlBytes(text)) && m_ok;
        Close();
    }
    void LabelAndValue(const char* name, unsigned labelId, const CStdStr& value)
    {
        Open(name);
        Text("Label", CStdStr(labelId));
        Text("Value", value);
        Close();
    }
    void TitleAndDescription(const char* name, const CStdStr& title, const CStdStr& description)
    {
        Open(name);
        Text("Title", title);
        Text("Description", description);
        Close();
    }
    // The column labels; the conversions name their software versions after the parameter name.
    template <typename Record, size_t N>
    void Labels(const SColumn<Record> (&columns)[N], bool indexMode, size_t versionLabelAfter = 0)
    {
        // Positions count the whole table, including skipped index columns. With versionLabelAfter
        // 3 the version label follows the entry at position 2, ParameterName, whether or not Index
        // and SubIndex are written; 0 never matches and adds no label.
        for (size_t column = 0; column < N; ++column)
        {
            if (columns[column].indexColumn && !indexMode)
            {
                continue;
            }
            Label(columns[column].element, CStdStr(columns[column].titleId));
            if (versionLabelAfter != 0 && column + 1 == versionLabelAfter)
            {
                Label("Version", CStdStr(9265u));
            }
        }
    }
    template <typename Record, size_t N>
    void Row(const char* name, const SColumn<Record> (&columns)[N], const Record& record, bool indexMode)
    {
        // Empty cells are written as well, so the rows of a table all have the same child
        // elements. The plain text differs here, since it leaves out columns that are empty
        // throughout.
        Open(name);
        for (const auto& column : columns)
        {
            if (!column.indexColumn || indexMode)
            {
                Text(column.element, column.cell(record));
            }
        }
        Close();
    }
    void NetworkVersions(const CParameterExportImportNetwork& network)
    {
        // Written even when the versions are still 0, which gives "0x0000"; the plain text omits
        // its version suffix in that case.
        Text("OldVersion", Hex("0x%.4x", network.GetOldVersion()));
        Text("NewVersion", Hex("0x%.4x", network.GetNewVersion()));
    }
    bool Ok() const { return m_ok; }

private:
    CXmlHandle* m_handle;
    // Turns false on the first failed handle call and never returns to true, so one check at the
    // end covers the whole document.
    bool m_ok = true;
};

// ---- plain text

CStdStr Stars()
{
    CStdStr stars(117, '*');
    stars.append(kLineEnd);
    return stars;
}

// " (Software Version 0x2101 to 0x2110)" when both versions are set.
CStdStr VersionSuffix(const CParameterExportImportNetwork& network)
{
    // 0 is the value a network starts with, so a network for which SetVersions was never called
    // gets no suffix. One missing version is enough to drop it, as a range needs both ends.
    if (network.GetOldVersion() == 0 || network.GetNewVersion() == 0)
    {
        return CStdStr();
    }
    CStdStr suffix;
    suffix.Format(" (%s 0x%.4X to 0x%.4X)", CStdStr(9265u).c_str(), network.GetOldVersion(), network.GetNewVersion());
    return suffix;
}

// The header row and the rows of a table with the columns that some record fills.
template <typename Record, size_t N>
CStdStr TextTable(const SColumn<Record> (&columns)[N], const std::vector<const Record*>& records, bool indexMode,
                  bool allColumns)
{
    // The columns are chosen before anything is printed, so the header and the rows agree. If one
    // of three errors has an index, the Index column stays and the other two rows hold an empty
    // cell there; if none has one, the column goes. allColumns keeps empty columns but does not
    // bring back index columns outside index mode.
    std::array<bool, N> present{};
    for (size_t column = 0; column < N; ++column)
    {
        const bool allowed = !columns[column].indexColumn || indexMode;
        present[column] = allowed && (allColumns || std::any_of(records.begin(), records.end(), [&](const Record* r) {
                                                         return !columns[column].cell(*r).empty();
                                                     }));
    }
    CStdStr table;
    for (size_t column = 0; column < N; ++column)
    {
        if (present[column])
        {
            // A tab follows each column, the last one included, and the rows below do the same, so
            // header and cells stay aligned.
            table += CStdStr(columns[column].titleId) + "\t";
        }
    }
    table += kLineEnd;
    for (const Record* record : records)
    {
        for (size_t column = 0; column < N; ++column)
        {
            if (present[column])
            {
                table += columns[column].cell(*record) + "\t";
            }
        }
        table += kLineEnd;
    }
    return table;
}

// Callers pass the result of GetTitle and the string it fills in one call. That works because
// title is a reference, read only in this body, after all arguments have been evaluated. When the
// title is not known, the string is ignored and the line starts with the colon.
CStdStr TitledLine(bool known, const CStdStr& title, const CStdStr& description)
{
    return (known ? title : CStdStr()) + ": " + description + kLineEnd + kLineEnd + kLineEnd;
}

std::tm CurrentLocalTime()
{
    std::tm local{};
    CalendarTimeToLocalTime(static_cast<int64_t>(std::time(nullptr)), &local);
    return local;
}
}

// The owner is kept as a plain pointer and is never deleted here. Setting the clock at once means
// that FormatDate has a function to call from the start.
CParameterExportImportReportHandling::CParameterExportImportReportHandling(CParameterExportImportManager* owner)
    : m_owner(owner), m_localTime(CurrentLocalTime)
{
}

// Defined here because the header only forward-declares the error and network classes, and the
// unique_ptr members need the complete types to delete them.
CParameterExportImportReportHandling::~CParameterExportImportReportHandling() = default;

CParameterExportImportManager* CParameterExportImportReportHandling::GetOwner() const
{
    return m_owner;
}

void CParameterExportImportReportHandling::SetReportHeader(CStdStr fileText, CStdStr deviceText, CStdStr title)
{
    m_fileText = std::move(fileText);
    m_deviceText = std::move(deviceText);
    m_title = std::move(title);
}

// Pointers obtained earlier from GetFileError, GetDeviceError, GetCurrentNetwork or GetNetworks
// dangle after this call. Since the current network name stays, the next record creates a network
// of that name again.
bool CParameterExportImportReportHandling::Reset()
{
    m_networks.clear();
    m_fileError.reset();
    m_deviceError.reset();
    return true;
}

int CParameterExportImportReportHandling::AddFileError(int kind, CStdStr fileName, CStdStr description,
                                                       uint32_t errorCode)
{
    if (m_fileError != nullptr)
    {
        return 0;
    }
    m_fileError = std::make_unique<CParameterExportImportFileError>(kind, std::move(fileName), std::move(description),
                                                                    errorCode);
    return 1;
}

const CParameterExportImportFileError* CParameterExportImportReportHandling::GetFileError() const
{
    return m_fileError.get();
}

bool CParameterExportImportReportHandling::AddDeviceError(int kind, CStdStr description, uint32_t errorCode)
{
    if (m_deviceError != nullptr)
    {
        return false;
    }
    m_deviceError = std::make_unique<CParameterExportImportDeviceError>(kind, std::move(description), errorCode);
    return true;
}

uint32_t CParameterExportImportReportHandling::GetFailureCode() const
{
    if (m_fileError != nullptr)
    {
        // Once a file error is held, its code is the answer and no other record is looked at.
        return m_fileError->GetErrorCode();
    }
    // The first record with a code of its own; else the first record's kind names the cause.
    const CParameterExportImportObjectError* first = nullptr;
    // A real code on a later record beats a missing code on an earlier one: with codes 0,
    // 0xFFFFFFFF and 5 the answer is 5.
    for (const auto& network : m_networks)
    {
        for (const auto& error : network->GetObjectErrors())
        {
            if (error->errorCode != 0 && error->errorCode != CParameterExportImportObjectError::kNoErrorCode)
            {
                return error->errorCode;
            }
            // Reached only by records without a code of their own, so first is the earliest of
            // these and CodeOrCause below answers with the code of its kind.
            first = first != nullptr ? first : error.get();
        }
    }
    if (first != nullptr)
    {
        return CParameterExportImportObjectError::CodeOrCause(first->kind, first->errorCode);
    }
    if (m_deviceError != nullptr)
    {
        // A device error with code 0 carries none of its own, so its kind supplies the cause.
        return m_deviceError->GetErrorCode() != 0 ? m_deviceError->GetErrorCode()
                                                  : CParameterExportImportDeviceError::CauseCode(m_deviceError->GetKind());
    }
    return ErrorCode::kUnknownParameterExportImportFailure;
}

const CParameterExportImportDeviceError* CParameterExportImportReportHandling::GetDeviceError() const
{
    return m_deviceError.get();
}

// Only stores the name; the network itself appears with the first entry made for it. Until a name
// is set it is empty, and entries go to a network without a name, which the plain text prints
// without a heading.
void CParameterExportImportReportHandling::SetCurrentNetwork(CStdStr name)
{
    m_currentNetworkName = std::move(name);
}

// The network pointer stays valid when more networks are added, because the vector holds
// unique_ptrs and growth moves only those. Passing null is allowed and just makes sure that the
// network exists.
bool CParameterExportImportReportHandling::GetCurrentNetwork(CParameterExportImportNetwork** network)
{
    // Returning to an earlier name finds its network again, so names are unique in the list and
    // networks keep the order in which they were first used.
    auto found = std::find_if(m_networks.begin(), m_networks.end(),
                              [&](const auto& candidate) { return candidate->GetName() == m_currentNetworkName; });
    if (found == m_networks.end())
    {
        m_networks.push_back(std::make_unique<CParameterExportImportNetwork>(m_currentNetworkName));
        found = m_networks.end() - 1;
    }
    if (network != nullptr)
    {
        *network = found->get();
    }
    return true;
}

bool CParameterExportImportReportHandling::AddObjectError(int32_t kind, uint16_t index, uint8_t subIndex,
                                                          CStdStr name, CStdStr value, uint32_t errorCode,
                                                          CStdStr description)
{
    CParameterExportImportNetwork* network = nullptr;
    // The result needs no check: GetCurrentNetwork creates a missing network and fills the pointer
    // whenever its argument is not null.
    GetCurrentNetwork(&network);
    return network->AddObjectError(kind, index, subIndex, std::move(name), std::move(value), errorCode,
                                   std::move(description));
}

bool CParameterExportImportReportHandling::AddObjectConversion(uint16_t index, uint8_t subIndex, CStdStr name,
                                                               uint16_t oldVersion, uint16_t newVersion,
                                                               CStdStr oldValue, CStdStr newValue)
{
    CParameterExportImportNetwork* network = nullptr;
    GetCurrentNetwork(&network);
    return network->AddObjectConversion(index, subIndex, std::move(name), oldVersion, newVersion, std::move(oldValue),
                                        std::move(newValue));
}

// Creates the current network if needed. Versions alone are not content, so a network that gets
// nothing else is left out of the report.
void CParameterExportImportReportHandling::SetNetworkVersions(uint16_t oldVersion, uint16_t newVersion)
{
    CParameterExportImportNetwork* network = nullptr;
    GetCurrentNetwork(&network);
    network->SetVersions(oldVersion, newVersion);
}

const std::vector<std::unique_ptr<CParameterExportImportNetwork>>& CParameterExportImportReportHandling::GetNetworks()
    const
{
    return m_networks;
}

void CParameterExportImportReportHandling::SetRenderingKind(int kind)
{
    m_renderingKind = kind;
}

int CParameterExportImportReportHandling::GetRenderingKind() const
{
    return m_renderingKind;
}

void CParameterExportImportReportHandling::SetTimeSource(std::function<std::tm()> localTime)
{
    // An empty function is replaced by the clock, since calling an empty std::function in
    // FormatDate would throw.
    m_localTime = localTime ? std::move(localTime) : std::function<std::tm()>(CurrentLocalTime);
}

CStdStr CParameterExportImportReportHandling::FormatDate() const
{
    const std::tm local = m_localTime();
    char text[64] = {};
    std::strftime(text, sizeof(text), "%d.%m.%Y %H:%M", &local);
    return text;
}

// Returns false for a null target, a failed declaration, a failed element or a failed print; in
// these cases the caller's string is left as it was. Object errors come before conversions here,
// while the plain text puts the object conversions first.
bool CParameterExportImportReportHandling::WriteXmlReport(CStdStr* text)
{
    if (text == nullptr)
    {
        return false;
    }
    XML_PARSER document;
    CXmlHandle handle;
    // The handle builds into document, which is printed at the end, so both have to live through
    // the whole function.
    handle.AttachParser(&document);
    if (!handle.WriteDeclaration())
    {
        return false;
    }
    const bool indexMode = m_indexMode == 1;
    CXmlReportWriter xml(&handle);
    xml.Open("ParameterExportImportReport");
    xml.Open("ReportHeader");
    xml.Text("Title", m_title);
    xml.LabelAndValue("Date", 9287, FormatDate());
    xml.LabelAndValue("File", 9288, m_fileText);
    xml.LabelAndValue("Device", 9289, m_deviceText);
    xml.Close();
    CStdStr title;
    if (m_fileError != nullptr)
    {
        m_fileError->GetTitle(&title);
        xml.TitleAndDescription("FileErrorReport", title, m_fileError->GetDescription());
    }
    if (m_deviceError != nullptr)
    {
        m_deviceError->GetTitle(&title);
        xml.TitleAndDescription("DeviceErrorReport", title, m_deviceError->GetDescription());
    }
    for (const auto& network : m_networks)
    {
        // GetCurrentNetwork may have created networks that never received a record; these get no
        // element.
        if (!network->HasContent())
        {
            continue;
        }
        xml.Open("Network");
        xml.Text("Name", network->GetName());
        for (const auto& section : ErrorSections(*network))
        {
            // The element name tells only writing from reading, so kinds 1 and 3 share one element
            // name. They still form separate sections, each with the title of its kind.
            xml.Open(section.front()->IsWriteError() ? "WriteObjectErrorReport" : "ReadObjectErrorReport");
            section.front()->GetTitle(&title);
            xml.Text("Title", title);
            xml.Labels(kErrorColumns, indexMode);
            for (const CParameterExportImportObjectError* error : section)
            {
                xml.Row("ObjectError", kErrorColumns, *error, indexMode);
            }
            xml.Close();
        }
        if (!network->GetObjectConversions().empty())
        {
            xml.Open("ObjectConversionReport");
            xml.Text("Title", CStdStr(9279u));
            xml.Labels(kConversionColumns, indexMode, 3);
            xml.NetworkVersions(*network);
            for (const auto& conversion : network->GetObjectConversions())
            {
                xml.Row("ObjectConversion", kConversionColumns, *conversion, indexMode);
            }
            // Remarks are written inside the conversion section, so they appear only for a network
            // that has object conversions.
            if (!network->GetRemarks().empty())
            {
                xml.Text("RemarkTitle", CStdStr(9266u) + ":");
                for (const CStdStr& remark : network->GetRemarks())
                {
                    xml.Open("ObjectConversionRemark");
                    xml.Text("Remark", remark);
                    xml.Close();
                }
            }
            xml.Close();
        }
        if (!network->GetDirectAddressConversions().empty())
        {
            // These labels are written one by one because the name columns use other texts than
            // kAddressColumns: 9230 and 9301 in place of 9275 and 9277. The element names have to
            // match that table, which supplies the cells below.
            xml.Open("DirectAddressConversionReport");
            xml.Text("Title", CStdStr(9294u));
            xml.Label("Version", CStdStr(9265u));
            xml.Label("OldName", CStdStr(9230u));
            xml.Label("NewName", CStdStr(9301u));
            xml.Label("OldAddress", CStdStr(9276u));
            xml.Label("NewAddress", CStdStr(9278u));
            xml.NetworkVersions(*network);
            for (const auto& conversion : network->GetDirectAddressConversions())
            {
                xml.Row("DirectAddressConversion", kAddressColumns, *conversion, indexMode);
            }
            xml.Close();
        }
        xml.Close();
    }
    xml.Close();
    CStdStr printed;
    // The single check for all writer calls above. Printing goes to a separate string, so a
    // failure cannot leave half a document in the caller's text.
    if (!xml.Ok() || !document.SaveToText(&printed))
    {
        return false;
    }
    *text = std::move(printed);
    return true;
}

// Unlike the XML rendering, this clears the caller's string first and then appends to it directly.
// A null target is its only false result.
bool CParameterExportImportReportHandling::WriteTextReport(CStdStr* text)
{
    if (text == nullptr)
    {
        return false;
    }
    text->clear();
    const bool indexMode = m_indexMode == 1;
    *text += Stars() + m_title + kLineEnd;
    *text += CStdStr(9287u) + ": " + FormatDate() + kLineEnd;
    // An empty file or device text drops its line here; the XML document writes both entries
    // regardless.
    if (!m_fileText.empty())
    {
        *text += CStdStr(9288u) + ": " + m_fileText + kLineEnd;
    }
    if (!m_deviceText.empty())
    {
        *text += CStdStr(9289u) + ": " + m_deviceText + kLineEnd;
    }
    *text += Stars() + kLineEnd;
    CStdStr title;
    if (m_fileError != nullptr)
    {
        *text += TitledLine(m_fileError->GetTitle(&title), title, m_fileError->GetDescription());
    }
    if (m_deviceError != nullptr)
    {
        *text += TitledLine(m_deviceError->GetTitle(&title), title, m_deviceError->GetDescription());
    }
    for (const auto& network : m_networks)
    {
        if (!network->HasContent())
        {
            continue;
        }
        if (!network->GetName().empty())
        {
            *text += Stars() + network->GetName() + kLineEnd + Stars() + kLineEnd;
        }
        // Passing false to TextTable hides columns that no conversion fills, such as the version
        // columns when all versions are 0xFFFF.
        if (!network->GetObjectConversions().empty())
        {
            *text += CStdStr(9279u) + VersionSuffix(*network) + kLineEnd + kLineEnd;
            *text += TextTable(kConversionColumns, Pointers(network->GetObjectConversions()), indexMode, false);
            if (!network->GetRemarks().empty())
            {
                *text += CStdStr(9266u) + ":" + kLineEnd;
                for (const CStdStr& remark : network->GetRemarks())
                {
                    *text += remark + kLineEnd;
                }
            }
            *text += CStdStr(kLineEnd) + kLineEnd;
        }
        for (const auto& section : ErrorSections(*network))
        {
            section.front()->GetTitle(&title);
            *text += title + kLineEnd + kLineEnd;
            *text += TextTable(kErrorColumns, section, indexMode, false) + kLineEnd + kLineEnd;
        }
        // All four address columns are kept, even when empty, so old and new names and addresses
        // always stand in the same places.
        if (!network->GetDirectAddressConversions().empty())
        {
            *text += CStdStr(9294u) + VersionSuffix(*network) + kLineEnd + kLineEnd;
            *text += TextTable(kAddressColumns, Pointers(network->GetDirectAddressConversions()), indexMode, true);
            *text += CStdStr(kLineEnd) + kLineEnd;
        }
    }
    return true;
}

bool CParameterExportImportReportHandling::WriteHtmlReport(CStdStr* text)
{
    CStdStr xml;
    // Testing for null first avoids building the XML for nothing. HTML has no writer of its own:
    // what it shows comes from the XML document and the stylesheet.
    if (text == nullptr || !WriteXmlReport(&xml))
    {
        return false;
    }
    CXslTransformer transformer;
    return transformer.Transform(CStdStr(CReportStylesheetResource::GetText()), xml, text);
}

bool CParameterExportImportReportHandling::BuildReport(CMemFile* file)
{
    CStdStr text;
    // Any kind other than kRenderingText selects HTML. Rendering is finished before the file is
    // touched, so a failed rendering writes nothing to it.
    const bool rendered = m_renderingKind == kRenderingText ? WriteTextReport(&text) : WriteHtmlReport(&text);
    if (file == nullptr || !rendered)
    {
        return false;
    }
    // Writes exactly the text's bytes by size, without a terminating zero, so a reader has to go
    // by the length of the file.
    file->Write(text.data(), text.size());
    return true;
}

// A header alone, or networks without content, do not count. The test matches the one by which the
// renderings skip networks, so a report that is shown has more than its header.
bool CParameterExportImportReportHandling::HasAnythingToShow() const
{
    return m_fileError != nullptr || m_deviceError != nullptr ||
           std::any_of(m_networks.begin(), m_networks.end(), [](const auto& network) { return network->HasContent(); });
}

void CParameterExportImportReportHandling::ShowReport()
{
    if (!HasAnythingToShow())
    {
        return;
    }
    CMemFile file(1024);
    bool built = false;
    try
    {
        // Writing to the file may throw CFileException, which is treated like a failed rendering
        // and ends in the same message. Other exceptions pass through to the caller.
        built = BuildReport(&file);
    }
    catch (const CFileException&)
    {
        built = false;
    }
    if (!built)
    {
        ShowMessage(0, CStdStr(kFailedCreatingReportId));
        return;
    }
    // This has to be the same test as in BuildReport, or the viewer would get content of the other
    // format.
    if (m_renderingKind == kRenderingText)
    {
        CShowFileContentDlg viewer;
        // The viewer receives the address of the local file, which stays alive until DoModal has
        // returned.
        viewer.SetContent(CStdStr(), &file, CStdStr(kReportTitleId));
        viewer.DoModal();
    }
    else
    {
        CShowHtmlFileContentDlg viewer;
        viewer.SetContent(CStdStr(), &file, CStdStr(kReportTitleId));
        viewer.SetWindowSize(kHtmlViewerWidth, kHtmlViewerHeight);
        viewer.DoModal();
    }
}
