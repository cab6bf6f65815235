// CReplacingFile: writes a file in place of another without ever leaving it half written. Open
// creates a temporary file beside the target; Commit hands its bytes to the disk and renames it
// over the target; a file that is not committed is removed, and the target stays as it was.
#pragma once

#include "core/platform/File.h"

class CReplacingFile : public CFile
{
public:
    CReplacingFile();
    // Removes the temporary file unless it was committed.
    ~CReplacingFile() override;

    // Creates the temporary file in the folder of the target (the target of a symbolic link is
    // replaced, the link stays). A new target gets the mode a created file gets (0666 less the
    // umask), an existing one keeps its mode. GetFilePath names the target. Only write access
    // is given; false when the folder refuses the file or the target may not be written to.
    bool Open(const CStdStr& path, unsigned flags = modeReadWrite, int* systemError = nullptr) override;
    // Flushes, closes and renames the temporary file over the target; raises when any of it
    // fails, and the temporary file is removed then.
    void Commit();
    // Closes and removes the temporary file; the target is left untouched.
    void Discard();
    // Discards: closing without Commit gives up the new content.
    void Close() override;

private:
    CStdStr m_targetPath;
    CStdStr m_temporaryPath;
};
