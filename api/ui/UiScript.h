// CUiScript: the script of the scripted host, one statement per line; blank lines and lines
// that begin with "#" are comments, and a "#" after a whole statement begins a comment too.
// Texts are in double quotes, with \" and \\ as the only escapes.
//     dialog <templateId>            the next dialog must have this template; the lines up to the
//                                    next dialog line answer it, and one of them is a press or wait
//     select <controlId> "<text>"    selects the combo box item with that text
//     select <controlId> #<index>    selects the item at that index (0 the first)
//     type <controlId> "<text>"      types the edit's text, then the focus leaves it
//     press <buttonId>               presses the button; 1 and 2 on a dialog without such a button
//                                    are the keyboard's Enter and Esc
//     wait                           lets the dialog run to its own end; no action follows it
//     progress <controlId> <position>
//                                    lets the dialog run until the progress bar shows that
//                                    position or one beyond it; the next line plays then
//     message <buttonId>             answers the next message box
//     folder "<path>"                chooses that folder in the next folder picker
// Numbers are decimal. A script with a bad line is refused as a whole, with the line's number.
#pragma once

#include "core/text/StdStr.h"

#include <vector>

enum class EUiScriptAction
{
    Dialog,
    SelectText,
    SelectIndex,
    Type,
    Press,
    Wait,
    Progress,
    Message,
    Folder,
};

struct SUiScriptStatement
{
    EUiScriptAction action = EUiScriptAction::Wait;
    // The script's line, from 1.
    int line = 0;
    // The template, control or button id.
    int id = 0;
    // The item of a select, the position of a progress line.
    int index = 0;
    CStdStr text;
};

class CUiScript
{
public:
    // Reads the script; false with the error (and nothing kept) for a bad line.
    bool Parse(const std::string& script);
    const std::vector<SUiScriptStatement>& GetStatements() const;
    // "line 3: ..." after a refused script.
    const CStdStr& GetError() const;
    // The refused line, from 1; 0 after a script that was read.
    int GetErrorLine() const;

private:
    bool Refuse(int line, const CStdStr& reason);

    std::vector<SUiScriptStatement> m_statements;
    CStdStr m_error;
    int m_errorLine = 0;
};
