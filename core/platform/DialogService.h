// The dialog service: the way code of every layer shows a text or HTML viewer, lets the user pick
// a folder and starts a drag. The library's application object puts the UI host's service in
// place when the library is loaded (api/ui/UiDialogService.h); while none is in place nothing is
// shown, a viewer answers 0, a folder is not picked and a drag ends at once. The requests are
// plain data, so that a front end loaded at run time reads them without the library's symbols.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a front end calls for context help in a help-aware window.
class IDialogHelp
{
public:
    virtual ~IDialogHelp() = default;
    // A help key (F1) was pressed with the modifiers held, the focus on that control (0: none);
    // true when the request was taken (the help key without modifiers), false for the default
    // handling.
    virtual bool OnHelp(int focusControlId, bool shiftDown, bool controlDown, bool altDown) = 0;
    // The help command was chosen with the focus on that control (0: none); answers the help
    // sink's result, 0 when there is none.
    virtual uint32_t OnCommandHelp(int focusControlId) = 0;
    // True: a right click offers the help menu.
    virtual bool IsHelpMenuEnabled() const = 0;
    // The help button took the focus.
    virtual void OnHelpButtonFocus() = 0;
};

// A rectangle in pixels of the window's client area.
struct SDialogRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const SDialogRect&) const = default;
};

// A text shown read-only with tab stops, in a window of the template's size (dialog units of its
// font) whose text grows with it and whose button keeps to the bottom centre.
struct STextViewRequest
{
    int templateId = 0;
    std::string caption;
    std::string text;
    // Tab stops in horizontal dialog units.
    std::vector<int> tabStops;
    int widthUnits = 0;
    int heightUnits = 0;
    std::string fontName;
    int pointSize = 8;
    // The button's id and text.
    int buttonId = 1;
    std::string buttonText;
    IDialogHelp* help = nullptr;
};

// An HTML text shown without scripts, network or outside resources, in a window of the given size
// in pixels whose view and button the layout places for each client size.
struct SHtmlViewRequest
{
    int templateId = 0;
    std::string caption;
    // UTF-8.
    std::string html;
    int width = 0;
    int height = 0;
    int buttonId = 1;
    std::string buttonText;
    // (client width, client height) -> the view's and the button's rectangle.
    std::function<void(int, int, SDialogRect*, SDialogRect*)> layout;
    IDialogHelp* help = nullptr;
};

// A folder picker: the chosen folder's path comes back in selectedPath.
struct SFolderPickRequest
{
    // Text above the tree.
    std::string title;
    // The window's caption; empty: the front end's own.
    std::string caption;
    // Top of the tree; empty: the whole file system.
    std::string rootFolder;
    // Selected when the picker opens; empty: none.
    std::string startFolder;
    // True: the picker shows the status text that selectionChanged gives.
    bool showStatusText = false;
    // (path of the new selection, status text out) -> whether the selection may be chosen.
    std::function<bool(const std::string&, std::string*)> selectionChanged;
    std::string selectedPath;
};

// A copy drag of a block of data under a named format.
struct SDragRequest
{
    std::string format;
    std::vector<uint8_t> data;
};

class CDialogService
{
public:
    virtual ~CDialogService();
    // Show the viewer modally; its result (1 when it was closed with its button).
    virtual int ShowText(const STextViewRequest& request) = 0;
    virtual int ShowHtml(const SHtmlViewRequest& request) = 0;
    // Shows the picker modally; true with request.selectedPath set when a folder was chosen,
    // false (the path untouched) when the picker was cancelled.
    virtual bool PickFolder(SFolderPickRequest& request) = 0;
    // Runs the drag and returns when it was dropped or cancelled; true.
    virtual bool StartDrag(const SDragRequest& request) = 0;
};

// Puts the service in place (null: none) and answers the one it replaces. The caller keeps
// ownership and restores the previous service before destroying its own.
CDialogService* SetDialogService(CDialogService* service);
// The service in place; null when there is none.
CDialogService* GetDialogService();
