/*
 * Drives a text viewer and an HTML viewer without a window. DoModal reads the file given by
 * SetContent, builds a request and hands it to the dialog service in place, here a recording one
 * whose lists the tests then inspect. That service has to exist before DoModal is called, or
 * nothing is shown. Titles, loading and the HTML layout are also checked directly, without a
 * service.
 */
#include "core/platform/ShowFileContentDlg.h"
#include "core/platform/ShowHtmlFileContentDlg.h"
#include "core/platform/MemFile.h"
#include "tests/core/platform/RecordingDialogService.h"

#include <gtest/gtest.h>

namespace
{
// Leaves the file position behind the last byte written.
void Fill(CMemFile& file, const std::string& bytes)
{
    file.Write(bytes.data(), bytes.size());
}

// A memory file whose reads come short after the given number of bytes.
class CShortReadFile : public CMemFile
{
public:
    explicit CShortReadFile(size_t readable) : m_readable(readable) {}
    // The allowance is shared by all reads. With 3 bytes allowed and 9 in the file, a read of 9
    // returns 3 and the next one returns 0, although the file's length still says 9.
    size_t Read(void* buffer, size_t size) override
    {
        const size_t allowed = std::min(size, m_readable);
        m_readable -= allowed;
        return allowed == 0 ? 0 : CMemFile::Read(buffer, allowed);
    }

private:
    // Bytes that may still be read; it only goes down.
    size_t m_readable;
};
}

TEST(FileViewers, TitleIsTheGivenOneElseContentOfTheName)
{
    CShowFileContentDlg text;
    EXPECT_EQ(text.GetWindowTitle(), "Content of Unknown File");
    CShowHtmlFileContentDlg html;
    EXPECT_EQ(html.GetWindowTitle(), "Content of Unknown File");
    text.SetContent("readme.txt", nullptr, "");
    EXPECT_EQ(text.GetWindowTitle(), "Content of readme.txt");
    // A name is no format.
    html.SetContent("100%s", nullptr, "");
    EXPECT_EQ(html.GetWindowTitle(), "Content of 100%s");
    // An empty name counts as no name, also after an earlier call has given one.
    text.SetContent("", nullptr, "");
    EXPECT_EQ(text.GetWindowTitle(), "Content of Unknown File");
    text.SetContent("readme.txt", nullptr, "Report");
    EXPECT_EQ(text.GetWindowTitle(), "Report");
}

TEST(FileViewers, TheTextViewerShowsTheWholeFileWithItsTabStops)
{
    CRecordingDialogService service;
    CMemFile file;
    // The zero is added as a character, because a literal converted to a string would end at it.
    const std::string content = std::string("Index\tSub\tName\r\n0x1000\t0\tDevice type\r\n") + '\0' + "after a zero";
    Fill(file, content);
    // Puts the position at the end, so a viewer that read on from there would get nothing.
    file.SeekToEnd();
    CShowFileContentDlg dialog;
    dialog.SetContent("", &file, "Report");
    // 1 is the recording service's answer, passed through by DoModal.
    EXPECT_EQ(dialog.DoModal(), 1);
    ASSERT_EQ(service.texts.size(), 1u);
    const STextViewRequest& shown = service.texts[0];
    EXPECT_EQ(shown.templateId, 1048);
    EXPECT_EQ(shown.caption, "Report");
    // Read from the start, every byte, zeros too.
    EXPECT_EQ(shown.text, content);
    EXPECT_EQ(shown.tabStops, (std::vector<int>{5, 40, 70, 270, 325}));
    EXPECT_EQ(shown.widthUnits, 360);
    EXPECT_EQ(shown.heightUnits, 300);
    EXPECT_EQ(shown.buttonId, 1);
    EXPECT_EQ(shown.buttonText, "&Exit");
    EXPECT_EQ(shown.help, &dialog);
}

TEST(FileViewers, TheTextViewerTakesTheFirstFileElseTheSecondAndKeepsItsTextOnAShortRead)
{
    CMemFile first;
    Fill(first, "first");
    CMemFile second;
    Fill(second, "second");
    CShowFileContentDlg dialog;
    // With neither file set there is nothing to load, which is reported as a failure.
    EXPECT_FALSE(dialog.LoadText());
    dialog.SetContentFile("b.txt", &second);
    ASSERT_TRUE(dialog.LoadText());
    EXPECT_EQ(dialog.GetText(), "second");
    // Now both kinds of file have been given, and the one from SetContent is loaded.
    dialog.SetContent("a.txt", &first, "");
    ASSERT_TRUE(dialog.LoadText());
    EXPECT_EQ(dialog.GetText(), "first");

    CShortReadFile broken(3);
    Fill(broken, "truncated");
    CShowFileContentDlg failing;
    failing.SetContent("", &broken, "");
    // 3 of 9 bytes arrive, so the load fails and the partial text is not kept.
    EXPECT_FALSE(failing.LoadText());
    EXPECT_EQ(failing.GetText(), "");
}

TEST(FileViewers, AViewerWithoutFileOpensEmpty)
{
    CRecordingDialogService service;
    CShowFileContentDlg text;
    text.DoModal();
    CShowHtmlFileContentDlg html;
    html.DoModal();
    // A load that fails for want of a file does not stop the dialog: it is still requested, with
    // empty text.
    ASSERT_EQ(service.texts.size(), 1u);
    EXPECT_EQ(service.texts[0].text, "");
    EXPECT_EQ(service.texts[0].caption, "Content of Unknown File");
    ASSERT_EQ(service.htmls.size(), 1u);
    EXPECT_EQ(service.htmls[0].html, "");
}

TEST(FileViewers, TheHtmlViewerShowsTheFileUpToItsFirstZeroAtItsSize)
{
    CRecordingDialogService service;
    CMemFile file;
    // The two escaped bytes are one UTF-8 letter and must pass unchanged. What follows the zero is
    // dropped here, whereas the text viewer keeps it.
    Fill(file, std::string("<html><body>R\xC3\xA9sultat</body></html>") + '\0' + "<script>");
    CShowHtmlFileContentDlg dialog;
    dialog.SetContent("", &file, "Report");
    dialog.SetWindowSize(800, 500);
    EXPECT_EQ(dialog.DoModal(), 1);
    ASSERT_EQ(service.htmls.size(), 1u);
    const SHtmlViewRequest& shown = service.htmls[0];
    EXPECT_EQ(shown.templateId, 1063);
    EXPECT_EQ(shown.caption, "Report");
    EXPECT_EQ(shown.html, "<html><body>R\xC3\xA9sultat</body></html>");
    EXPECT_EQ(shown.width, 800);
    EXPECT_EQ(shown.height, 500);
    EXPECT_EQ(shown.buttonText, "&Exit");
    // The request carries the layout as a callback, so that the service can place the controls for
    // a given client size.
    ASSERT_TRUE(shown.layout);
    SDialogRect view;
    SDialogRect button;
    shown.layout(800, 500, &view, &button);
    EXPECT_EQ(view, (SDialogRect{10, 10, 780, 440}));
    EXPECT_EQ(button, (SDialogRect{363, 464, 75, 22}));

    // The size used when SetWindowSize has not been called.
    CShowHtmlFileContentDlg defaults;
    EXPECT_EQ(defaults.GetWindowWidth(), 750);
    EXPECT_EQ(defaults.GetWindowHeight(), 500);
}

TEST(FileViewers, TheHtmlLayoutFollowsTheClientSize)
{
    struct SCase
    {
        int cx;
        int cy;
        SDialogRect view;
        SDialogRect button;
    };
    // The view starts at 10, 10 and is 20 narrower and 60 lower than the client area: 800 x 500
    // gives 780 x 440. The button is centred in whole numbers, 800 / 2 - 37 = 363, with its top 36
    // above the lower edge, 500 - 36 = 464. The odd width pins the rounding: 201 / 2 = 100, less
    // 37 is 63.
    for (const SCase& test : {SCase{800, 500, {10, 10, 780, 440}, {363, 464, 75, 22}},
                              SCase{750, 500, {10, 10, 730, 440}, {338, 464, 75, 22}},
                              SCase{201, 99, {10, 10, 181, 39}, {63, 63, 75, 22}}})
    {
        SDialogRect view;
        SDialogRect button;
        CShowHtmlFileContentDlg::Layout(test.cx, test.cy, &view, &button);
        EXPECT_EQ(view, test.view) << test.cx << "x" << test.cy;
        EXPECT_EQ(button, test.button) << test.cx << "x" << test.cy;
    }
}

TEST(FileViewers, WithoutAServiceNothingIsShown)
{
    CShowFileContentDlg text;
    EXPECT_EQ(text.DoModal(), 0);
    CShowHtmlFileContentDlg html;
    EXPECT_EQ(html.DoModal(), 0);
}
