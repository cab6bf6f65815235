/*
 * Turns one message into one request for the user interface host. The message's kind selects a
 * table row with the icon, the buttons, the topmost flag and the default title, while the texts
 * are joined into a single body. Show builds the dialog on its stack and runs it at once, so no
 * state is kept between messages.
 */
#include "api/MessageDialog.h"

#include "api/ui/UiHost.h"
#include "core/log/Log.h"
#include "core/platform/ModuleVersion.h"

#include <iterator>

namespace
{
// What a kind settles about its box; the kind itself is not stored, as it is the row's index in
// kKinds.
struct SMessageKind
{
    EMessageIcon icon;
    EMessageButtons buttons;
    // The buttons when the message asks a question.
    EMessageButtons questionButtons;
    bool topmost;
    // The string id of the default title; 0 for none.
    unsigned int titleId;
};

// The order of the rows is part of the interface: inserting or moving one changes the meaning of
// the kinds behind it. Rows 6 to 9 have no default title, so Run gives them the library's name
// when the message brings none.
constexpr SMessageKind kKinds[] = {
    {EMessageIcon::Error, EMessageButtons::Ok, EMessageButtons::Ok, false, 7426},
    {EMessageIcon::Warning, EMessageButtons::OkCancel, EMessageButtons::YesNo, false, 7425},
    {EMessageIcon::Warning, EMessageButtons::YesNoCancel, EMessageButtons::YesNoCancel, false, 7425},
    {EMessageIcon::Information, EMessageButtons::Ok, EMessageButtons::YesNo, false, 7427},
    {EMessageIcon::Question, EMessageButtons::OkCancel, EMessageButtons::YesNo, false, 7447},
    {EMessageIcon::Question, EMessageButtons::YesNoCancel, EMessageButtons::YesNoCancel, false, 7447},
    {EMessageIcon::Error, EMessageButtons::Ok, EMessageButtons::Ok, true, 0},
    {EMessageIcon::Warning, EMessageButtons::OkCancel, EMessageButtons::YesNo, true, 0},
    {EMessageIcon::Information, EMessageButtons::Ok, EMessageButtons::YesNo, true, 0},
    {EMessageIcon::Question, EMessageButtons::OkCancel, EMessageButtons::YesNo, true, 0},
};

// Any other kind: a plain box with OK.
constexpr SMessageKind kPlainKind = {EMessageIcon::None, EMessageButtons::Ok, EMessageButtons::Ok, false, 0};

// String ids of the button captions.
constexpr unsigned int kOkCaptionId = 7430;
constexpr unsigned int kYesCaptionId = 7428;
constexpr unsigned int kNoCaptionId = 7429;
constexpr unsigned int kCancelCaptionId = 7431;
// A button caption holds at most 259 characters.
constexpr size_t kMaxCaptionLength = 259;

const SMessageKind& GetKind(int kind)
{
    // The kind is signed and comes from the caller, so both ends are checked: -1 and 10 both get
    // the plain box instead of an access outside the table.
    return (kind >= 0 && kind < static_cast<int>(std::size(kKinds))) ? kKinds[kind] : kPlainKind;
}

CStdStr LoadCaption(unsigned int stringId)
{
    CStdStr caption(stringId);
    if (caption.size() > kMaxCaptionLength)
    {
        caption.resize(kMaxCaptionLength);
    }
    return caption;
}

void AppendPart(CStdStr& text, const CStdStr& part, const char* separator)
{
    // An empty part adds no separator either, and the first part with text gets none in front.
    // With only detail "a" and note "b", the text is "a", an empty line and "b".
    if (part.empty())
    {
        return;
    }
    if (!text.empty())
    {
        text += separator;
    }
    text += part;
}
}

int CMessageDialogService::Show(const SMessage& message)
{
    CMessageDialog dialog(message.kind, message.title, message.mainText, message.detailText, message.noteText,
                          message.questionText);
    return dialog.Run();
}

CMessageDialog::CMessageDialog(int kind, CStdStr title, CStdStr mainText, CStdStr detailText, CStdStr noteText,
                               CStdStr questionText)
    : m_kind(kind), m_title(std::move(title)), m_mainText(std::move(mainText)), m_detailText(std::move(detailText)),
      m_noteText(std::move(noteText)), m_questionText(std::move(questionText))
{
}

CMessageDialog::~CMessageDialog() = default;

int CMessageDialog::Run()
{
    const SMessageKind& kind = GetKind(m_kind);
    SMessageBoxRequest request;
    // The number is passed on as given, even when it lies outside the table and the plain row
    // supplies the rest.
    request.kind = m_kind;
    request.okCaption = LoadCaption(kOkCaptionId);
    request.yesCaption = LoadCaption(kYesCaptionId);
    request.noCaption = LoadCaption(kNoCaptionId);
    request.cancelCaption = LoadCaption(kCancelCaptionId);
    // A box without a title of its own bears the library's name, not the one the front end gives
    // its windows.
    request.title = BuildTitle();
    if (request.title.empty())
    {
        request.title = GetModuleVersionString(GetLibraryFilePath(), "FileDescription");
    }
    request.text = BuildText();
    request.icon = kind.icon;
    // A question text changes the choice offered: kind 3 has OK alone without one, but Yes and No
    // with one, so callers must be ready for different answers.
    request.buttons = m_questionText.empty() ? kind.buttons : kind.questionButtons;
    request.topmost = kind.topmost;
    return GetUiHost().ShowMessage(request);
}

CStdStr CMessageDialog::BuildText() const
{
    CStdStr text = m_mainText;
    AppendPart(text, m_detailText, "\n");
    AppendPart(text, m_noteText, "\n\n");
    AppendPart(text, m_questionText, "\n\n");
    return text;
}

CStdStr CMessageDialog::BuildTitle() const
{
    if (!m_title.empty())
    {
        return m_title;
    }
    const unsigned int titleId = GetKind(m_kind).titleId;
    // Id 0 means no default, so it is not looked up; the empty title tells Run to fall back.
    return titleId != 0 ? CStdStr(titleId) : CStdStr();
}
