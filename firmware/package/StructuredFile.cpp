/*
 * Reads compound files through libgsf. Open locks the file for sharing, checks its header before
 * the library sees it, and keeps the library's root object together with the file handle. Paths
 * are then walked from the root one element at a time into a storage handle that owns the children
 * opened on the way but merely borrows the root, so handles must be gone before the file is
 * closed. Listing, searching and copying work on such handles, and names are compared without
 * regard to letter case.
 */
#include "firmware/package/StructuredFile.h"

#include "core/log/Log.h"
#include "core/platform/File.h"
#include "firmware/package/PackageLog.h"

#include <gsf/gsf.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <mutex>
#include <utility>

namespace
{
// CopyStream takes a read shorter than this as the end of the stream, so its buffer and its loop
// test must use the same value.
constexpr size_t kReadStep = 100;
constexpr size_t kHeaderSize = 512;
constexpr size_t kDirectoryEntrySize = 128;

// Gives back one reference, so a GsfInputPtr must be made from a reference that the caller owns.
struct SUnref
{
    void operator()(GsfInput* input) const { g_object_unref(input); }
};
using GsfInputPtr = std::unique_ptr<GsfInput, SUnref>;

// The warnings and criticals of the compound-file library go to our log, never to the standard
// error (or an abort).
void OnLibraryMessage(const gchar* domain, GLogLevelFlags flags, const gchar* message, gpointer)
{
    // The flags can carry extra bits beside the level, so single bits are tested, the most severe
    // first.
    const int type = (flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) != 0 ? LogTypeError
                     : (flags & G_LOG_LEVEL_WARNING) != 0                    ? LogTypeWarning
                                                                             : LogTypeInfo;
    CStdStr text;
    text.Format("%s: %s", domain != nullptr ? domain : "GLib", message != nullptr ? message : "");
    LogPackageLine(type, text);
}

// Runs once per process however many files are opened, also when several threads open their first
// file together. It has to come before other library calls.
void InitialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        // The library's own domains, and the default one that some of its sources write to.
        for (const char* domain : {"libgsf", "libgsf:msole", static_cast<const char*>(nullptr)})
        {
            // GLib passes a message to a handler just when the handler's mask covers all of the
            // message's flags, so the fatal and recursion bits are needed to catch those messages
            // too.
            g_log_set_handler(domain,
                              static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                              OnLibraryMessage, nullptr);
        }
    });
}

void LogRefusal(const CStdStr& path, const CStdStr& reason)
{
    CStdStr text;
    text.Format("Compound file \"%s\" not opened: %s", path.c_str(), reason.c_str());
    LogPackageLine(LogTypeError, text);
}

// Goes from the last byte to the first, so the bytes FE FF give 0xFF and then 0xFFFE. The count
// must not exceed 4, or the high bytes are shifted out.
uint32_t ReadLittleEndian(const uint8_t* bytes, size_t count)
{
    uint32_t value = 0;
    for (size_t i = count; i > 0; --i)
    {
        value = value << 8 | bytes[i - 1];
    }
    return value;
}

// The header's counts and positions must fit the file, so that nothing the reader sizes by them
// exceeds the file; false with the reason otherwise.
bool CheckHeader(int descriptor, uint64_t fileSize, CStdStr* reason)
{
    static constexpr std::array<uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::array<uint8_t, kHeaderSize> header{};
    // pread leaves the file position alone, so the library still finds the file at its start
    // afterwards.
    if (fileSize < kHeaderSize || ::pread(descriptor, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
    {
        *reason = "shorter than a compound file header";
        return false;
    }
    if (!std::equal(kSignature.begin(), kSignature.end(), header.begin()))
    {
        *reason = "not a compound file";
        return false;
    }
    const uint32_t byteOrder = ReadLittleEndian(&header[0x1C], 2);
    const uint32_t sectorShift = ReadLittleEndian(&header[0x1E], 2);
    const uint32_t miniSectorShift = ReadLittleEndian(&header[0x20], 2);
    const uint32_t miniStreamCutoff = ReadLittleEndian(&header[0x38], 4);
    // Sector shifts 9 and 12 stand for sectors of 512 and 4096 bytes. Limiting the shift here also
    // keeps the shift operation below in range.
    if (byteOrder != 0xFFFE || (sectorShift != 9 && sectorShift != 12) || miniSectorShift != 6 ||
        miniStreamCutoff != 4096)
    {
        reason->Format("header fields byte order 0x%X, sector shift %u, mini sector shift %u, mini stream cut-off %u",
                       byteOrder, sectorShift, miniSectorShift, miniStreamCutoff);
        return false;
    }
    const uint64_t sectorSize = uint64_t{1} << sectorShift;
    // The header takes up one sector and a partial last sector counts as one: 1300 bytes with
    // 512-byte sectors give (1300 - 512 + 511) / 512 = 2. A file no longer than one sector has
    // none.
    const uint64_t sectors = fileSize > sectorSize ? (fileSize - sectorSize + sectorSize - 1) / sectorSize : 0;
    const struct
    {
        size_t offset;
        const char* name;
        bool isPosition;
    } fields[] = {{0x2C, "FAT sectors", false},
                  {0x30, "first directory sector", true},
                  {0x40, "mini FAT sectors", false},
                  {0x48, "DIFAT sectors", false}};
    for (const auto& field : fields)
    {
        const uint64_t value = ReadLittleEndian(&header[field.offset], 4);
        // A position counts from 0 and must lie below the number of sectors, while a count may
        // equal it: with 2 sectors the positions 0 and 1 pass, and the counts 0 to 2.
        if (field.isPosition ? value >= sectors : value > sectors)
        {
            reason->Format("%s %I64u beyond the %I64u sectors of the file", field.name, value, sectors);
            return false;
        }
    }
    // The root entry, first of the directory, gives the size of the mini stream, which the reader
    // does not bound by the file.
    std::array<uint8_t, kDirectoryEntrySize> root{};
    // Sector 0 begins after the header's sector, hence the added 1: sector 1 of 512 bytes starts
    // at 1024. The loop above has already held the position against the file's size.
    const uint64_t rootOffset = (ReadLittleEndian(&header[0x30], 4) + 1) * sectorSize;
    if (::pread(descriptor, root.data(), root.size(), static_cast<off_t>(rootOffset)) != static_cast<ssize_t>(root.size()))
    {
        *reason = "its directory is cut off";
        return false;
    }
    // The high half of the size counts from version 4 (4096-byte sectors) on.
    const uint64_t miniStreamSize = ReadLittleEndian(&root[0x78], 4) |
                                    (sectorShift == 12 ? uint64_t{ReadLittleEndian(&root[0x7C], 4)} << 32 : 0);
    if (miniStreamSize > fileSize)
    {
        reason->Format("a mini stream of %I64u bytes in a file of %I64u", miniStreamSize, fileSize);
        return false;
    }
    return true;
}

// Being an infile by type does not make an element a storage: a negative child count marks a
// stream.
int KindOf(GsfInput* element)
{
    return GSF_IS_INFILE(element) && gsf_infile_num_children(GSF_INFILE(element)) >= 0 ? CStructuredFile::kStorage
                                                                                       : CStructuredFile::kStream;
}

// The child of that name (letter case ignored) and kind; null when there is none.
GsfInputPtr OpenChild(GsfInfile* storage, const CStdStr& name, int kind)
{
    const int count = gsf_infile_num_children(storage);
    for (int i = 0; i < count; ++i)
    {
        const char* childName = gsf_infile_name_by_index(storage, i);
        // Names are compared before the child is opened, so elements with other names cost no
        // open.
        if (childName == nullptr || CStdStr(childName).CompareNoCase(name.c_str()) != 0)
        {
            continue;
        }
        GsfInputPtr child(gsf_infile_child_by_index(storage, i));
        // A child of the right name but the wrong kind is released, and the search goes on behind
        // it. The one returned belongs to the caller.
        if (child && KindOf(child.get()) == kind)
        {
            return child;
        }
    }
    return nullptr;
}

// Copies the stream in reads of up to 100 bytes, each written as read, until a read comes short;
// the output is then put back to its start.
bool CopyStream(GsfInput* stream, CFile* output)
{
    try
    {
        std::array<uint8_t, kReadStep> buffer{};
        // Starts at the full step so that the loop is entered. A stream of 250 bytes is written as
        // 100, 100 and 50; one of 200 bytes as 100, 100 and a last write of 0.
        size_t count = kReadStep;
        while (count == kReadStep)
        {
            const gsf_off_t remaining = gsf_input_remaining(stream);
            count = remaining <= 0 ? 0 : remaining < static_cast<gsf_off_t>(kReadStep) ? static_cast<size_t>(remaining) : kReadStep;
            if (count > 0 && gsf_input_read(stream, count, buffer.data()) == nullptr)
            {
                // What was written before the failure stays in the output, so a caller must not
                // use it after a false.
                return false;
            }
            output->Write(buffer.data(), count);
        }
        output->SeekToBegin();
        return true;
    }
    catch (const CFileException&)
    {
        return false;
    }
}

// The element's name; empty for an element without one.
CStdStr NameAt(GsfInfile* storage, int index)
{
    const char* name = gsf_infile_name_by_index(storage, index);
    return name != nullptr ? CStdStr(name) : CStdStr();
}

bool BeginsWith(const CStdStr& name, const CStdStr& prefix)
{
    // A name shorter than the prefix stays whole in Left and so compares unequal; an empty prefix
    // fits every name.
    return name.Left(static_cast<int>(prefix.size())).CompareNoCase(prefix.c_str()) == 0;
}

enum class ESearch
{
    NotFound,
    Copied,
    Failed,
};

// Depth first; the first stream with the extension ends the search, copied or not, and so does a
// storage that cannot be opened.
ESearch SearchByExtension(GsfInfile* storage, const CStdStr& extension, CFile* output)
{
    const int count = gsf_infile_num_children(storage);
    for (int i = 0; i < count; ++i)
    {
        const CStdStr name = NameAt(storage, i);
        const GsfInputPtr element(gsf_infile_child_by_index(storage, i));
        if (!element)
        {
            return ESearch::Failed;
        }
        if (KindOf(element.get()) == CStructuredFile::kStorage)
        {
            const ESearch inner = SearchByExtension(GSF_INFILE(element.get()), extension, output);
            // Both a copy and a failure end the search at all levels, so the output never receives
            // two streams.
            if (inner != ESearch::NotFound)
            {
                return inner;
            }
            continue;
        }
        const int dot = name.ReverseFind('.');
        // The extension is given without its dot and must match whole: "vbn" does not find
        // "Kora4Code.vbnc".
        if (dot >= 0 && name.Mid(dot + 1, static_cast<int>(name.size())).CompareNoCase(extension.c_str()) == 0)
        {
            return CopyStream(element.get(), output) ? ESearch::Copied : ESearch::Failed;
        }
    }
    return ESearch::NotFound;
}
}

// The root is borrowed and not entered in m_opened, so Release leaves its reference to the file
// object.
CStructuredStorage::CStructuredStorage(GsfInfile* root) : m_current(root)
{
}

// The source is left with no storage and an empty list, so its destructor gives back nothing that
// now belongs here.
CStructuredStorage::CStructuredStorage(CStructuredStorage&& other) noexcept
    : m_current(std::exchange(other.m_current, nullptr)), m_opened(std::move(other.m_opened))
{
    other.m_opened.clear();
}

CStructuredStorage& CStructuredStorage::operator=(CStructuredStorage&& other) noexcept
{
    if (this != &other)
    {
        // Own children are given back first; otherwise the assignment below would lose their
        // references.
        Release();
        m_current = std::exchange(other.m_current, nullptr);
        m_opened = std::move(other.m_opened);
        other.m_opened.clear();
    }
    return *this;
}

CStructuredStorage::~CStructuredStorage()
{
    Release();
}

// Takes over the caller's reference to the child. The storages above it stay open until the handle
// is released.
void CStructuredStorage::Descend(GsfInfile* child)
{
    m_opened.push_back(child);
    m_current = child;
}

void CStructuredStorage::Release()
{
    // Children go in the reverse order of their opening, the innermost first.
    while (!m_opened.empty())
    {
        g_object_unref(m_opened.back());
        m_opened.pop_back();
    }
    m_current = nullptr;
}

CStructuredFile::CStructuredFile() = default;

CStructuredFile::~CStructuredFile()
{
    Close();
}

bool CStructuredFile::Open(const CStdStr& path)
{
    // The earlier file is closed before the new one is tried, so after a failed open no file is
    // open, while m_path still names the last one opened successfully.
    Close();
    InitialiseLibrary();
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr)
    {
        LogRefusal(path, "it cannot be opened for reading");
        return false;
    }
    const int descriptor = ::fileno(file);
    struct stat status
    {
    };
    CStdStr reason;
    // fopen can succeed on a directory when reading, so the file type is checked on the open
    // descriptor.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
    {
        reason = "not a file";
    }
    // Readers share the file, in this process and in others; a writer's exclusive lock keeps
    // them out while it changes the file.
    else if (::flock(descriptor, LOCK_SH | LOCK_NB) != 0)
    {
        // LOCK_NB makes the attempt fail at once, so opening never waits for a writer to finish.
        reason = "held exclusively by a writer";
    }
    if (reason.empty())
    {
        // The result is not needed here, because each refusal sets the reason, and a non-empty
        // reason keeps the library from being started below.
        CheckHeader(descriptor, static_cast<uint64_t>(status.st_size), &reason);
    }
    GsfInfile* root = nullptr;
    if (reason.empty())
    {
        // The input leaves the file to us (we close it after the reader is gone).
        GsfInput* input = gsf_input_stdio_new_FILE(path.c_str(), file, TRUE);
        GError* error = nullptr;
        root = input != nullptr ? gsf_infile_msole_new(input, &error) : nullptr;
        if (input != nullptr)
        {
            // Our reference to the input is given back whether or not the reader was created.
            g_object_unref(input);
        }
        if (root == nullptr)
        {
            reason = error != nullptr && error->message != nullptr ? error->message : "no compound file";
        }
        g_clear_error(&error);
    }
    if (root == nullptr)
    {
        // The refusals after fopen meet here, and closing the file also drops the lock if it was
        // taken. The members are set just after this point, so they never describe a half-open
        // file.
        LogRefusal(path, reason);
        std::fclose(file);
        return false;
    }
    m_root = root;
    m_file = file;
    m_path = path;
    return true;
}

bool CStructuredFile::Close()
{
    if (m_root == nullptr)
    {
        return false;
    }
    // The reader goes before the file it reads through. Storage handles hold the root without a
    // reference of their own and must not be used past this point.
    g_object_unref(m_root);
    m_root = nullptr;
    // Closing the file gives its lock back.
    std::fclose(m_file);
    m_file = nullptr;
    return true;
}

bool CStructuredFile::IsOpen() const
{
    return m_root != nullptr;
}

const CStdStr& CStructuredFile::GetFilePath() const
{
    return m_path;
}

CStructuredStorage CStructuredFile::OpenStoragePath(const CStdStr& path) const
{
    if (m_root == nullptr)
    {
        return CStructuredStorage();
    }
    CStdStr fullPath = path;
    // GetPathElement finds an element by the backslash that ends it, so without this the last one
    // would be missed.
    if (fullPath.empty() || fullPath.back() != '\\')
    {
        fullPath += '\\';
    }
    CStructuredStorage storage(m_root);
    CStdStr element;
    // For an empty path the loop does not run, and the handle stays at the root.
    for (int n = 0; GetPathElement(fullPath, n, element); ++n)
    {
        CleanElementName(element);
        GsfInputPtr child = OpenChild(storage.Get(), element, kStorage);
        if (!child)
        {
            // The children opened so far are given back by the handle's destructor.
            return CStructuredStorage();
        }
        // release() passes the reference on, so the child is given back by the handle alone and
        // not twice.
        storage.Descend(GSF_INFILE(child.release()));
    }
    return storage;
}

bool CStructuredFile::ReadStream(const CStdStr& storagePath, const CStdStr& streamName, CFile* output) const
{
    if (m_root == nullptr || output == nullptr)
    {
        return false;
    }
    const CStructuredStorage storage = OpenStoragePath(storagePath);
    if (!storage)
    {
        return false;
    }
    // Declared after the storage handle, so the stream is released before the storage it lies in.
    const GsfInputPtr stream = OpenChild(storage.Get(), streamName, kStream);
    return stream && CopyStream(stream.get(), output);
}

bool CStructuredFile::FindStreamByExtension(GsfInfile* storage, const CStdStr& extension, CFile* output) const
{
    return storage != nullptr && output != nullptr && SearchByExtension(storage, extension, output) == ESearch::Copied;
}

bool CStructuredFile::ListStreams(GsfInfile* storage, const CStdStr& prefix, const CStdStr& filter,
                                  std::vector<CStdStr>& list, bool recurse) const
{
    if (storage == nullptr)
    {
        return false;
    }
    const int count = gsf_infile_num_children(storage);
    for (int i = 0; i < count; ++i)
    {
        const CStdStr name = NameAt(storage, i);
        GsfInputPtr element(gsf_infile_child_by_index(storage, i));
        if (!element)
        {
            // An element that cannot be opened ends a recursive listing, whose result would be
            // incomplete, but is passed over in a listing of one level. Paths found before a
            // failure stay in the list.
            if (recurse)
            {
                return false;
            }
            continue;
        }
        if (KindOf(element.get()) == kStream)
        {
            // An empty filter lists every stream; otherwise the whole name must match.
            if (filter.empty() || name.CompareNoCase(filter.c_str()) == 0)
            {
                list.push_back(prefix + "\\" + name);
            }
        }
        else if (recurse && !ListStreams(GSF_INFILE(element.get()), prefix + "\\" + name, filter, list, true))
        {
            return false;
        }
    }
    return true;
}

bool CStructuredFile::ListStoragesByPrefix(GsfInfile* storage, const CStdStr& prefixPath, const CStdStr& namePrefix,
                                           std::vector<CStdStr>& list) const
{
    if (storage == nullptr)
    {
        return false;
    }
    const int count = gsf_infile_num_children(storage);
    for (int i = 0; i < count; ++i)
    {
        const CStdStr name = NameAt(storage, i);
        const GsfInputPtr element(gsf_infile_child_by_index(storage, i));
        if (element && KindOf(element.get()) == kStorage && BeginsWith(name, namePrefix))
        {
            // Looks at one level and keeps the backslash in front: an empty prefix path and
            // "Prax2Firmware1" give "\Prax2Firmware1", and the caller has to strip it.
            list.push_back(prefixPath + "\\" + name);
        }
    }
    return true;
}

bool CStructuredFile::ListStoragePaths(GsfInfile* storage, const CStdStr& prefixPath, const CStdStr& namePrefix,
                                       std::vector<CStdStr>& list, bool recurse) const
{
    if (storage == nullptr)
    {
        return false;
    }
    const int count = gsf_infile_num_children(storage);
    for (int i = 0; i < count; ++i)
    {
        const CStdStr name = NameAt(storage, i);
        const GsfInputPtr element(gsf_infile_child_by_index(storage, i));
        // An element that cannot be opened is skipped.
        if (!element || KindOf(element.get()) != kStorage)
        {
            continue;
        }
        CStdStr path = prefixPath + "\\" + name;
        // At the top level the prefix path is empty, so the joined path would begin with a
        // backslash; trimmed, the paths read "A" and "A\B".
        path.TrimLeft('\\');
        if (BeginsWith(name, namePrefix))
        {
            list.push_back(path);
        }
        // Storages whose own name does not fit the prefix are entered as well, so matches below
        // them are found. The parent's path is added before this call, which gives the depth-first
        // order.
        if (recurse && !ListStoragePaths(GSF_INFILE(element.get()), path, namePrefix, list, true))
        {
            return false;
        }
    }
    return true;
}

bool CStructuredFile::GetPathElement(const CStdStr& path, int n, CStdStr& element)
{
    if (n < 0)
    {
        return false;
    }
    // A leading "Root\" is dropped, in exactly this letter case, as the walk already starts at the
    // root.
    const CStdStr text = path.compare(0, 5, "Root\\") == 0 ? CStdStr(path.substr(5)) : path;
    // Element 0 begins at the start, element n at the n-th backslash from position 1 on; each
    // ends before the next backslash.
    std::vector<size_t> bounds = {0};
    // Starting at 1 keeps a leading backslash from forming an empty first element. For "A\B\" the
    // bounds are 0, 1 and 3.
    for (size_t i = 1; i < text.size(); ++i)
    {
        if (text[i] == '\\')
        {
            bounds.push_back(i);
        }
    }
    const size_t index = static_cast<size_t>(n);
    // The last bound just ends an element, so "A\B\" has elements 0 and 1, and asking for element
    // 2 ends the caller's loop.
    if (index + 1 >= bounds.size())
    {
        return false;
    }
    // Elements after the first keep their leading backslash: element 1 of "A\B\" is "\B".
    // CleanElementName has to take it off before the name is looked up.
    element = text.substr(bounds[index], bounds[index + 1] - bounds[index]);
    return true;
}

bool CStructuredFile::CleanElementName(CStdStr& element)
{
    CStdStr clean;
    for (const char c : element)
    {
        // These four characters are not allowed in the element names of a compound file, so
        // dropping them loses nothing of a valid name.
        if (c != ':' && c != '\\' && c != '/' && c != '!')
        {
            clean += c;
        }
    }
    element = std::move(clean);
    return true;
}
