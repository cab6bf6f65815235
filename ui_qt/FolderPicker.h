// The folder picker on Qt: a non-native directory dialog that opens with the start folder
// selected, shows the title above the tree and, when asked for, the status text of each
// selection, and lets only what the picker's caller allows be chosen.
#pragma once

struct SFolderPickRequest;
class QFileDialog;
class QWidget;

// Makes the picker's window (deleted by the caller).
QFileDialog* MakeFolderPicker(SFolderPickRequest& request, QWidget* owner);
// Runs the picker modally; true with request.selectedPath set when a folder was chosen.
bool PickFolderWithQt(SFolderPickRequest& request, QWidget* owner);
