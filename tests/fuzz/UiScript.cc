// Fuzz target: the script reader of the scripted user interface host. A refused script names a
// line of the input; a script that is read keeps its lines in order, and written out again
// (texts escaped) reads back to the same statements.
#include "api/ui/UiScript.h"
#include "tests/fuzz/FuzzCheck.h"

#include <algorithm>
#include <string>

namespace
{
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
        {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

std::string Write(const std::vector<SUiScriptStatement>& statements)
{
    std::string script;
    for (const SUiScriptStatement& statement : statements)
    {
        const std::string id = std::to_string(statement.id);
        switch (statement.action)
        {
        case EUiScriptAction::Dialog:
            script += "dialog " + id;
            break;
        case EUiScriptAction::SelectText:
            script += "select " + id + " " + Quoted(statement.text);
            break;
        // Shares its keyword with the selection by text; the unquoted # tells them apart, as in
        // select 5 #2 against select 5 "2".
        case EUiScriptAction::SelectIndex:
            script += "select " + id + " #" + std::to_string(statement.index);
            break;
        case EUiScriptAction::Type:
            script += "type " + id + " " + Quoted(statement.text);
            break;
        case EUiScriptAction::Press:
            script += "press " + id;
            break;
        case EUiScriptAction::Wait:
            script += "wait";
            break;
        case EUiScriptAction::Progress:
            script += "progress " + id + " " + std::to_string(statement.index);
            break;
        case EUiScriptAction::Message:
            script += "message " + id;
            break;
        case EUiScriptAction::Folder:
            script += "folder " + Quoted(statement.text);
            break;
        }
        script += "\n";
    }
    return script;
}

// Compares every field but the line, which writing out may change. Fields that Write leaves out,
// such as the id of a wait, count too, so the parser must fill them the same way both times. Lists
// of different length are unequal.
bool SameStatements(const std::vector<SUiScriptStatement>& first, const std::vector<SUiScriptStatement>& second)
{
    return std::equal(first.begin(), first.end(), second.begin(), second.end(),
                      [](const SUiScriptStatement& a, const SUiScriptStatement& b) {
                          return a.action == b.action && a.id == b.id && a.index == b.index && a.text == b.text;
                      });
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string script(reinterpret_cast<const char*>(data), size);
    // One more than the line feeds, as the last line needs none: an empty input has 1 line, "a\nb"
    // has 2.
    const int lines = static_cast<int>(std::count(script.begin(), script.end(), '\n')) + 1;
    CUiScript parsed;
    if (!parsed.Parse(script))
    {
        FuzzCheck(parsed.GetErrorLine() >= 1 && parsed.GetErrorLine() <= lines, "a refusal names a line of the script");
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        FuzzCheck(parsed.GetError().rfind("line " + std::to_string(parsed.GetErrorLine()) + ": ", 0) == 0,
                  "the error begins with its line");
        FuzzCheck(parsed.GetStatements().empty(), "a refused script keeps nothing");
        return 0;
    }
    int previous = 0;
    for (const SUiScriptStatement& statement : parsed.GetStatements())
    {
        FuzzCheck(statement.line > previous && statement.line <= lines, "statements keep their lines in order");
        FuzzCheck(statement.id >= 0 && statement.index >= 0, "ids and indexes are not negative");
        previous = statement.line;
    }
    CUiScript reread;
    FuzzCheck(reread.Parse(Write(parsed.GetStatements())), "a script written out reads again");
    FuzzCheck(SameStatements(parsed.GetStatements(), reread.GetStatements()), "and reads to the same statements");
    return 0;
}
