/*
 * Lets the user choose one folder in Qt's own file dialog while the caller's selectionChanged
 * function decides which folders may be chosen. MakeFolderPicker sets the dialog up from the
 * request and asks that function at each change of the selection, showing its text and switching
 * the accept button. PickFolderWithQt runs the dialog, asks once more about the final choice and
 * writes the result into the request. Paths are UTF-8 with native separators on the caller's side
 * and QString on Qt's.
 */
#include "ui_qt/FolderPicker.h"

#include "core/platform/DialogService.h"
#include "ui_qt/OwnerWindow.h"
#include "ui_qt/ViewerText.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>

#include <memory>

namespace
{
QString ToQtPath(const std::string& path)
{
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

std::string ToLibraryPath(const QString& path)
{
    return QDir::toNativeSeparators(path).toUtf8().toStdString();
}

// Whether the caller lets the folder be chosen; the status text it gives, when shown.
bool AskSelection(SFolderPickRequest& request, const QString& path, QLabel* status)
{
    // Stays empty when the caller gives no text, which clears the status of the previous
    // selection.
    std::string text;
    // Without a selectionChanged function every folder may be chosen.
    const bool enable = !request.selectionChanged || request.selectionChanged(ToLibraryPath(path), &text);
    if (status != nullptr)
    {
        status->setText(ToViewerQString(text));
    }
    return enable;
}
}

// The selection handler keeps a reference to the request, so the request must outlive the picker.
QFileDialog* MakeFolderPicker(SFolderPickRequest& request, QWidget* owner)
{
    auto* picker = new QFileDialog();
    // The label texts, the layout and the button box used below can be reached only in Qt's own
    // dialog, not in the platform's.
    picker->setOption(QFileDialog::DontUseNativeDialog, true);
    picker->setOption(QFileDialog::ShowDirsOnly, true);
    // No new folders from here.
    picker->setOption(QFileDialog::ReadOnly, true);
    picker->setFileMode(QFileDialog::Directory);
    picker->setViewMode(QFileDialog::List);
    picker->setAcceptMode(QFileDialog::AcceptOpen);
    picker->setWindowModality(Qt::ApplicationModal);
    if (!request.caption.empty())
    {
        picker->setWindowTitle(ToViewerQString(request.caption));
    }
    // The title stands above the tree, where the folder being looked in is named.
    picker->setLabelText(QFileDialog::LookIn, ToViewerQString(request.title));
    const QString start = ToQtPath(request.startFolder);
    const QFileInfo startInfo(start);
    if (!start.isEmpty() && startInfo.isDir())
    {
        // Opens the parent and selects the folder in it: for /home/a/b the dialog shows /home/a
        // with b selected. A start that is missing or is not a folder falls back to the root
        // folder, if one is given.
        picker->setDirectory(startInfo.absolutePath());
        picker->selectFile(startInfo.absoluteFilePath());
    }
    else if (!request.rootFolder.empty())
    {
        picker->setDirectory(ToQtPath(request.rootFolder));
    }
    QLabel* status = nullptr;
    if (request.showStatusText)
    {
        status = new QLabel(picker);
        status->setObjectName(QStringLiteral("status"));
        status->setTextFormat(Qt::PlainText);
        if (auto* grid = qobject_cast<QGridLayout*>(picker->layout()))
        {
            // The row count is the index of the next free row, so the status goes below everything
            // else and spans the full width.
            grid->addWidget(status, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    // Turns null when the dialog is destroyed, which the queued call below checks before touching
    // it.
    QPointer<QFileDialog> guarded(picker);
    QObject::connect(picker, &QFileDialog::currentChanged, picker, [&request, guarded, status](const QString& path) {
        const bool enable = AskSelection(request, path, status);
        // After the dialog's own update of its buttons.
        QMetaObject::invokeMethod(
            guarded,
            [guarded, enable] {
                if (guarded == nullptr)
                {
                    return;
                }
                if (auto* box = guarded->findChild<QDialogButtonBox*>())
                {
                    for (QAbstractButton* button : box->buttons())
                    {
                        // Only the accepting button follows the caller's answer; Cancel stays
                        // usable.
                        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
                        {
                            button->setEnabled(enable);
                        }
                    }
                }
            },
            Qt::QueuedConnection);
    });
    SetOwnerWindow(*picker, owner);
    return picker;
}

// request.selectedPath is written only on success; after a cancel or a refusal it keeps its old
// value.
bool PickFolderWithQt(SFolderPickRequest& request, QWidget* owner)
{
    const std::unique_ptr<QFileDialog> picker(MakeFolderPicker(request, owner));
    if (picker->exec() != QDialog::Accepted || picker->selectedFiles().isEmpty())
    {
        return false;
    }
    const QString chosen = picker->selectedFiles().front();
    // A folder typed past a selection the caller refuses is refused as well.
    if (!AskSelection(request, chosen, nullptr))
    {
        return false;
    }
    request.selectedPath = ToLibraryPath(chosen);
    return true;
}
