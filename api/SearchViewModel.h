// CSearchViewModel: what the three communication searches share on their template 7683 "Search
// Communication": the display mode (below 2 the window is shown; 1 and 2 end with a result
// message), the status line, the progress bar and the seven rows of a label and a value that show
// the setting being tried, and the texts of the result report.
#pragma once

#include "api/ui/DialogViewModel.h"
#include "core/text/StdStr.h"

#include <cstdint>
#include <vector>

class CSearchViewModel : public CDialogViewModel
{
public:
    static constexpr int kTemplateId = 7683;
    // Controls of the template.
    static constexpr int kExitButton = 1;
    static constexpr int kStatusLine = 7703;
    static constexpr int kProgressBar = 7704;
    static constexpr int kRowCount = 7;
    // The height of a row in pixels, by which a dialog that shows fewer rows is shorter.
    static constexpr int kPixelsPerRow = 15;

    // The report's texts.
    static constexpr const char* kDefaultStatusText = "Searching communication ...";
    static constexpr const char* kNothingFoundText = "No communication setting found.";
    static constexpr const char* kFoundText = "Correct communication setting found.";
    static constexpr const char* kDeviceLine = "   Device\t\t";
    static constexpr const char* kProtocolLine = "   Protocol\t";
    static constexpr const char* kInterfaceLine = "   Interface\t";
    static constexpr const char* kPortLine = "   Port\t\t";
    static constexpr const char* kBaudrateLine = "   Baudrate\t";
    static constexpr const char* kTimeoutLine = "   Timeout\t";
    static constexpr const char* kNodeIdLine = "   Node-ID\t";

    CSearchViewModel();
    ~CSearchViewModel() override;

    // The searches run to their own end without an answer.
    int GetHeadlessAnswer() const override;

    void SetDisplayMode(int mode);
    int GetDisplayMode() const { return m_displayMode; }
    // Stores the text; once the window exists it shows it in the status line (the default text
    // when it is empty), in the modes that show the window.
    void SetStatusText(const CStdStr& text);
    const CStdStr& GetStatusText() const { return m_statusText; }

    void OnInitDialog() override;

    // The label and value controls of a row (0 to 6).
    static int LabelControlOfRow(int row);
    static int ValueControlOfRow(int row);

protected:
    bool IsShownMode() const { return m_displayMode < 2; }
    bool ShowsResultMessage() const { return m_displayMode == 1 || m_displayMode == 2; }
    bool HasWindow() const { return m_hasWindow; }

    // With a label: writes label and value into the row and shows both; an empty label hides the
    // row.
    void ShowRow(int row, const CStdStr& label, const CStdStr& value);
    // Makes the window shorter by the pixels and moves the Exit button up by as much.
    void ShrinkBy(int pixels);
    // The number in the format ("%i bps", for example).
    static CStdStr FormatNumber(const char* format, int value);
    // Moves the first value equal to the preferred one to the front, the others keeping their
    // order; false when there is none.
    static bool MoveValueToFront(std::vector<uint32_t>& values, uint32_t preferred);
    // The information message (kind 3) with the text, and the title when one is given.
    static void ShowResultMessage(const CStdStr& text, const CStdStr& title = CStdStr());

private:
    void ShowStatusText();

    int m_displayMode = 1;
    CStdStr m_statusText;
    bool m_hasWindow = false;
};
