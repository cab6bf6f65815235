#include "core/log/Log.h"

#include "core/log/ApplicationKey.h"
#include "core/platform/ModuleVersion.h"
#include "core/settings/SettingsKey.h"

#include <climits>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace
{
constexpr char kOutputKey[] = "\\Log\\Output";
constexpr char kOutputTypeName[] = "Type";
constexpr char kDebugOutput[] = "DebugOutput";
constexpr char kStandardOutput[] = "StandardOutput";

// The output the "Log\Output" key names; none when the key or its value cannot be used.
std::unique_ptr<CLogOutput> CreateConfiguredOutput(const CStdStr& applicationKey)
{
    const auto key = CSettingsKey::Open(ESettingsHive::CurrentUser, applicationKey + kOutputKey, true);
    if (key == nullptr)
    {
        return nullptr;
    }
    CStdStr type;
    const CSettingsKey::EReadResult result = ReadRegistryText(*key, kOutputTypeName, type);
    if (result == CSettingsKey::EReadResult::Missing)
    {
        type = kDebugOutput;
        if (!WriteRegistryText(*key, kOutputTypeName, type))
        {
            return nullptr;
        }
    }
    else if (result == CSettingsKey::EReadResult::Failed)
    {
        return nullptr;
    }
    if (type.Find(kDebugOutput) >= 0)
    {
        return std::make_unique<CLogOutputDebugStringOutput>();
    }
    if (type.Find(kStandardOutput) >= 0)
    {
        return std::make_unique<CLogOutput>();
    }
    return nullptr;
}

CStdStr FileNameOf(const CStdStr& path)
{
    const int slash = path.ReverseFind('/');
    return slash >= 0 ? path.Mid(slash + 1, static_cast<int>(path.size()) - slash - 1) : path;
}

// The log of the process. It is never destroyed, so that objects torn down at exit can still log.
CLog& GetProcessLog()
{
    static CLog* log = new CLog();
    return *log;
}
}

CLog::CLog(CLogLineEnvironment* environment) : m_environment(environment)
{
}

CLog::~CLog() = default;

void CLog::SetUp()
{
    if (m_setUp.load(std::memory_order_acquire))
    {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_setUp.load(std::memory_order_relaxed))
    {
        SetUpLocked();
        m_setUp.store(true, std::memory_order_release);
    }
}

void CLog::SetUpLocked()
{
    const CStdStr applicationKey = GetApplicationKeyText();
    m_filter = std::make_unique<CRegistryLogFilter>();
    m_filter->Init(applicationKey);
    m_message = std::make_unique<CDebugViewLogMessage>(m_environment);
    m_message->Init();
    m_output = CreateConfiguredOutput(applicationKey);
    m_mayPass.store(m_filter->MayAcceptAny(), std::memory_order_relaxed);
}

bool CLog::Write(int messageType, const CLogMessageLevel& level, const CStdStr& text)
{
    if (!IsEnabled(messageType, level))
    {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    CStdStr line;
    if (m_message != nullptr)
    {
        m_message->SetMessage(messageType, &level);
        line = m_message->Format(text);
    }
    if (m_output != nullptr)
    {
        m_output->Write(line);
    }
    return true;
}

bool CLog::IsEnabled(int messageType, const CLogMessageLevel& level)
{
    SetUp();
    // The filter does not change after the set-up, so it is read without the lock.
    return m_mayPass.load(std::memory_order_relaxed) &&
           (m_filter == nullptr || (m_filter->IsTypeAccepted(messageType) && m_filter->IsLevelAccepted(level)));
}

bool CLog::MayPassAny()
{
    SetUp();
    return m_mayPass.load(std::memory_order_relaxed);
}

bool Log(int messageType, const CLogMessageLevel& level, const CStdStr& text)
{
    return GetProcessLog().Write(messageType, level, text);
}

std::atomic<bool> g_processLogMayPass{true};

bool IsAnyProcessLogEnabled()
{
    return g_processLogMayPass.load(std::memory_order_relaxed) && GetProcessLog().MayPassAny();
}

bool IsProcessLogEnabled(int messageType, const CLogMessageLevel& level)
{
    CLog& log = GetProcessLog();
    if (!log.MayPassAny())
    {
        // The process log is set up once, so the answer stays.
        g_processLogMayPass.store(false, std::memory_order_relaxed);
        return false;
    }
    return log.IsEnabled(messageType, level);
}

CStdStr GetHostFilePath()
{
    // The program's file stays the same while it runs; the settings and log set-up of every
    // protocol stack ask for it.
    static const CStdStr hostPath = [] {
        char path[PATH_MAX];
        const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
        return length > 0 ? CStdStr(std::string(path, static_cast<size_t>(length))) : CStdStr();
    }();
    return hostPath;
}

CStdStr GetHostFileName()
{
    return FileNameOf(GetHostFilePath());
}

CStdStr GetLibraryFilePath()
{
    // The module that holds this function, found once while it is loaded; the main program (the
    // library linked into the executable) has no name of its own in the loader's list.
    static const CStdStr libraryPath = [] {
        Dl_info info{};
        link_map* module = nullptr;
        if (::dladdr1(reinterpret_cast<void*>(&GetLibraryFilePath), &info, reinterpret_cast<void**>(&module),
                      RTLD_DL_LINKMAP) == 0 ||
            module == nullptr || module->l_name == nullptr || module->l_name[0] == '\0')
        {
            return GetHostFilePath();
        }
        char resolved[PATH_MAX];
        return ::realpath(module->l_name, resolved) != nullptr ? CStdStr(resolved) : CStdStr(module->l_name);
    }();
    return libraryPath;
}

CStdStr GetLibraryFileName()
{
    return FileNameOf(GetLibraryFilePath());
}

CStdStr GetHostVersion()
{
    // The host's file and the library's stay what they were when the process loaded them.
    static const CStdStr hostVersion = GetModuleFileVersion(GetHostFilePath());
    return hostVersion;
}

CStdStr RemoveFileExtension(const CStdStr& text)
{
    const int dot = text.ReverseFind('.');
    return dot >= 0 ? text.Left(dot) : text;
}

CStdStr GetApplicationKeyTextOf(const CStdStr& hostFileName, const CStdStr& hostVersion)
{
    CStdStr name = RemoveFileExtension(FileNameOf(hostFileName)) + " " + hostVersion;
    name.Trim();
    return CStdStr("Software\\Zelto\\") + name;
}

CStdStr GetApplicationKeyText()
{
    // Made of the host's name and version, which stay; every look at the settings under the
    // application's key asks for it.
    static const CStdStr keyText = GetApplicationKeyTextOf(GetHostFileName(), GetHostVersion());
    return keyText;
}
