// The dialogs' templates as data: caption, size, font and controls with their rectangles in
// dialog units, from which a front end builds each window. The table itself is in
// api/resources/DialogTemplates.cpp.
#pragma once

#include <vector>

enum class EUiControlKind
{
    DefaultButton,
    Button,
    Label,
    ComboBox,
    Edit,
    ProgressBar,
    // A frame with a caption behind the controls it surrounds.
    GroupBox,
    // An edit that shows its text without letting it be typed.
    ReadOnlyEdit,
    // A centred label in bold red type: a warning.
    WarningLabel,
    // A list of rows with one text column: the items are the rows, each item's data its icon
    // (0 failure, 1 success).
    ListView,
};

struct SDialogControlTemplate
{
    // -1 for a label without a name.
    int id;
    EUiControlKind kind;
    const char* text;
    // Dialog units; a label without a given size has width and height 0 (sized to its text).
    int x;
    int y;
    int width;
    int height;
    bool scrollsHorizontally;
};

struct SDialogTemplate
{
    int id;
    const char* caption;
    int width;
    int height;
    const char* fontName;
    int pointSize;
    std::vector<SDialogControlTemplate> controls;
};

// Every template, in the order of their ids.
const std::vector<SDialogTemplate>& GetDialogTemplates();
// The template of that id; null for an unknown id.
const SDialogTemplate* FindDialogTemplate(int templateId);
