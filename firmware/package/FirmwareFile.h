// CFirmwareFile: a firmware package, a compound file that holds per firmware release a folder
// with the "Summary.txt" header, the code files, the device description and documents. It opens
// a package, chooses the firmware folder to work with (asking the user through the selection
// service when there are several), reads a folder's header into a firmware information record,
// finds a family's folder and copies streams out. Packages are only read.
#pragma once

#include "firmware/package/StructuredFile.h"

#include "core/text/StdStr.h"

#include <vector>

class CFile;
class CFirmwareInfo;
class CIniStream;

class CFirmwareFile
{
public:
    CFirmwareFile();
    CFirmwareFile(const CFirmwareFile&) = delete;
    CFirmwareFile& operator=(const CFirmwareFile&) = delete;
    virtual ~CFirmwareFile();

    bool Open(const CStdStr& path);
    // True when a package was open.
    bool Close();
    bool IsOpen() const;
    // The path of the last successful open.
    const CStdStr& GetFilePath() const;

    // The firmware folder to work with: the only one, or the one the user chooses when there are
    // several (the package is closed while the dialog runs and opened again); stored as the current
    // firmware folder. Messages are shown only when asked for.
    virtual bool SelectFirmware(CStdStr* folderName, bool showMessages);
    // Appends the names of the top-level storages that begin with the current firmware folder name
    // (every one while none was chosen); true when at least one was found.
    virtual bool ListFirmwareFolders(std::vector<CStdStr>* folderNames) const;
    // Whether the folder holds what a download needs; no package reader of this level knows that.
    virtual bool CheckFormat(const CStdStr& folderPath, bool showMessages);
    // Reads the folder's header (its one "Summary.txt") into the record; the entries read before a
    // missing or invalid required one stay in it.
    virtual bool ReadHeader(const CStdStr& folderPath, CFirmwareInfo* info);
    // Writes a folder's object dictionary out as an EDS file; no package reader of this level can.
    virtual bool ExportObjectDictionary(const CStdStr& text, const CFirmwareInfo* info, bool showMessages);

    bool ReadStream(const CStdStr& storagePath, const CStdStr& streamName, CFile* output) const;
    bool FindStreamByExtension(const CStdStr& storagePath, const CStdStr& extension, CFile* output) const;
    // The first storage, depth first, whose path ends with the name (letter case ignored), as
    // stored; empty when none does or no package is open.
    CStdStr FindStoragePath(const CStdStr& folderName) const;

    // The text after the last path separator ('\' or '/'), else the whole text.
    static CStdStr FileNameOfPath(const CStdStr& path);
    // The text before the last path separator; empty when it has none.
    static CStdStr FolderOfPath(const CStdStr& path);
    // Reads the header entries of a "Summary.txt" text into the record, in the order of the header
    // table; false with the reason at the first required entry that is missing or invalid.
    static bool ReadHeaderText(CIniStream& header, CFirmwareInfo& info, CStdStr* reason);

protected:
    CStructuredFile m_file;
    // Empty until a folder was chosen; the name prefix of the folders listed.
    CStdStr m_firmwareFolder;
};
