// CStructuredFile: read-only access to a compound file (structured storage) by backslash paths of
// storages: open and close one file, open a nested storage, copy a stream into a file object,
// search streams by name or extension and list storages. Names are looked up without regard to
// letter case. An open file is shared with other readers, in this process and in others, and
// kept from writers: a file that a writer holds exclusively is not opened. CStructuredStorage is
// one storage of the open file together with the storages opened on the way to it, released
// when it goes.
#pragma once

#include "core/text/StdStr.h"

#include <cstdio>
#include <vector>

typedef struct _GsfInfile GsfInfile;

class CFile;

class CStructuredStorage
{
public:
    CStructuredStorage() = default;
    // The root of an open file, borrowed (never released here).
    explicit CStructuredStorage(GsfInfile* root);
    CStructuredStorage(CStructuredStorage&& other) noexcept;
    CStructuredStorage& operator=(CStructuredStorage&& other) noexcept;
    CStructuredStorage(const CStructuredStorage&) = delete;
    CStructuredStorage& operator=(const CStructuredStorage&) = delete;
    // Releases the storages opened on the way, innermost first.
    ~CStructuredStorage();

    // The storage; null for none.
    GsfInfile* Get() const { return m_current; }
    explicit operator bool() const { return m_current != nullptr; }
    // Takes over a child storage of the current one (its reference) and makes it current.
    void Descend(GsfInfile* child);

private:
    void Release();

    GsfInfile* m_current = nullptr;
    std::vector<GsfInfile*> m_opened;
};

class CStructuredFile
{
public:
    // The kinds of an element of a storage.
    static constexpr int kStorage = 1;
    static constexpr int kStream = 2;

    CStructuredFile();
    CStructuredFile(const CStructuredFile&) = delete;
    CStructuredFile& operator=(const CStructuredFile&) = delete;
    // Closes a file still open.
    virtual ~CStructuredFile();

    // Opens the file (closing one open before); false, with nothing open, when it is missing, is
    // no compound file, has a header that does not fit its size, or is held by a writer.
    bool Open(const CStdStr& path);
    // False when no file was open.
    bool Close();
    bool IsOpen() const;
    // The path of the last successful open, kept after the close.
    const CStdStr& GetFilePath() const;

    // The storage that the path names ("", "Root" and "Root\" name the root); none when no file is
    // open or an element does not name a storage.
    CStructuredStorage OpenStoragePath(const CStdStr& path) const;
    // Copies the stream of the storage into the output in steps of 100 bytes and seeks the output
    // to its start; false when the storage or the stream is missing or a read fails.
    bool ReadStream(const CStdStr& storagePath, const CStdStr& streamName, CFile* output) const;
    // Depth first in the order of the storages, the first stream whose extension (the text after
    // its last '.') is the one wanted, letter case ignored, is copied as ReadStream does.
    bool FindStreamByExtension(GsfInfile* storage, const CStdStr& extension, CFile* output) const;
    // Appends prefix + "\" + name of each stream whose name is the filter (any with an empty
    // filter), letter case ignored, descending into the storages with recurse; false when a
    // storage cannot be enumerated or opened.
    bool ListStreams(GsfInfile* storage, const CStdStr& prefix, const CStdStr& filter, std::vector<CStdStr>& list,
                     bool recurse) const;
    // Appends prefixPath + "\" + name of each storage directly in the storage whose name begins
    // with the name prefix, letter case ignored.
    bool ListStoragesByPrefix(GsfInfile* storage, const CStdStr& prefixPath, const CStdStr& namePrefix,
                              std::vector<CStdStr>& list) const;
    // Pre-order depth first: the path of each storage (prefixPath + "\" + name without leading
    // backslashes) whose name begins with the name prefix; storages that cannot be opened are
    // skipped.
    bool ListStoragePaths(GsfInfile* storage, const CStdStr& prefixPath, const CStdStr& namePrefix,
                          std::vector<CStdStr>& list, bool recurse) const;

    // Element n of a storage path (for n >= 1 with its leading backslash); false when the path has
    // no such element.
    static bool GetPathElement(const CStdStr& path, int n, CStdStr& element);
    // Removes every ':', '\', '/' and '!'.
    static bool CleanElementName(CStdStr& element);

private:
    GsfInfile* m_root = nullptr;
    std::FILE* m_file = nullptr;
    CStdStr m_path;
};
