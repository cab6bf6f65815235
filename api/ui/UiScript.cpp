/*
 * Turns the text of a script into a list of statements, or refuses all of it with a line number
 * and a reason. Parse cuts the text into lines and gives each one that is neither blank nor a
 * comment to ReadStatement, which reads it through a CLineReader. Parse then checks the order of
 * the lines under each dialog. The statements are stored only when the whole script has passed.
 */
#include "api/ui/UiScript.h"

#include <climits>

namespace
{
struct SKeyword
{
    const char* name;
    EUiScriptAction action;
};

// select is read as SelectText and becomes SelectIndex with a "#" argument.
constexpr SKeyword kKeywords[] = {
    {"dialog", EUiScriptAction::Dialog}, {"select", EUiScriptAction::SelectText}, {"type", EUiScriptAction::Type},
    {"press", EUiScriptAction::Press},   {"wait", EUiScriptAction::Wait},         {"message", EUiScriptAction::Message},
    {"folder", EUiScriptAction::Folder}, {"progress", EUiScriptAction::Progress},
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// One line, read from left to right.
class CLineReader
{
public:
    // Only a reference is kept, so the line must outlive the reader.
    explicit CLineReader(const std::string& line) : m_line(line) {}

    void SkipBlanks()
    {
        while (m_position < m_line.size() && IsBlank(m_line[m_position]))
        {
            ++m_position;
        }
    }
    bool AtEnd() const { return m_position >= m_line.size(); }
    // The null character at the end lets callers compare without checking for the end first.
    char Peek() const { return AtEnd() ? '\0' : m_line[m_position]; }
    // Does not check for the end; call it only after Peek has shown a character.
    void Skip() { ++m_position; }
    // The end of a statement: nothing more, or a comment after a blank.
    bool AtStatementEnd()
    {
        // Tells "press 1 # note", which is accepted, from "press 1#note", which is not.
        const size_t before = m_position;
        SkipBlanks();
        return AtEnd() || (Peek() == '#' && m_position > before);
    }
    CStdStr ReadWord()
    {
        // Only a blank ends a word, so a quote or "#" right after the keyword becomes part of it
        // and makes it unknown.
        const size_t start = m_position;
        while (!AtEnd() && !IsBlank(Peek()))
        {
            ++m_position;
        }
        return m_line.substr(start, m_position - start);
    }
    // A decimal number from 0 to INT_MAX.
    bool ReadNumber(int* value)
    {
        long long number = 0;
        const size_t start = m_position;
        while (!AtEnd() && Peek() >= '0' && Peek() <= '9')
        {
            number = number * 10 + (Peek() - '0');
            // Checked after each digit, so the wider type cannot overflow either: 2147483648 is
            // refused at its last digit, and a longer number no later.
            if (number > INT_MAX)
            {
                return false;
            }
            ++m_position;
        }
        *value = static_cast<int>(number);
        // False when there was no digit at all; the value has then been set to 0.
        return m_position > start;
    }
    // A text in double quotes; false with the reason for a bad one.
    bool ReadText(CStdStr* text, CStdStr* reason)
    {
        if (Peek() != '"')
        {
            *reason = "a text in double quotes is expected";
            return false;
        }
        ++m_position;
        // Starts afresh, and on failure may be left with the part read so far. For "a\"b" the text
        // is a"b.
        text->clear();
        while (!AtEnd())
        {
            const char c = m_line[m_position++];
            if (c == '"')
            {
                return true;
            }
            if (c == '\\')
            {
                // A backslash before any other character is refused, not kept, so a Windows path
                // needs each of its backslashes doubled.
                if (AtEnd() || (Peek() != '"' && Peek() != '\\'))
                {
                    *reason = "only \\\" and \\\\ are escapes";
                    return false;
                }
                *text += m_line[m_position++];
                continue;
            }
            *text += c;
        }
        *reason = "the text has no closing quote";
        return false;
    }

private:
    const std::string& m_line;
    size_t m_position = 0;
};

// Reads the statement of one line (not a comment line); false with the reason.
bool ReadStatement(CLineReader& reader, SUiScriptStatement* statement, CStdStr* reason)
{
    const CStdStr keyword = reader.ReadWord();
    const SKeyword* found = nullptr;
    for (const SKeyword& candidate : kKeywords)
    {
        if (keyword == candidate.name)
        {
            found = &candidate;
        }
    }
    if (found == nullptr)
    {
        FormatWithString(*reason, "unknown statement \"%s\"", keyword);
        return false;
    }
    statement->action = found->action;
    if (statement->action == EUiScriptAction::Folder)
    {
        // No check for a blank is needed here: ReadWord stopped at one or at the end of the line.
        reader.SkipBlanks();
        if (!reader.ReadText(&statement->text, reason))
        {
            return false;
        }
    }
    else if (statement->action != EUiScriptAction::Wait)
    {
        reader.SkipBlanks();
        if (!reader.ReadNumber(&statement->id))
        {
            *reason = "an id (a decimal number) is expected";
            return false;
        }
    }
    if (statement->action == EUiScriptAction::Progress)
    {
        // ReadNumber stops at the first character that is no digit, so the blank has to be checked
        // before SkipBlanks passes over it.
        const bool separated = IsBlank(reader.Peek());
        reader.SkipBlanks();
        if (!separated || !reader.ReadNumber(&statement->index))
        {
            *reason = "a blank and a position (a decimal number) are expected after the id";
            return false;
        }
    }
    if (statement->action == EUiScriptAction::SelectText || statement->action == EUiScriptAction::Type)
    {
        const bool separated = IsBlank(reader.Peek());
        reader.SkipBlanks();
        if (!separated)
        {
            *reason = "a blank and a text are expected after the id";
            return false;
        }
        // Here "#" starts an index and not a comment: "select 7681 #0" chooses the first item. The
        // digits must follow directly.
        if (statement->action == EUiScriptAction::SelectText && reader.Peek() == '#')
        {
            reader.Skip();
            statement->action = EUiScriptAction::SelectIndex;
            if (!reader.ReadNumber(&statement->index))
            {
                *reason = "an index (a decimal number) is expected after \"#\"";
                return false;
            }
        }
        else if (!reader.ReadText(&statement->text, reason))
        {
            return false;
        }
    }
    // Catches what is left over, such as a second number after "press 1".
    if (!reader.AtStatementEnd())
    {
        *reason = "unexpected text after the statement";
        return false;
    }
    return true;
}
}

bool CUiScript::Parse(const std::string& script)
{
    m_statements.clear();
    m_error.clear();
    m_errorLine = 0;
    // Filled apart from m_statements, which stays empty until the whole script is accepted.
    std::vector<SUiScriptStatement> statements;
    // The line of the dialog whose lines are being read (0 before the first), and whether they
    // hold its press or wait yet.
    int blockLine = 0;
    bool blockAnswered = false;
    bool blockWaits = false;
    int lineNumber = 0;
    size_t lineStart = 0;
    // The "<=" gives one more, empty line after a final line break, which is skipped. For "wait"
    // without one, lineEnd is 4 and lineStart becomes 5, which ends the loop. An empty script is
    // accepted with no statements.
    while (lineStart <= script.size())
    {
        size_t lineEnd = script.find('\n', lineStart);
        if (lineEnd == std::string::npos)
        {
            lineEnd = script.size();
        }
        std::string line = script.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        ++lineNumber;
        // Lets scripts with Windows line ends through; the carriage return would otherwise count
        // as part of the last word.
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        CLineReader reader(line);
        reader.SkipBlanks();
        if (reader.AtEnd() || reader.Peek() == '#')
        {
            continue;
        }
        SUiScriptStatement statement;
        statement.line = lineNumber;
        CStdStr reason;
        if (!ReadStatement(reader, &statement, &reason))
        {
            return Refuse(lineNumber, reason);
        }
        switch (statement.action)
        {
        case EUiScriptAction::Dialog:
            // Refused with the line of the unfinished dialog, not that of the new one.
            if (blockLine != 0 && !blockAnswered)
            {
                return Refuse(blockLine, "the dialog has no press or wait before the next dialog");
            }
            blockLine = lineNumber;
            blockAnswered = false;
            blockWaits = false;
            break;
        // Allowed anywhere, even before the first dialog or after a wait, and without effect on
        // the checks of the current dialog.
        case EUiScriptAction::Message:
        case EUiScriptAction::Folder:
            break;
        default:
            if (blockLine == 0)
            {
                return Refuse(lineNumber, "no dialog line comes before it");
            }
            if (blockWaits)
            {
                return Refuse(lineNumber, "no action follows wait in a dialog's lines");
            }
            // Once answered, a dialog stays so: after a press more actions may follow, as the
            // dialog may remain open. After a wait the check above refuses them.
            blockAnswered = blockAnswered || statement.action == EUiScriptAction::Press ||
                            statement.action == EUiScriptAction::Wait;
            blockWaits = statement.action == EUiScriptAction::Wait;
            break;
        }
        statements.push_back(std::move(statement));
    }
    // The last dialog has no later dialog line that would trigger this check.
    if (blockLine != 0 && !blockAnswered)
    {
        return Refuse(blockLine, "the dialog has no press or wait");
    }
    m_statements = std::move(statements);
    return true;
}

const std::vector<SUiScriptStatement>& CUiScript::GetStatements() const
{
    return m_statements;
}

const CStdStr& CUiScript::GetError() const
{
    return m_error;
}

int CUiScript::GetErrorLine() const
{
    return m_errorLine;
}

// Returns false so that Parse can leave with it directly, and clears the statements so that a
// refused script cannot be played in part.
bool CUiScript::Refuse(int line, const CStdStr& reason)
{
    m_statements.clear();
    m_errorLine = line;
    m_error.Format("line %i: %s", line, reason.c_str());
    return false;
}
