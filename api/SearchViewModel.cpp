/*
 * Provides the window handling that the communication searches share: status line, setting rows,
 * window height and result message. The display mode decides whether the window is seen, and texts
 * set before it exists are kept until OnInitDialog shows them. A derived class therefore calls
 * this OnInitDialog first and fills its rows afterwards.
 */
#include "api/SearchViewModel.h"

#include "core/platform/MessageService.h"

#include <algorithm>

namespace
{
// The row number is the index into both tables, and the ids don't run in step: row 2 has label
// 7692 but value 7706. A change to one table needs the matching change in the other.
constexpr int kLabelControls[CSearchViewModel::kRowCount] = {7690, 7691, 7692, 7693, 7694, 7695, 7715};
constexpr int kValueControls[CSearchViewModel::kRowCount] = {7705, 7707, 7706, 7710, 7711, 7709, 7716};
constexpr int kInformationKind = 3;
}

CSearchViewModel::CSearchViewModel() : CDialogViewModel(kTemplateId)
{
}

CSearchViewModel::~CSearchViewModel() = default;

int CSearchViewModel::GetHeadlessAnswer() const
{
    return 0;
}

void CSearchViewModel::SetDisplayMode(int mode)
{
    m_displayMode = mode;
    SetWindowHidden(!IsShownMode());
}

void CSearchViewModel::SetStatusText(const CStdStr& text)
{
    m_statusText = text;
    if (m_hasWindow && IsShownMode())
    {
        ShowStatusText();
    }
}

void CSearchViewModel::OnInitDialog()
{
    // Set before anything is shown, since derived classes ask HasWindow before they fill their
    // rows.
    m_hasWindow = true;
    if (IsShownMode())
    {
        ShowStatusText();
    }
}

int CSearchViewModel::LabelControlOfRow(int row)
{
    // The row isn't checked, so it has to be 0 to 6.
    return kLabelControls[row];
}

int CSearchViewModel::ValueControlOfRow(int row)
{
    return kValueControls[row];
}

void CSearchViewModel::ShowRow(int row, const CStdStr& label, const CStdStr& value)
{
    // A hidden row keeps its old texts; they are replaced when it is next shown with a label.
    const bool shown = !label.empty();
    if (shown)
    {
        SetText(kLabelControls[row], label);
        SetText(kValueControls[row], value);
    }
    ShowControl(kLabelControls[row], shown);
    ShowControl(kValueControls[row], shown);
}

void CSearchViewModel::ShrinkBy(int pixels)
{
    MoveControlPixels(kExitButton, -pixels);
    SetHeightChangePixels(-pixels);
}

CStdStr CSearchViewModel::FormatNumber(const char* format, int value)
{
    CStdStr text;
    // The format has to take exactly one int.
    text.Format(format, value);
    return text;
}

bool CSearchViewModel::MoveValueToFront(std::vector<uint32_t>& values, uint32_t preferred)
{
    const auto found = std::find(values.begin(), values.end(), preferred);
    if (found == values.end())
    {
        return false;
    }
    // Rotating keeps the order of the rest, which a swap would not: {0, 1, 2, 3} with 2 preferred
    // becomes {2, 0, 1, 3}. A value already in front moves nothing and still gives true.
    std::rotate(values.begin(), found, found + 1);
    return true;
}

void CSearchViewModel::ShowResultMessage(const CStdStr& text, const CStdStr& title)
{
    ShowMessage(kInformationKind, text, CStdStr(), CStdStr(), CStdStr(), title);
}

void CSearchViewModel::ShowStatusText()
{
    SetText(kStatusLine, m_statusText.empty() ? CStdStr(kDefaultStatusText) : m_statusText);
}
