// CTextViewerWindow: the window of a text viewer: the text read-only with its tab stops, the
// button below it. The window can be resized: the text grows with it, the button keeps to the
// bottom centre. The button closes it with 1, Esc and the close box with 2.
#pragma once

#include <QDialog>
#include <QRect>

struct STextViewRequest;
class QPlainTextEdit;
class QPushButton;

class CTextViewerWindow : public QDialog
{
    Q_OBJECT

public:
    explicit CTextViewerWindow(const STextViewRequest& request);

    QPlainTextEdit& GetTextView() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPlainTextEdit* m_text;
    QPushButton* m_button;
    QSize m_initialSize;
    QRect m_initialText;
    QRect m_initialButton;
};
