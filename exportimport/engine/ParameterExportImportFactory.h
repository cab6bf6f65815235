// CParameterExportImportFactory: what the engine knows of one device family: its export, import and
// conversion jobs, the parameter file types it uses and the parameter device that speaks to it. It
// picks the job that fits a file name by its extension and holds it as the current one, answers
// that job's state and result, and finds the template an export job needs before it starts. It
// owns the jobs, file types and device; the report, the communication wrapper and the template
// provider are lent to it. The Create* operations fill the lists from the family tables (a
// product's factory replaces them with its own).
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <memory>
#include <vector>

class CApplicationAdjustment;
class CExportImportCommunicationWrapper;
class CMemFile;
class CParameterConversion;
class CParameterDevice;
class CParameterExport;
class CParameterExportImportReportHandling;
class CParameterFile;
class CParameterImport;
class CParameterProcessBase;

class CParameterExportImportFactory
{
public:
    CParameterExportImportFactory();
    CParameterExportImportFactory(const CParameterExportImportFactory&) = delete;
    CParameterExportImportFactory& operator=(const CParameterExportImportFactory&) = delete;
    // Forgets the current jobs, then deletes every job (each stops and joins its worker first),
    // the file types and, when no job can use it any more, the device.
    virtual ~CParameterExportImportFactory();

    // Makes the export job of the file's extension the current job (the first in list order whose
    // file type has that extension, letters compared without case); 0 and no current job when
    // none fits.
    virtual int SelectExportProcess(CStdStr fileName);
    virtual int SelectImportProcess(CStdStr fileName);
    // Each builder deletes what its list held, then builds the family's list from the tables; 1.
    virtual int CreateExportProcesses(CStdStr family, CStdStr protocolStack);
    virtual int CreateImportProcesses(CStdStr family, CStdStr protocolStack);
    virtual int CreateConversionProcesses(CStdStr family);
    virtual int CreateFileTypes(CStdStr family);
    // Deletes the device, then makes the family's (MakeParameterDevice) and lends it the wrapper
    // and the report; 1 when a device was made.
    virtual int CreateParameterDevice(CStdStr family);

    // The conversion job whose source and target extensions are those of the two names.
    int SelectConversionProcess(CStdStr sourceFile, CStdStr targetFile);
    // Forgets the three current jobs.
    void ClearCurrentProcesses();

    // Lends the wrapper to the device (also to one made later).
    int SetCommunicationWrapper(CExportImportCommunicationWrapper* wrapper);
    CExportImportCommunicationWrapper* GetCommunicationWrapper() const;
    // Lends the report to every job and the device; later ones get it when they are built.
    int SetReportHandling(CParameterExportImportReportHandling* report);
    CParameterExportImportReportHandling* GetReportHandling() const;
    void SetApplicationAdjustment(CApplicationAdjustment* provider);
    void SetFirmwarePackagePath(CStdStr path);
    const CStdStr& GetFirmwarePackagePath() const;
    // The author and description that export jobs write into their files.
    int SetFileAuthor(CStdStr author);
    const CStdStr& GetFileAuthor() const;
    int SetFileDescription(CStdStr description);
    const CStdStr& GetFileDescription() const;

    // Sets the state of each current job and the factory's own state; 1.
    int SetState(int state);
    // The current export, else import, else conversion job's state (1 while its thread runs);
    // without a current job the factory's own state. 1.
    int GetProcessState(int* state);
    // The result of the current job that has ended: success with code 0 for state 4; for state 3
    // the report's failure code (left unchanged without a report). Without a current job, the
    // refusal that the factory's own state 3 stands for. 0 (no result) for any other state.
    int GetProcessResult(int* success, uint32_t* errorCode);

    // Fills the file with a template for the device's versions. When the import or conversion
    // job that asks, or else the current export job, names a template type (dcf, xml or xdd): that
    // type, from the package first, then by version; another type fails. Otherwise the package templates (XDD,
    // DCF, XML, only with a package path), then those by version (XDD, DCF, XML); the first that
    // fills it ends the search. 0 when none does or there is no provider.
    int LoadTemplateFile(uint16_t softwareVersion, uint16_t hardwareVersion, uint16_t applicationNumber,
                         uint16_t applicationVersion, CMemFile* file, CParameterProcessBase* job = nullptr);

    CParameterDevice* GetParameterDevice() const { return m_parameterDevice.get(); }
    CParameterExport* GetCurrentExportProcess() const { return m_currentExport; }
    CParameterImport* GetCurrentImportProcess() const { return m_currentImport; }
    CParameterConversion* GetCurrentConversionProcess() const { return m_currentConversion; }
    const std::vector<std::unique_ptr<CParameterExport>>& GetExportProcesses() const { return m_exports; }
    const std::vector<std::unique_ptr<CParameterImport>>& GetImportProcesses() const { return m_imports; }
    const std::vector<std::unique_ptr<CParameterConversion>>& GetConversionProcesses() const { return m_conversions; }
    const std::vector<std::unique_ptr<CParameterFile>>& GetFileTypes() const { return m_fileTypes; }

    // The extension of a file name: the last three characters when the last '.' stands before
    // them, else the last four when it stands before those; empty otherwise.
    static CStdStr GetFileExtension(const CStdStr& fileName);

protected:
    // The family's parameter device; a plain CANopen device for a family the tables do not list.
    virtual std::unique_ptr<CParameterDevice> MakeParameterDevice(const CStdStr& family);
    // Forget the current job of the kind and delete the list.
    void ClearExportProcesses();
    void ClearImportProcesses();
    void ClearConversionProcesses();
    void ClearFileTypes();
    // A family's builders add their jobs here; each gets this factory and the report.
    void AddExportProcess(std::unique_ptr<CParameterExport> process);
    // An export job with the template file it reads before it writes, which it then owns.
    void AddExportProcess(std::unique_ptr<CParameterExport> process, std::unique_ptr<CParameterFile> templateFile);
    void AddImportProcess(std::unique_ptr<CParameterImport> process);
    void AddConversionProcess(std::unique_ptr<CParameterConversion> process);
    void AddFileType(std::unique_ptr<CParameterFile> file);

private:
    CParameterExport* m_currentExport = nullptr;
    CParameterImport* m_currentImport = nullptr;
    std::vector<std::unique_ptr<CParameterExport>> m_exports;
    std::vector<std::unique_ptr<CParameterImport>> m_imports;
    std::vector<std::unique_ptr<CParameterConversion>> m_conversions;
    std::vector<std::unique_ptr<CParameterFile>> m_fileTypes;
    std::unique_ptr<CParameterDevice> m_parameterDevice;
    CParameterExportImportReportHandling* m_report = nullptr;
    CExportImportCommunicationWrapper* m_wrapper = nullptr;
    CApplicationAdjustment* m_provider = nullptr;
    CParameterConversion* m_currentConversion = nullptr;
    CStdStr m_fileAuthor;
    CStdStr m_fileDescription;
    int m_state = 0;
    CStdStr m_firmwarePackagePath;
};
