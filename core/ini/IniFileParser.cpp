/*
 * Reads an INI text into a list of sections, comments and empty lines that can be searched, edited
 * and written back. Load resets the state and runs Parse, which takes tokens from ReadToken,
 * itself fed by the buffered ReadChar, and leaves sections to ParseSection and ParseSectionBody.
 * Comments and empty lines after a section header belong to that section; those before the first
 * header stay at the top level. Parser and sections both remember their last hit and start the
 * next search there. Save writes the elements in list order. The lists own the elements, so
 * pointers handed out last until the element is removed.
 */
#include "core/ini/IniFileParser.h"

#include "core/platform/MessageService.h"
#include "core/text/AsciiDataConversion.h"
#include "core/text/DvxDataConversion.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace
{
// String-table ids of the syntax error messages, by the kind of token met.
constexpr unsigned int kNewLineTextId = 1090;         // "New Line detected. (Line %i/Column %i)"
constexpr unsigned int kCarriageReturnTextId = 1091;  // "CarriageReturn detected. (Line %i/Column %i)"
constexpr unsigned int kEndOfFileTextId = 1092;       // "End of file detected. (Line %i/Column %i)"
constexpr unsigned int kBadSymbolTextId = 1093;       // "Bad Symbol detected. (Line %i/Column %i): '%s'"

constexpr int kErrorMessage = 0;
// Used for writing whatever the text read had: a lone line feed is accepted by ReadToken but comes
// back as CR LF.
constexpr const char* kLineEnd = "\r\n";

// A member of the ASCII conversion that reads a key's value text into a number or a time.
template <typename T>
using TextConversion = bool (CAsciiDataConversion::*)(CStdStr, T*) const;

// Converts the value of a key of the section; a missing section or key leaves the output alone.
template <typename T>
bool GetConvertedSectionValue(CIniFileParser& parser, CIniFileParser::CSection* section, const CStdStr& key,
                              T* value, TextConversion<T> convert)
{
    CStdStr text;
    return parser.GetSectionValue(section, key, &text) && (CAsciiDataConversion().*convert)(text, value);
}

// The same for the first section with the name, found from the last hit on.
template <typename T>
bool GetConvertedValue(CIniFileParser& parser, const CStdStr& sectionName, const CStdStr& key, T* value,
                       TextConversion<T> convert)
{
    CIniFileParser::CSection* section = nullptr;
    // The section found is the sole one asked for the key; a second section with the same name is
    // not tried.
    return parser.FindSection(sectionName, &section) &&
           GetConvertedSectionValue(parser, section, key, value, convert);
}

bool WriteText(CIniStream* stream, const CStdStr& text)
{
    return stream != nullptr && stream->Write(text.data(), static_cast<uint32_t>(text.size()));
}

bool WriteLine(CIniStream* stream, const CStdStr& text)
{
    return WriteText(stream, text + kLineEnd);
}


// In value mode brackets are part of the word, so "a[1]" after "=" is one value, while in a name
// or key the "[" ends the word.
bool EndsWord(char character, bool valueMode)
{
    switch (character)
    {
    case '\n':
    case '\r':
    case ';':
    case '=':
        return true;
    case '[':
    case ']':
        return !valueMode;
    default:
        return false;
    }
}

// The blanks skipped before a token and trimmed from the end of a word: one set, so that no
// word is ever trimmed to nothing.
constexpr const char* kBlanks = " \t\v\f";

bool IsBlank(char character)
{
    // strchr also finds the terminating null of the set, so without the first test a null
    // character would count as a blank.
    return character != '\0' && std::strchr(kBlanks, character) != nullptr;
}

// Whether the text, written where a word stands, reads back as the same word: not empty (a value
// may be), without the characters that end a word, and without blanks at its ends, which reading
// skips or trims.
bool ReadsBackAsWord(const CStdStr& text, bool valueMode)
{
    if (text.empty())
    {
        return valueMode;
    }
    if (IsBlank(text.front()) || IsBlank(text.back()) || (valueMode && text.front() == '['))
    {
        return false;
    }
    return std::none_of(text.begin(), text.end(), [valueMode](char character) {
        return EndsWord(character, valueMode) || character == '=' || character == ';';
    });
}

// A comment's text must stay on its line (a lone carriage return does).
bool StaysOnItsLine(const CStdStr& text)
{
    return text.find('\n') == CStdStr::npos;
}

// Section names and keys are compared without regard to case, so "Device" and "DEVICE" are the
// same name.
bool SameName(const CStdStr& name, const CStdStr& other)
{
    return name.CompareNoCase(other.c_str()) == 0;
}

// Index of the first element from the last hit on, wrapping around once, that the test accepts.
template <typename TElement, typename TTest>
std::optional<size_t> FindFromLastHit(const std::vector<std::unique_ptr<TElement>>& elements,
                                      std::optional<size_t> lastHit, TTest test)
{
    // Without this return the remainder below would divide by zero.
    if (elements.empty())
    {
        return std::nullopt;
    }
    // The last hit itself is tested first, so asking again for the same name gives the same
    // element, even when the name occurs twice. With 5 elements and a last hit of 3 the order is
    // 3, 4, 0, 1, 2. An index that no longer lies in the list falls back to 0.
    const size_t start = (lastHit && *lastHit < elements.size()) ? *lastHit : 0;
    size_t index = start;
    do
    {
        if (test(*elements[index]))
        {
            return index;
        }
        index = (index + 1) % elements.size();
    } while (index != start);
    return std::nullopt;
}
}

CIniFileParser::CSectionElement::CSectionElement(CStdStr text) : m_text(std::move(text))
{
}

CIniFileParser::CSectionElement::~CSectionElement() = default;

// The kind tests answer false here and a derived class overrides the one for its own kind. FindKey
// relies on IsLine before it casts an element to a line.
bool CIniFileParser::CSectionElement::IsLine() const
{
    return false;
}

bool CIniFileParser::CSectionElement::IsEmptyLine() const
{
    return false;
}

bool CIniFileParser::CSectionElement::IsComment() const
{
    return false;
}

const CStdStr& CIniFileParser::CSectionElement::GetText() const
{
    return m_text;
}

// The key is kept as the text of the base class, which is why FindKey can compare GetText without
// knowing the line type.
CIniFileParser::CSectionLine::CSectionLine(CStdStr key, CStdStr value)
    : CSectionElement(std::move(key)), m_value(std::move(value))
{
}

bool CIniFileParser::CSectionLine::IsLine() const
{
    return true;
}

// The key is held to the stricter rule: "a[1]" is refused as a key but accepted as a value. A
// refusal makes the whole Save fail.
bool CIniFileParser::CSectionLine::Write(CIniStream* stream) const
{
    // A line that would not read back as this key and value is not written.
    return ReadsBackAsWord(m_text, false) && ReadsBackAsWord(m_value, true) &&
           WriteLine(stream, m_text + "=" + m_value);
}

const CStdStr& CIniFileParser::CSectionLine::GetKey() const
{
    return m_text;
}

const CStdStr& CIniFileParser::CSectionLine::GetValue() const
{
    return m_value;
}

void CIniFileParser::CSectionLine::SetValue(CStdStr value)
{
    m_value = std::move(value);
}

CIniFileParser::CSectionComment::CSectionComment(CStdStr text) : CSectionElement(std::move(text))
{
}

bool CIniFileParser::CSectionComment::IsComment() const
{
    return true;
}

// A text with a line feed is refused, since what follows the line feed would be read back as a
// line of its own.
bool CIniFileParser::CSectionComment::Write(CIniStream* stream) const
{
    return StaysOnItsLine(m_text) && WriteLine(stream, ";" + m_text);
}

bool CIniFileParser::CSectionEmptyLine::IsEmptyLine() const
{
    return true;
}

bool CIniFileParser::CSectionEmptyLine::Write(CIniStream* stream) const
{
    return WriteLine(stream, CStdStr());
}

CIniFileParser::CElement::CElement(CStdStr text) : m_text(std::move(text))
{
}

CIniFileParser::CElement::~CElement() = default;

// As with the section elements, the derived class answers true for its own kind; FindSection casts
// to a section on the strength of this test.
bool CIniFileParser::CElement::IsSection() const
{
    return false;
}

bool CIniFileParser::CElement::IsComment() const
{
    return false;
}

bool CIniFileParser::CElement::IsEmptyLine() const
{
    return false;
}

const CStdStr& CIniFileParser::CElement::GetText() const
{
    return m_text;
}

CIniFileParser::CSection::CSection(CStdStr name) : CElement(std::move(name))
{
}

bool CIniFileParser::CSection::IsSection() const
{
    return true;
}

// Stops at the first element that fails; what was written before it remains in the stream.
bool CIniFileParser::CSection::Write(CIniStream* stream) const
{
    // The name is tested as a word outside value mode, so an empty name or one with a bracket is
    // refused before anything of the section is written.
    if (!ReadsBackAsWord(m_text, false) || !WriteLine(stream, "[" + m_text + "]"))
    {
        return false;
    }
    for (const auto& element : m_elements)
    {
        if (!element->Write(stream))
        {
            return false;
        }
    }
    return true;
}

const CStdStr& CIniFileParser::CSection::GetName() const
{
    return m_text;
}

const std::vector<std::unique_ptr<CIniFileParser::CSectionElement>>& CIniFileParser::CSection::GetElements() const
{
    return m_elements;
}

// Compares the key lines alone, so a comment with the same text is not a hit. On a miss the
// caller's pointer is left as it was; a null pointer asks just whether the key exists.
bool CIniFileParser::CSection::FindKey(CStdStr key, CSectionLine** line)
{
    const auto hit = FindFromLastHit(m_elements, m_lastHit, [&key](const CSectionElement& element) {
        return element.IsLine() && SameName(element.GetText(), key);
    });
    if (!hit)
    {
        return false;
    }
    // Later insertions do not adjust this index. It merely sets where the next search begins, so a
    // shifted one cannot hide a key.
    m_lastHit = hit;
    if (line != nullptr)
    {
        *line = static_cast<CSectionLine*>(m_elements[*hit].get());
    }
    return true;
}

// With insert set, the line goes behind the last key line, ahead of trailing comments and empty
// lines; otherwise it goes to the end. For line, comment, line, empty line the new line takes
// index 3, before the empty line. No check is made for a key that exists already; SetSectionValue
// does that first.
CIniFileParser::CSectionLine* CIniFileParser::CSection::AddLine(CStdStr key, CStdStr value, bool insert)
{
    auto line = std::make_unique<CSectionLine>(std::move(key), std::move(value));
    // Taken before the move, after which the local pointer is empty. The object's address stays
    // the same when the vector grows.
    CSectionLine* result = line.get();
    auto position = m_elements.end();
    if (insert)
    {
        for (auto it = m_elements.begin(); it != m_elements.end(); ++it)
        {
            // The loop does not stop at a match, so the last key line decides. Without one the
            // position stays at the end.
            if ((*it)->IsLine())
            {
                position = it + 1;
            }
        }
    }
    m_elements.insert(position, std::move(line));
    return result;
}

void CIniFileParser::CSection::AddEmptyLine()
{
    Append(std::make_unique<CSectionEmptyLine>());
}

void CIniFileParser::CSection::Append(std::unique_ptr<CSectionElement> element)
{
    m_elements.push_back(std::move(element));
}

CIniFileParser::CComment::CComment(CStdStr text) : CElement(std::move(text))
{
}

bool CIniFileParser::CComment::IsComment() const
{
    return true;
}

bool CIniFileParser::CComment::Write(CIniStream* stream) const
{
    // The semicolon is not part of the stored text, so it is put back here; the parser drops it
    // when reading.
    return StaysOnItsLine(m_text) && WriteLine(stream, ";" + m_text);
}

bool CIniFileParser::CEmptyLine::IsEmptyLine() const
{
    return true;
}

bool CIniFileParser::CEmptyLine::Write(CIniStream* stream) const
{
    return WriteLine(stream, CStdStr());
}

CIniFileParser::CIniFileParser()
{
    // Puts count and position at 0, so that the first ReadChar goes to the stream.
    ResetBuffer();
}

CIniFileParser::~CIniFileParser() = default;

// Affects the message shown to the user; the error text is recorded in either case.
void CIniFileParser::SetShowErrors(bool showErrors)
{
    m_showErrors = showErrors;
}

const CStdStr& CIniFileParser::GetLastError() const
{
    return m_lastError;
}

// Replaces the current content. It is false for a null stream, a failed seek or a syntax error
// that ends the parse; elements read before such an error stay in the list.
bool CIniFileParser::Load(CIniStream* stream)
{
    RemoveAll();
    m_lastError.clear();
    // Lines and columns are counted from 1, as the error messages give them.
    m_line = m_column = m_tokenLine = m_tokenColumn = 1;
    m_stream = stream;
    m_streamAttached = stream != nullptr;
    if (!m_streamAttached || !m_stream->Seek(0, CIniStream::ESeekOrigin::Begin))
    {
        return false;
    }
    // Drops characters and the end mark left from an earlier load, which would otherwise be read
    // as the start of this text.
    ResetBuffer();
    return Parse();
}

// Runs until the end of the text, which is the successful way out. ParseSection comes back when
// the next "[" is due, so one pass of this loop takes in a whole section.
bool CIniFileParser::Parse()
{
    for (;;)
    {
        const SToken token = ReadToken(true, false);
        switch (token.kind)
        {
        case ETokenKind::OpenBracket:
            if (!ParseSection())
            {
                return false;
            }
            break;
        case ETokenKind::Semicolon:
            // ReadCommentText also takes the line end, so a comment does not leave an extra empty
            // line behind it.
            AddComment(ReadCommentText());
            break;
        case ETokenKind::EndOfLine:
            AddEmptyLine();
            break;
        case ETokenKind::EndOfText:
            return true;
        default:
            // Nothing but sections, comments and empty lines stands before the first section.
            break;
        }
    }
}

// The stream is emptied before the first element is written. When an element fails, the result is
// false and the stream holds the elements before it.
bool CIniFileParser::Save(CIniStream* stream)
{
    if (stream == nullptr || !stream->Seek(0, CIniStream::ESeekOrigin::Begin) || !stream->SetLength(0))
    {
        return false;
    }
    for (const auto& element : m_elements)
    {
        if (!element->Write(stream))
        {
            return false;
        }
    }
    return true;
}

const std::vector<std::unique_ptr<CIniFileParser::CElement>>& CIniFileParser::GetElements() const
{
    return m_elements;
}

// Appends without looking for the name, so two sections can share one. The returned pointer stays
// valid while other sections are added, since the list holds pointers and not the sections
// themselves.
CIniFileParser::CSection* CIniFileParser::AddSection(CStdStr name)
{
    auto section = std::make_unique<CSection>(std::move(name));
    CSection* result = section.get();
    m_elements.push_back(std::move(section));
    return result;
}

void CIniFileParser::AddComment(CStdStr text)
{
    m_elements.push_back(std::make_unique<CComment>(std::move(text)));
}

void CIniFileParser::AddEmptyLine()
{
    m_elements.push_back(std::make_unique<CEmptyLine>());
}

// A null section means the very front of the list, ahead of leading comments. Otherwise the place
// is found by name, so among sections of equal name the first one counts. Null is returned, and
// nothing inserted, when no section has the name.
CIniFileParser::CSection* CIniFileParser::InsertSection(CStdStr name, CSection* after)
{
    auto position = m_elements.begin();
    if (after != nullptr)
    {
        const CStdStr afterName = after->GetName();
        while (position != m_elements.end() &&
               !((*position)->IsSection() && SameName((*position)->GetText(), afterName)))
        {
            ++position;
        }
        if (position == m_elements.end())
        {
            return nullptr;
        }
        ++position;
    }
    auto section = std::make_unique<CSection>(std::move(name));
    CSection* result = section.get();
    m_elements.insert(position, std::move(section));
    return result;
}

CIniFileParser::CSection* CIniFileParser::AddSectionAfter(CStdStr name, CStdStr afterName)
{
    CSection* after = nullptr;
    // When the name is not found, the pointer stays null and InsertSection puts the new section at
    // the front.
    FindSection(afterName, &after);
    return InsertSection(std::move(name), after);
}

// Unlike InsertSection this compares addresses, so it hits the exact section even among equal
// names. Null means the end of the list; a section that is not in the list gives null and no
// insertion.
CIniFileParser::CSection* CIniFileParser::InsertSectionBefore(CStdStr name, const CSection* before)
{
    auto position = m_elements.end();
    if (before != nullptr)
    {
        position = std::find_if(m_elements.begin(), m_elements.end(),
                                [before](const std::unique_ptr<CElement>& element) { return element.get() == before; });
        if (position == m_elements.end())
        {
            return nullptr;
        }
    }
    auto section = std::make_unique<CSection>(std::move(name));
    CSection* result = section.get();
    m_elements.insert(position, std::move(section));
    return result;
}

// Destroys the section with its lines, so pointers to them must not be used afterwards. Null or a
// section of another parser is refused.
bool CIniFileParser::RemoveSection(const CSection* section)
{
    const auto position = std::find_if(m_elements.begin(), m_elements.end(),
                                       [section](const std::unique_ptr<CElement>& element) {
                                           return section != nullptr && element.get() == section;
                                       });
    if (position == m_elements.end())
    {
        return false;
    }
    m_elements.erase(position);
    // The elements behind the removed one have moved, so the next search starts again from the
    // front.
    m_lastHit.reset();
    return true;
}

void CIniFileParser::RemoveAll()
{
    m_elements.clear();
    m_lastHit.reset();
}

// A null section pointer asks just whether the name exists. On a miss the caller's pointer is not
// touched, and the last hit is kept.
bool CIniFileParser::FindSection(CStdStr name, CSection** section)
{
    const auto hit = FindFromLastHit(m_elements, m_lastHit, [&name](const CElement& element) {
        return element.IsSection() && SameName(element.GetText(), name);
    });
    if (!hit)
    {
        return false;
    }
    m_lastHit = hit;
    if (section != nullptr)
    {
        *section = static_cast<CSection*>(m_elements[*hit].get());
    }
    return true;
}

bool CIniFileParser::GetValue(CStdStr sectionName, CStdStr key, CStdStr* value)
{
    CSection* section = nullptr;
    return FindSection(sectionName, &section) && GetSectionValue(section, key, value);
}

// On a null argument or a missing key the caller's value keeps what it had.
bool CIniFileParser::GetSectionValue(CSection* section, CStdStr key, CStdStr* value)
{
    CSectionLine* line = nullptr;
    if (section == nullptr || value == nullptr || !section->FindKey(key, &line))
    {
        return false;
    }
    *value = line->GetValue();
    return true;
}

// The typed getters below differ in the conversion they pass on. They fail for a missing section,
// a missing key or a text that the conversion refuses.
bool CIniFileParser::GetValueUInt8(CStdStr sectionName, CStdStr key, uint8_t* value)
{
    return GetConvertedValue(*this, sectionName, key, value, &CAsciiDataConversion::TextToUInt8);
}

bool CIniFileParser::GetSectionValueUInt8(CSection* section, CStdStr key, uint8_t* value)
{
    return GetConvertedSectionValue(*this, section, key, value, &CAsciiDataConversion::TextToUInt8);
}

bool CIniFileParser::GetValueUInt16(CStdStr sectionName, CStdStr key, uint16_t* value)
{
    return GetConvertedValue(*this, sectionName, key, value, &CAsciiDataConversion::TextToUInt16);
}

bool CIniFileParser::GetSectionValueUInt16(CSection* section, CStdStr key, uint16_t* value)
{
    return GetConvertedSectionValue(*this, section, key, value, &CAsciiDataConversion::TextToUInt16);
}

bool CIniFileParser::GetValueUInt32(CStdStr sectionName, CStdStr key, uint32_t* value)
{
    return GetConvertedValue(*this, sectionName, key, value, &CAsciiDataConversion::TextToUInt32);
}

bool CIniFileParser::GetSectionValueUInt32(CSection* section, CStdStr key, uint32_t* value)
{
    return GetConvertedSectionValue(*this, section, key, value, &CAsciiDataConversion::TextToUInt32);
}

bool CIniFileParser::GetValueDate(CStdStr sectionName, CStdStr key, int64_t* time)
{
    return GetConvertedValue(*this, sectionName, key, time, &CAsciiDataConversion::DateTextToTime);
}

bool CIniFileParser::GetValueTime(CStdStr sectionName, CStdStr key, int64_t* time)
{
    return GetConvertedValue(*this, sectionName, key, time, &CAsciiDataConversion::TimeTextToTime);
}

// The filter is a prefix compared without regard to case; an empty one accepts every section. The
// names come in list order, with repeated names repeated, and replace what the vector held.
bool CIniFileParser::GetSectionNames(CStdStr filter, std::vector<CStdStr>* names) const
{
    if (names == nullptr)
    {
        return false;
    }
    names->clear();
    for (const auto& element : m_elements)
    {
        if (element->IsSection() &&
            (filter.empty() || SameName(element->GetText().Left(static_cast<int>(filter.size())), filter)))
        {
            names->push_back(element->GetText());
        }
    }
    return true;
}

bool CIniFileParser::SetSectionValueUInt8(CSection* section, CStdStr key, uint8_t value, bool insert)
{
    CStdStr text;
    text.Format("%hu", static_cast<unsigned short>(value & 0xFF));
    return SetSectionValue(section, key, text, insert);
}

// Writes four hexadecimal digits, so 255 becomes "0x00FF". A new key goes behind the last key
// line.
bool CIniFileParser::SetSectionValueUInt16(CSection* section, CStdStr key, uint16_t value)
{
    CStdStr text;
    text.Format("0x%.4X", static_cast<unsigned int>(value));
    return SetSectionValue(section, key, text, true);
}

bool CIniFileParser::SetSectionValueUInt32(CSection* section, CStdStr key, uint32_t value, bool hexadecimal,
                                           bool insert)
{
    CStdStr text;
    // For 255 the text is "0x000000FF" in hexadecimal and "255" in decimal form.
    text.Format(hexadecimal ? "0x%.8X" : "%u", static_cast<unsigned int>(value));
    return SetSectionValue(section, key, text, insert);
}

// The text is not checked here. A value such as "a;b" is stored, but its line then refuses to be
// written and Save fails.
bool CIniFileParser::SetSectionValueText(CSection* section, CStdStr key, CStdStr value, bool insert)
{
    return SetSectionValue(section, key, value, insert);
}

// Month, day and year in local time: 24 December 2023 becomes "12-24-2023". The key is left
// unchanged when the time cannot be formatted.
bool CIniFileParser::SetSectionValueDate(CSection* section, CStdStr key, int64_t time)
{
    CStdStr text;
    return section != nullptr && FormatLocalTime(time, "%m-%d-%Y", &text) && SetSectionValue(section, key, text, true);
}

// A twelve-hour clock without the date: in the C locale 18:05 becomes "06:05PM".
bool CIniFileParser::SetSectionValueTime(CSection* section, CStdStr key, int64_t time)
{
    CStdStr text;
    return section != nullptr && FormatLocalTime(time, "%I:%M%p", &text) && SetSectionValue(section, key, text, true);
}

void CIniFileParser::ResetBuffer()
{
    m_buffer.assign(kBufferSize, '\0');
    m_bufferCount = 0;
    m_bufferPosition = 0;
    m_endOfText = false;
}

// Refills the buffer when it is used up and otherwise just steps through it. Once the end is seen,
// m_endOfText keeps further calls from reading the stream again.
bool CIniFileParser::ReadChar(char* character)
{
    if (m_bufferPosition >= m_bufferCount)
    {
        if (m_endOfText || !m_streamAttached || m_stream == nullptr)
        {
            m_endOfText = true;
            return false;
        }
        // The limit keeps the count within the buffer that the index below runs over.
        m_bufferCount = std::min(m_stream->Read(m_buffer.data(), kBufferSize), kBufferSize);
        m_bufferPosition = 0;
        if (m_bufferCount == 0)
        {
            m_endOfText = true;
            return false;
        }
    }
    *character = m_buffer[m_bufferPosition++];
    return true;
}

// Takes back one character, and just after a ReadChar that succeeded: a refill is followed at once
// by a step to position 1. Line and column are not changed, so a caller that had counted the
// character must correct them.
void CIniFileParser::UnreadChar()
{
    // Only the character just read is pushed back, and it always lies in the current buffer.
    if (m_bufferPosition > 0)
    {
        --m_bufferPosition;
    }
}

// Gives the next token. Separators are tokens of their own, and anything else starts a word that
// runs up to a character accepted by EndsWord. "Key = 5" gives the word "Key", the equals sign and
// the word "5". The value mode matters after the first character, since a bracket in first place
// is a token in both modes.
CIniFileParser::SToken CIniFileParser::ReadToken(bool skipBlanks, bool valueMode)
{
    char character = '\0';
    for (;;)
    {
        // Noted again before each character, so after skipped blanks the position is that of the
        // token itself.
        m_tokenLine = m_line;
        m_tokenColumn = m_column;
        if (!ReadChar(&character))
        {
            return SToken{ETokenKind::EndOfText, CStdStr(), m_tokenLine, m_tokenColumn};
        }
        ++m_column;
        if (!(skipBlanks && IsBlank(character)))
        {
            break;
        }
    }
    SToken token{ETokenKind::Word, CStdStr(1, character), m_tokenLine, m_tokenColumn};
    switch (character)
    {
    case ';':
        token.kind = ETokenKind::Semicolon;
        return token;
    case '[':
        token.kind = ETokenKind::OpenBracket;
        return token;
    case ']':
        token.kind = ETokenKind::CloseBracket;
        return token;
    case '=':
        token.kind = ETokenKind::Equals;
        return token;
    case '\n':
        token.kind = ETokenKind::EndOfLine;
        ++m_line;
        m_column = 1;
        return token;
    case '\r':
    {
        char next = '\0';
        // Whether this is a line end shows in the next character. CR LF becomes one token; any
        // other character is put back, as it belongs to the next token.
        if (ReadChar(&next))
        {
            if (next == '\n')
            {
                token.kind = ETokenKind::EndOfLine;
                token.text = kLineEnd;
                ++m_line;
                m_column = 1;
                return token;
            }
            UnreadChar();
        }
        token.kind = ETokenKind::CarriageReturn;
        return token;
    }
    default:
        break;
    }
    while (ReadChar(&character))
    {
        if (EndsWord(character, valueMode))
        {
            // The ending character is a token of its own, so the next call must meet it again. It
            // has not been counted in the column yet.
            UnreadChar();
            break;
        }
        token.text += character;
        ++m_column;
    }
    // Blanks inside a word are kept, so those before "=" or a comment are known to be surplus only
    // now.
    token.text.TrimRight(kBlanks);
    return token;
}

// Joins the tokens up to the line end, so that separators are plain text here: after the
// semicolon, "a=b" arrives as three tokens and is put together again. The line end is consumed but
// not returned.
CStdStr CIniFileParser::ReadCommentText()
{
    CStdStr text;
    for (;;)
    {
        // Blanks are not skipped, so the one after the semicolon in "; text" stays in the comment.
        const SToken token = ReadToken(false, false);
        if (token.kind == ETokenKind::EndOfLine || token.kind == ETokenKind::EndOfText)
        {
            return text;
        }
        text += token.text;
    }
}

// Reads on to the line feed; a lone carriage return does not stop it. False means that the text
// ended first.
bool CIniFileParser::SkipRestOfLine()
{
    char character = '\0';
    while (ReadChar(&character))
    {
        if (character == '\n')
        {
            ++m_line;
            m_column = 1;
            return true;
        }
        ++m_column;
    }
    return false;
}

// Called with the "[" already consumed. It expects a name and "]", and an empty header or a
// missing bracket ends the load.
bool CIniFileParser::ParseSection()
{
    const SToken name = ReadToken(true, false);
    if (name.kind != ETokenKind::Word)
    {
        ReportError(name);
        return false;
    }
    const SToken close = ReadToken(true, false);
    if (close.kind != ETokenKind::CloseBracket)
    {
        ReportError(close);
        return false;
    }
    // Added before the rest of the line is read, so the section stays in the list even if the
    // parse then fails.
    CSection* section = AddSection(name.text);
    // Whatever follows the "]" on the line is dropped. The header needs a line end, so a text that
    // stops right after "]" is an error.
    if (!SkipRestOfLine())
    {
        // No token was read here, so one is made up to select the end-of-file message with the
        // current position.
        ReportError(SToken{ETokenKind::EndOfText, CStdStr(), m_line, m_column});
        return false;
    }
    return ParseSectionBody(section);
}

// Adds lines, comments and empty lines to the section until the next "[" or the end of the text,
// both of which are success. A false result ends the whole load.
bool CIniFileParser::ParseSectionBody(CSection* section)
{
    for (;;)
    {
        const SToken token = ReadToken(true, false);
        switch (token.kind)
        {
        case ETokenKind::Word:
        {
            const SToken equals = ReadToken(true, false);
            // A key must be followed by "=" on its line; a bare word is an error here, while
            // CIniFile takes it as a key with an empty value.
            if (equals.kind != ETokenKind::Equals)
            {
                ReportError(equals);
                return false;
            }
            // Read in value mode, so that brackets after the first character stay in the value.
            const SToken value = ReadToken(true, true);
            if (value.kind == ETokenKind::Word)
            {
                // Text behind the value is dropped: "Key=5 ; five" keeps "5" and loses the
                // comment. The result is not needed, since a last line may lack a line end and the
                // next token then reports the end of the text.
                SkipRestOfLine();
                section->Append(std::make_unique<CSectionLine>(token.text, value.text));
            }
            else if (value.kind == ETokenKind::EndOfLine)
            {
                // The token has consumed the line end, so nothing is left to skip before the next
                // line.
                section->Append(std::make_unique<CSectionLine>(token.text, CStdStr()));
            }
            else
            {
                // After "=" just a word or a line end will do; a semicolon or the end of the text
                // ends the load.
                ReportError(value);
                return false;
            }
            break;
        }
        case ETokenKind::Semicolon:
            section->Append(std::make_unique<CSectionComment>(ReadCommentText()));
            break;
        case ETokenKind::EndOfLine:
            section->AddEmptyLine();
            break;
        case ETokenKind::EndOfText:
            return true;
        case ETokenKind::OpenBracket:
            // The next section begins: the top level reads its header.
            UnreadChar();
            // ReadToken had counted the bracket and UnreadChar does not undo that, so without this
            // the columns of the header would be one too high.
            --m_column;
            return true;
        default:
            // A stray "]", "=" or carriage return is reported, but reading goes on. Load can
            // therefore succeed and still leave an error text behind.
            ReportError(token);
            break;
        }
    }
}

// Keeps the text of the latest error, replacing an earlier one, and shows it when that is switched
// on.
void CIniFileParser::ReportError(const SToken& token)
{
    unsigned int textId = kBadSymbolTextId;
    switch (token.kind)
    {
    case ETokenKind::EndOfLine:
        textId = kNewLineTextId;
        break;
    case ETokenKind::CarriageReturn:
        textId = kCarriageReturnTextId;
        break;
    case ETokenKind::EndOfText:
        textId = kEndOfFileTextId;
        break;
    default:
        break;
    }
    const CStdStr format(textId);
    // The token's text is passed for all formats; those without "%s" ignore the extra argument.
    m_lastError.Format(format.c_str(), token.line, token.column, token.text.c_str());
    if (m_showErrors)
    {
        ShowMessage(kErrorMessage, m_lastError);
    }
}

// An existing line gets the new value in place, so its position in the section is kept and insert
// has no effect. Otherwise a line is added where insert says.
bool CIniFileParser::SetSectionValue(CSection* section, CStdStr key, CStdStr value, bool insert)
{
    if (section == nullptr)
    {
        return false;
    }
    CSectionLine* line = nullptr;
    if (section->FindKey(key, &line))
    {
        line->SetValue(value);
    }
    else
    {
        section->AddLine(key, value, insert);
    }
    return true;
}

// Fails for a negative time, a failed conversion or an empty result, and then leaves the output
// text alone.
bool CIniFileParser::FormatLocalTime(int64_t time, const char* format, CStdStr* text) const
{
    if (time < 0)
    {
        return false;
    }
    std::tm local{};
    if (!CalendarTimeToLocalTime(time, &local))
    {
        return false;
    }
    char buffer[64];
    const size_t length = std::strftime(buffer, sizeof(buffer), format, &local);
    // strftime gives 0 when the result does not fit the buffer, whose content must not be used in
    // that case.
    if (length == 0)
    {
        return false;
    }
    text->assign(buffer, length);
    return true;
}
