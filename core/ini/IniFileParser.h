// CIniFileParser: the INI text model (sections, key lines, comments and empty lines in file order)
// with its parser and writer, used for CANopen DCF and EDS files. Section and key names are
// matched without regard to case.
#pragma once

#include "core/ini/IniStream.h"
#include "core/text/StdStr.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CIniFileParser
{
public:
    // One line of a section: a key line, a comment or an empty line.
    class CSectionElement
    {
    public:
        explicit CSectionElement(CStdStr text = CStdStr());
        virtual ~CSectionElement();
        virtual bool IsLine() const;
        virtual bool IsEmptyLine() const;
        virtual bool IsComment() const;
        // Writes the line and its line end.
        virtual bool Write(CIniStream* stream) const = 0;

        const CStdStr& GetText() const;

    protected:
        CStdStr m_text;
    };

    class CSectionLine : public CSectionElement
    {
    public:
        CSectionLine(CStdStr key, CStdStr value);
        bool IsLine() const override;
        bool Write(CIniStream* stream) const override;

        const CStdStr& GetKey() const;
        const CStdStr& GetValue() const;
        void SetValue(CStdStr value);

    private:
        CStdStr m_value;
    };

    class CSectionComment : public CSectionElement
    {
    public:
        explicit CSectionComment(CStdStr text);
        bool IsComment() const override;
        bool Write(CIniStream* stream) const override;
    };

    class CSectionEmptyLine : public CSectionElement
    {
    public:
        bool IsEmptyLine() const override;
        bool Write(CIniStream* stream) const override;
    };

    // A top-level element: a section, a comment or an empty line before the first section.
    class CElement
    {
    public:
        explicit CElement(CStdStr text = CStdStr());
        virtual ~CElement();
        virtual bool IsSection() const;
        virtual bool IsComment() const;
        virtual bool IsEmptyLine() const;
        virtual bool Write(CIniStream* stream) const = 0;

        const CStdStr& GetText() const;

    protected:
        CStdStr m_text;
    };

    class CSection : public CElement
    {
    public:
        explicit CSection(CStdStr name);
        bool IsSection() const override;
        // Writes the header and then every element of the section; a failing element stops it.
        bool Write(CIniStream* stream) const override;

        const CStdStr& GetName() const;
        const std::vector<std::unique_ptr<CSectionElement>>& GetElements() const;

        // Finds a key line, starting at the last hit and wrapping around once.
        bool FindKey(CStdStr key, CSectionLine** line);
        // With insert set the line goes right after the last key line, else at the end.
        CSectionLine* AddLine(CStdStr key, CStdStr value, bool insert);
        void AddEmptyLine();

    private:
        friend class CIniFileParser;
        void Append(std::unique_ptr<CSectionElement> element);

        std::vector<std::unique_ptr<CSectionElement>> m_elements;
        std::optional<size_t> m_lastHit;
    };

    class CComment : public CElement
    {
    public:
        explicit CComment(CStdStr text);
        bool IsComment() const override;
        bool Write(CIniStream* stream) const override;
    };

    class CEmptyLine : public CElement
    {
    public:
        bool IsEmptyLine() const override;
        bool Write(CIniStream* stream) const override;
    };

    // Size of the read buffer the text is read through.
    static constexpr uint32_t kBufferSize = 10000;

    CIniFileParser();
    virtual ~CIniFileParser();
    CIniFileParser(const CIniFileParser&) = delete;
    CIniFileParser& operator=(const CIniFileParser&) = delete;

    // When set (the default), every syntax error is also shown to the user.
    void SetShowErrors(bool showErrors);
    // The message of the last syntax error, empty after a successful load.
    const CStdStr& GetLastError() const;

    // Empties the model and parses the stream from its start; the stream stays the caller's.
    bool Load(CIniStream* stream);
    bool Parse();
    // Replaces the stream's content by the model's text, each line ended by CR LF; stops with
    // false at the first name, key, value or comment that would not read back as it is (an empty
    // name, one holding a character that ends a word, blanks at its ends).
    bool Save(CIniStream* stream);

    const std::vector<std::unique_ptr<CElement>>& GetElements() const;
    CSection* AddSection(CStdStr name);
    void AddComment(CStdStr text);
    void AddEmptyLine();
    // Inserts right after the first section named as the one given, or first of all without one;
    // null when no section has that name.
    CSection* InsertSection(CStdStr name, CSection* after);
    // Inserts after the section with the second name, or first of all when there is none.
    CSection* AddSectionAfter(CStdStr name, CStdStr afterName);
    // Inserts right before the given section (this very one, whatever its name), or at the end
    // when none is given; null when the section is not one of the document's.
    CSection* InsertSectionBefore(CStdStr name, const CSection* before);
    // Deletes this very section with all its lines; false when it is not one of the document's.
    bool RemoveSection(const CSection* section);
    void RemoveAll();

    // Finds a section, starting at the last hit and wrapping around once.
    bool FindSection(CStdStr name, CSection** section);
    bool GetValue(CStdStr sectionName, CStdStr key, CStdStr* value);
    bool GetSectionValue(CSection* section, CStdStr key, CStdStr* value);
    bool GetValueUInt8(CStdStr sectionName, CStdStr key, uint8_t* value);
    bool GetSectionValueUInt8(CSection* section, CStdStr key, uint8_t* value);
    bool GetValueUInt16(CStdStr sectionName, CStdStr key, uint16_t* value);
    bool GetSectionValueUInt16(CSection* section, CStdStr key, uint16_t* value);
    bool GetValueUInt32(CStdStr sectionName, CStdStr key, uint32_t* value);
    bool GetSectionValueUInt32(CSection* section, CStdStr key, uint32_t* value);
    // Dates "%m-%d-%Y" and times of day "%I:%M%p", as written by the setters below.
    bool GetValueDate(CStdStr sectionName, CStdStr key, int64_t* time);
    bool GetValueTime(CStdStr sectionName, CStdStr key, int64_t* time);
    // The names of the sections in file order; a non-empty filter keeps the names that begin
    // with it, without regard to case.
    bool GetSectionNames(CStdStr filter, std::vector<CStdStr>* names) const;

    // Replace the key's value, or add a key line when the section has none.
    bool SetSectionValueUInt8(CSection* section, CStdStr key, uint8_t value, bool insert);
    bool SetSectionValueUInt16(CSection* section, CStdStr key, uint16_t value);
    bool SetSectionValueUInt32(CSection* section, CStdStr key, uint32_t value, bool hexadecimal, bool insert);
    bool SetSectionValueText(CSection* section, CStdStr key, CStdStr value, bool insert);
    bool SetSectionValueDate(CSection* section, CStdStr key, int64_t time);
    bool SetSectionValueTime(CSection* section, CStdStr key, int64_t time);

private:
    enum class ETokenKind
    {
        Semicolon,
        OpenBracket,
        CloseBracket,
        Equals,
        EndOfLine,
        CarriageReturn,
        EndOfText,
        Word,
    };

    struct SToken
    {
        ETokenKind kind;
        CStdStr text;
        int line;
        int column;
    };

    void ResetBuffer();
    bool ReadChar(char* character);
    void UnreadChar();
    SToken ReadToken(bool skipBlanks, bool valueMode);
    CStdStr ReadCommentText();
    bool SkipRestOfLine();
    bool ParseSection();
    bool ParseSectionBody(CSection* section);
    void ReportError(const SToken& token);
    bool SetSectionValue(CSection* section, CStdStr key, CStdStr value, bool insert);
    bool FormatLocalTime(int64_t time, const char* format, CStdStr* text) const;

    bool m_showErrors = true;
    bool m_streamAttached = false;
    CIniStream* m_stream = nullptr;
    std::vector<char> m_buffer;
    uint32_t m_bufferCount = 0;
    uint32_t m_bufferPosition = 0;
    bool m_endOfText = false;
    int m_line = 1;
    int m_column = 1;
    int m_tokenLine = 1;
    int m_tokenColumn = 1;
    std::vector<std::unique_ptr<CElement>> m_elements;
    std::optional<size_t> m_lastHit;
    CStdStr m_lastError;
};
