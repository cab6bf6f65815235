// A dialog service for tests: records every request, answers the folder picker with the path the
// test set (none: cancelled), and is the service in place while it lives.
#pragma once

#include "core/platform/DialogService.h"

#include <optional>
#include <vector>

class CRecordingDialogService : public CDialogService
{
public:
    // Keeps the service that was in place for the destructor to put back, so nested instances must
    // end in reverse order.
    CRecordingDialogService() : m_previous(SetDialogService(this)) {}
    ~CRecordingDialogService() override { SetDialogService(m_previous); }
    // A copy would put the previous service back a second time when it is destroyed.
    CRecordingDialogService(const CRecordingDialogService&) = delete;
    CRecordingDialogService& operator=(const CRecordingDialogService&) = delete;

    int ShowText(const STextViewRequest& request) override
    {
        texts.push_back(request);
        return 1;
    }
    int ShowHtml(const SHtmlViewRequest& request) override
    {
        htmls.push_back(request);
        return 1;
    }
    bool PickFolder(SFolderPickRequest& request) override
    {
        // Recorded before the answer is filled in, so the stored request shows what the caller
        // passed.
        folders.push_back(request);
        if (!folderAnswer)
        {
            return false;
        }
        std::string status;
        // Plays the user's selection: the caller's callback is asked about the path, and if it
        // refuses, the pick fails and selectedPath stays as it was.
        if (request.selectionChanged && !request.selectionChanged(*folderAnswer, &status))
        {
            return false;
        }
        request.selectedPath = *folderAnswer;
        return true;
    }
    bool StartDrag(const SDragRequest& request) override
    {
        // Every drag is reported as started.
        drags.push_back(request);
        return true;
    }

    std::vector<STextViewRequest> texts;
    std::vector<SHtmlViewRequest> htmls;
    std::vector<SFolderPickRequest> folders;
    std::vector<SDragRequest> drags;
    // No value means that the user cancels, which differs from an empty path.
    std::optional<std::string> folderAnswer;

private:
    CDialogService* m_previous;
};
