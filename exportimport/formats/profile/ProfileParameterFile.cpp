/*
 * Parses an XML profile into m_document, has the subclass cut it down and later prints that same
 * document back to a file. Load is ParseFile followed by ReduceDocument, and subclasses build
 * their reduction from ReduceParameters, ReadBackupTemplates, HasBackup and IsInFilter. These
 * helpers work through a CXmlHandle attached to the document's own parser, so a path selected on
 * the parser is where the handle starts. Whatever is changed in m_document between Load and Store
 * ends up in the file.
 */
#include "exportimport/formats/profile/ProfileParameterFile.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/File.h"
#include "core/xml/XmlHandle.h"
#include "core/xml/XmlParser.h"
#include "exportimport/engine/ParameterProcessBase.h"
#include "exportimport/formats/profile/ProfileDocumentReader.h"
#include "parameters/description/DescriptionText.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterFlags.h"
#include "parameters/model/ParameterTemplates.h"

#include <vector>

namespace
{
constexpr unsigned kLoadingFile = 9259;
constexpr unsigned kStoringFile = 9260;
constexpr unsigned kErrorStoringFile = 9264;
constexpr unsigned kFailedParsingFile = 9292;
// Ends with a slash because ReduceParameters appends the relative paths directly.
const CStdStr kProfile("/ProfileContainer/Profile/");
const CStdStr kParameterList("/ProfileContainer/Profile/ProfileBody/ApplicationProcess/parameterList");
const CStdStr kTemplateList("/ProfileContainer/Profile/ProfileBody/ApplicationProcess/templateList");
}

CProfileParameterFile::CProfileParameterFile()
{
    m_textFormat = 1;
}

CProfileParameterFile::~CProfileParameterFile() = default;

void CProfileParameterFile::SetLabelLanguage(const CStdStr& language)
{
    m_labelLanguage = language;
}

int CProfileParameterFile::Load(CParameterProcessBase* process, CFile& file, const std::atomic<int>*)
{
    if (!ParseFile(process, file, nullptr))
    {
        return 0;
    }
    // The result needs no check: ReduceParameters is false only without a document, and ParseFile
    // has just made one.
    ReduceDocument();
    return 1;
}

bool CProfileParameterFile::ParseFile(CParameterProcessBase* process, CFile& file, std::string* text)
{
    // The old document goes before anything is read, so after a short read the document is empty
    // rather than the previous file's. Pointers taken from GetDocument earlier are invalid from
    // here on.
    m_document = std::make_unique<XML_PARSER>();
    CParameterProcessBase::SetProcessText(process, CStdStr(kLoadingFile));
    file.SeekToBegin();
    const uint64_t length = file.GetLength();
    // The extra byte keeps the buffer non-empty for a file of length 0 and puts a zero after the
    // text; the calls below still get the length without it.
    std::vector<char> bytes(static_cast<size_t>(length) + 1, '\0');
    if (file.Read(bytes.data(), static_cast<size_t>(length)) != length)
    {
        return false;
    }
    // The description reader's rule: UTF-8 with or without a byte order mark, UTF-16 with one,
    // or a declared single-byte encoding, all made UTF-8.
    std::string converted;
    // A view owns no characters, so bytes and converted must stay alive and unchanged until the
    // parse and the copy into text are done.
    std::string_view utf8;
    CStdStr error;
    // A zero character inside the text counts as a failed decoding and takes the same error path
    // as text that does not parse.
    const bool decoded = DescriptionTextToUtf8(bytes.data(), static_cast<size_t>(length), &converted, &utf8, &error) &&
                         utf8.find('\0') == std::string_view::npos;
    if (!decoded || !m_document->ParseBuffer(utf8.data(), utf8.size()))
    {
        // The parser keeps the nodes it had read before the error; the document stays, empty.
        m_document = std::make_unique<XML_PARSER>();
        ReportFileError(kFileErrorLoading, file.GetFilePath(), CStdStr(kFailedParsingFile));
        return false;
    }
    // After a conversion the XML declaration still names the encoding the file came in, which
    // would be wrong for the UTF-8 that Store writes.
    if (!converted.empty())
    {
        m_document->ReplaceDeclaredEncoding("UTF-8");
    }
    if (text != nullptr)
    {
        text->assign(utf8);
    }
    return true;
}

int CProfileParameterFile::Store(CParameterProcessBase* process, CFile& file, const std::atomic<int>*)
{
    if (!m_document)
    {
        return 0;
    }
    CParameterProcessBase::SetProcessText(process, CStdStr(kStoringFile));
    CStdStr text;
    // A document left empty by a failed load prints as nothing, which is no file.
    if (m_document->ResetCursor() == nullptr)
    {
        ReportFileError(kFileErrorStoring, file.GetFilePath(), CStdStr(kErrorStoringFile));
        return 0;
    }
    // A text from the device or the caller that XML cannot carry would make the file unreadable.
    if (!m_document->SaveToText(&text))
    {
        ReportFileError(kFileErrorStoring, file.GetFilePath(), m_document->GetSaveError(),
                        ErrorCode::kFailedSavingData);
        return 0;
    }
    // The file is emptied only now that the whole text has been printed to memory, so either
    // failure above leaves its old content in place.
    file.SetLength(0);
    file.SeekToBegin();
    file.Write(text.data(), text.size());
    return 1;
}

bool CProfileParameterFile::ReduceParameters(std::initializer_list<const char*> paths,
                                             const std::function<bool(CXmlHandle&)>& keep, bool dropDisplayFormat)
{
    if (!m_document)
    {
        return false;
    }
    CXmlHandle cursor;
    cursor.AttachParser(m_document.get());
    for (const char* path : paths)
    {
        // A path such as "ProfileHeader/SecurityCode" becomes
        // "/ProfileContainer/Profile/ProfileHeader/SecurityCode".
        m_document->RemoveElementByPath(kProfile + path);
    }
    // A profile without a parameterList, or with no parameter in it, has nothing to walk and
    // counts as reduced.
    if (!m_document->SelectElementByPath(kParameterList) || !cursor.GoToChildElement("parameter", 0))
    {
        cursor.ResetCursor();
        return true;
    }
    bool more = true;
    // With parameters A, B and C and only B refused, A is stripped and the cursor steps to B;
    // unlinking B already puts the cursor on C, so a further step there would skip C.
    while (more)
    {
        // The callback may move the cursor but has to bring it back to the parameter, because the
        // removals and the step to the sibling start from there.
        if (keep(cursor))
        {
            for (const char* child : {"allowedValuesIDRef", "allowedValues"})
            {
                while (cursor.RemoveChildElement(child))
                {
                }
            }
            cursor.RemoveChildElement("userLevels");
            if (dropDisplayFormat)
            {
                cursor.RemoveChildElement("displayFormat");
            }
            more = cursor.GoToNextSiblingElement("parameter");
        }
        else
        {
            // The walk goes on at the element that followed, whatever its name.
            more = cursor.RemoveCurrentElement();
        }
    }
    cursor.ResetCursor();
    return true;
}

bool CProfileParameterFile::ReadBackupTemplates(CParameterTemplates& templates)
{
    if (!m_document)
    {
        return false;
    }
    CXmlHandle cursor;
    cursor.AttachParser(m_document.get());
    // The selection puts the cursor on the templateList, where the reader begins. Without that
    // list the templates are left as the caller passed them.
    if (!m_document->SelectElementByPath(kTemplateList))
    {
        return false;
    }
    const bool read = CProfileDocumentReader::ReadBackupTemplates(cursor, templates);
    cursor.ResetCursor();
    return read;
}

bool CProfileParameterFile::HasBackup(CXmlHandle& cursor, const CParameterTemplates& templates)
{
    CStdStr uniqueIDRef;
    if (!cursor.GoToChildElement("flagsIDRef", 0))
    {
        return false;
    }
    const bool named = cursor.GetAttributeText("uniqueIDRef", &uniqueIDRef);
    // Back to the parameter before the answer is given, since ReduceParameters then strips or
    // unlinks the element under the cursor.
    cursor.GoToParentElement();
    // A missing attribute or an ID that names no flags template counts as no backup.
    const CParameterFlags* flags = named ? templates.FindFlags(uniqueIDRef) : nullptr;
    return flags != nullptr && flags->GetBackup() != 0;
}

bool CProfileParameterFile::IsInFilter(CXmlHandle& cursor, const CParameterFilter& filter)
{
    CStdStr uniqueID;
    // A parameter without a uniqueID is outside the filter.
    return cursor.GetAttributeText("uniqueID", &uniqueID) && filter.ContainsUniqueId(uniqueID);
}
