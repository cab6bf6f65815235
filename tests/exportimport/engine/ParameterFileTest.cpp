/*
 * Checks the frame that a parameter file format runs in: opening, closing, replacing the target
 * and turning failures into file errors. The format itself is a test class whose Load and Store
 * call functions given by the test, so a case can read, write, fail or throw at will. LoadFromPath
 * and StoreToPath are called from outside and hand an open file to these functions. The outcome is
 * read from the result, the file error in the report, the files left in a temporary folder and the
 * number of open descriptors.
 */
#include "core/platform/File.h"
#include "exportimport/engine/ParameterExportImportFileError.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/ParameterFile.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
// A format whose Load and Store the test gives.
class CTestParameterFile : public CParameterFile
{
public:
    using Operation = std::function<int(CFile&)>;

    // The qualified call makes it plain that the constructor runs this class's own version, since
    // virtual calls do not reach further derived classes here.
    CTestParameterFile()
    {
        CTestParameterFile::AddClassTag();
        m_description = "Test Parameter File";
        m_extension = "tpf";
    }
    // Prepending keeps the most derived class first. The base tags begin with a dash, which closes
    // this one: "-CTestParameterFile-CParameterFile-".
    void AddClassTag() override { m_classTags = "-CTestParameterFile" + m_classTags; }
    int Load(CParameterProcessBase*, CFile& file, const std::atomic<int>*) override
    {
        // Counted before the function is looked at, so a test can tell a Load that failed from one
        // that was not reached. Without a function Load and Store fail with 0.
        ++m_loads;
        return m_load ? m_load(file) : 0;
    }
    int Store(CParameterProcessBase*, CFile& file, const std::atomic<int>*) override
    {
        return m_store ? m_store(file) : 0;
    }

    Operation m_load;
    Operation m_store;
    int m_loads = 0;
};

// Walking the folder opens a descriptor of its own, which is counted too. The number is therefore
// useful for comparing two calls, not as an absolute count.
size_t CountOpenDescriptors()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        ++count;
    }
    return count;
}

void WriteText(CFile& file, const std::string& text)
{
    file.Write(text.data(), text.size());
}

// Limits the size of files this process writes, so that a write beyond it fails as on a full disk.
class CFileSizeLimit
{
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // A write beyond the limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write fail with an error that the code under test can handle.
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Lowering the soft limit alone allows the destructor to raise it again; a lowered hard
        // limit could not be raised without privileges.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int);
};

// Kind 0 with empty texts stands for a report without a file error, so tables can compare both
// situations with one equality.
struct SFileError
{
    int kind;
    std::string path;
    std::string text;
    bool operator==(const SFileError&) const = default;
};

SFileError FileErrorOf(const CParameterExportImportReportHandling& report)
{
    const CParameterExportImportFileError* error = report.GetFileError();
    return error != nullptr ? SFileError{error->GetKind(), error->GetFileName(), error->GetDescription()}
                            : SFileError{0, "", ""};
}
}

TEST(ParameterFileTest, KindAndTypeComeFromTheClassTagsAndTheFormat)
{
    CTestParameterFile file;
    EXPECT_EQ(file.GetClassTags(), "-CTestParameterFile-CParameterFile-");
    // A name has to match a whole tag between dashes, including case. Parts of a tag, such as
    // "ParameterFile" and "CParameterFil", and the empty name are refused.
    const std::pair<const char*, int> cases[] = {
        {"CParameterFile", 1}, {"CTestParameterFile", 1}, {"ParameterFile", 0},
        {"CParameterFil", 0},  {"cparameterfile", 0},     {"", 0},
    };
    for (const auto& [name, kind] : cases)
    {
        EXPECT_EQ(file.IsKindOf(name), kind) << name;
    }
    CStdStr description;
    CStdStr extension;
    EXPECT_EQ(file.GetFileType(description, extension), 1);
    EXPECT_EQ(description, "Test Parameter File");
    EXPECT_EQ(extension, "tpf");
    // Without a report a failure shows only in the result.
    EXPECT_EQ(file.ReportFileError(1, "/x", "text"), 0);
    EXPECT_EQ(file.LoadFromPath(nullptr, "/nonexistent/file.tpf", nullptr), 0);
}

TEST(ParameterFileTest, LoadFromPathReportsFilesThatDoNotOpenOrParseAndClosesThem)
{
    CTemporaryFolder folder;
    const std::string path = folder.WriteFile("axis.tpf", "content");
    struct SCase
    {
        const char* name;
        std::string path;
        CTestParameterFile::Operation load;
        int result;
        int loads;
        SFileError error;
    };
    // A file that does not open never reaches Load, hence 0 loads for the missing file and the
    // folder. Whatever Load throws, be it a file error, a standard exception or a plain int, ends
    // as a parsing error and must not leave LoadFromPath. A Load that merely returns 0 adds no
    // file error; reporting its cause is left to the format.
    const SCase cases[] = {
        {"loads", path,
         [](CFile& file) {
             // The buffer has no room for a terminator, so the length is passed on when the string
             // is built.
             char text[7];
             return file.Read(text, 7) == 7 && std::string(text, 7) == "content" ? 1 : 0;
         },
         1, 1, {0, "", ""}},
        {"missing", folder.PathOf("missing.tpf"), nullptr, 0, 0, {1, folder.PathOf("missing.tpf"), "Failed Opening File"}},
        {"folder", folder.GetFolder(), nullptr, 0, 0, {1, folder.GetFolder(), "Failed Opening File"}},
        {"file error", path, [](CFile& file) { return static_cast<int>(file.Seek(-1, CFile::begin)); }, 0, 1,
         {1, path, "Failed Parsing File"}},
        {"standard exception", path, [](CFile&) -> int { throw std::runtime_error("bad XML"); }, 0, 1,
         {1, path, "Failed Parsing File"}},
        {"anything", path, [](CFile&) -> int { throw 42; }, 0, 1, {1, path, "Failed Parsing File"}},
        {"format fails", path, [](CFile&) { return 0; }, 0, 1, {0, "", ""}},
    };
    for (const SCase& test : cases)
    {
        CParameterExportImportReportHandling report;
        CTestParameterFile file;
        file.SetReportHandling(&report);
        file.m_load = test.load;
        // Taken before the load and compared after it, this shows that the file is closed on each
        // path, including those where Load throws.
        const size_t descriptors = CountOpenDescriptors();
        EXPECT_EQ(file.LoadFromPath(nullptr, test.path, nullptr), test.result) << test.name;
        EXPECT_EQ(file.m_loads, test.loads) << test.name;
        EXPECT_EQ(FileErrorOf(report), test.error) << test.name;
        EXPECT_EQ(CountOpenDescriptors(), descriptors) << test.name;
    }
}

TEST(ParameterFileTest, StoreToPathReplacesTheTargetOnlyWithACompleteFile)
{
    const std::string oldContent = "old content";
    // At 65536 bytes this is far beyond the limit of 4096 set below, while the four bytes of
    // "half" fit. The failing case thus has written something before it breaks off.
    const std::string big(64 * 1024, 'x');
    struct SCase
    {
        const char* name;
        bool targetExists;
        bool limitFileSize;
        CTestParameterFile::Operation store;
        int result;
        std::string content;
        int errorKind;
    };
    // An existing target keeps its old content whenever storing fails, and a new one does not
    // appear. Exceptions give file error 2, while a Store that returns 0 leaves the report empty.
    const SCase cases[] = {
        {"new file", false, false, [](CFile& file) { WriteText(file, "new content"); return 1; }, 1, "new content", 0},
        {"replaced", true, false, [](CFile& file) { WriteText(file, "new"); return 1; }, 1, "new", 0},
        // The disk fills up midway: the write raises.
        {"write fails", true, true, [&big](CFile& file) { WriteText(file, "half"); WriteText(file, big); return 1; },
         0, oldContent, 2},
        {"write fails on a new file", false, true, [&big](CFile& file) { WriteText(file, big); return 1; }, 0, "", 2},
        {"store throws", true, false,
         [](CFile& file) -> int { WriteText(file, "half"); throw std::runtime_error("no memory"); }, 0, oldContent, 2},
        {"store fails", true, false, [](CFile& file) { WriteText(file, "half"); return 0; }, 0, oldContent, 0},
    };
    for (const SCase& test : cases)
    {
        CTemporaryFolder folder;
        if (test.targetExists)
        {
            folder.WriteFile("axis.tpf", oldContent);
        }
        const std::string path = folder.PathOf("axis.tpf");
        CParameterExportImportReportHandling report;
        CTestParameterFile file;
        file.SetReportHandling(&report);
        file.m_store = test.store;
        int result;
        {
            // The limit holds for the whole process, so it ends with this block, before the checks
            // print anything that may go to a file as well.
            std::unique_ptr<CFileSizeLimit> limit;
            if (test.limitFileSize)
            {
                limit = std::make_unique<CFileSizeLimit>(4096);
            }
            result = file.StoreToPath(nullptr, path, nullptr);
        }
        EXPECT_EQ(result, test.result) << test.name;
        const bool fileExpected = test.targetExists || test.result != 0;
        // The exact listing also catches a leftover temporary file, which a look at the target
        // alone would miss.
        EXPECT_EQ(folder.List(), fileExpected ? std::vector<std::string>{"axis.tpf"} : std::vector<std::string>{})
            << test.name;
        EXPECT_EQ(folder.ReadFile("axis.tpf"), test.content) << test.name;
        const SFileError expected = test.errorKind != 0 ? SFileError{2, path, "Failed Creating File"} : SFileError{0, "", ""};
        EXPECT_EQ(FileErrorOf(report), expected) << test.name;
    }
}

TEST(ParameterFileTest, StoreToPathInAMissingFolderReportsTheCreateFailureAndWritesNothing)
{
    CTemporaryFolder folder;
    const std::string path = folder.PathOf("missing/axis.tpf");
    CParameterExportImportReportHandling report;
    CTestParameterFile file;
    file.SetReportHandling(&report);
    bool stored = false;
    // The flag shows that Store is not called when the file cannot be created in the first place.
    file.m_store = [&stored](CFile&) {
        stored = true;
        return 1;
    };
    EXPECT_EQ(file.StoreToPath(nullptr, path, nullptr), 0);
    EXPECT_FALSE(stored);
    EXPECT_EQ(FileErrorOf(report), (SFileError{2, path, "Failed Creating File"}));
    EXPECT_TRUE(folder.List().empty());
    // The first file error of a run stays.
    EXPECT_EQ(file.LoadFromPath(nullptr, path, nullptr), 0);
    EXPECT_EQ(FileErrorOf(report).kind, 2);
}

TEST(ParameterFileTest, ANewFileGetsTheModeACreatedFileGets)
{
    CTemporaryFolder folder;
    // The expected modes are 0644, 0600 and 0664. A temporary file from mkstemp has 0600 whatever
    // the mask, so a file put in place that way would fail two of the three cases unless its mode
    // is adjusted.
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}})
    {
        const mode_t saved = ::umask(mask);
        CTestParameterFile file;
        file.m_store = [](CFile& out) { WriteText(out, "x"); return 1; };
        // The mask is printed in decimal, so 022 gives "mode18.tpf". The names differ, which makes
        // each round create a new file instead of replacing one.
        const std::string path = folder.PathOf("mode" + std::to_string(mask) + ".tpf");
        // The result is kept and checked after the mask is restored, because a failing ASSERT
        // returns at once and would leave the changed mask to later tests.
        const int result = file.StoreToPath(nullptr, path, nullptr);
        ::umask(saved);
        ASSERT_EQ(result, 1);
        struct stat status{};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask) << mask;
    }
}
