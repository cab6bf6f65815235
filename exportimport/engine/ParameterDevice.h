// CParameterDevice: the device side of one export, import or conversion. It walks an object
// dictionary reading every value from the device or writing every value into it (with the
// family's download rules claiming their objects), converts a file's dictionary to the device's
// firmware version with the family's data converters, stores and restarts the device, routes the
// communication into a network behind a gateway device, and turns every failure into a record of
// the report. Families derive from it and build their rules and converters.
#pragma once

#include "core/text/StdStr.h"
#include "exportimport/engine/VersionRecord.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CExportImportCommunicationWrapper;
class CObjectDictionary;
class CObjectEntry;
class CParameterDataConverter;
class CParameterDataConverterQueue;
class CParameterDictionary;
class CParameterEntry;
class CParameterException;
class CParameterExportImportReportHandling;
class CParameterProcessBase;
class CParameterSafeStateHandler;

class CParameterDevice
{
public:
    // Kinds of the report's device error.
    static constexpr int kDeviceErrorSaving = 1;
    static constexpr int kDeviceErrorRestoring = 2;
    // Kinds of object errors the device reports.
    static constexpr int kObjectErrorWriting = 1;
    static constexpr int kObjectErrorReading = 2;
    static constexpr int kObjectErrorConverting = 4;
    // The pause between the store and the restart.
    static constexpr uint32_t kStoreMilliseconds = 333;
    // The highest network index whose route has a sub-index of 0x1F2C.
    static constexpr unsigned kMaxNetworkIndex = 253;

    CParameterDevice();
    CParameterDevice(const CParameterDevice&) = delete;
    CParameterDevice& operator=(const CParameterDevice&) = delete;
    // Deletes the data converters, then the download rules.
    virtual ~CParameterDevice();

    // A new device of the class with the same wrapper and report.
    virtual std::unique_ptr<CParameterDevice> Clone() const;
    virtual void AddClassTag();
    // The family's check of the inputs around a download; the base has none.
    virtual CParameterSafeStateHandler* GetSafeStateHandler();
    // Restores the device's default parameters (process text "Restoring Default Parameters"), then
    // makes sure it answers again; a failure is shown as a message when asked for, not reported.
    virtual int RestoreDefaultParameters(CParameterProcessBase* job, int showMessages);
    // A parameter of a parameter dictionary through the wrapper; a failure is reported (kind 2).
    virtual int ReadParameter(CParameterEntry* entry);
    // The parameter, unless a rule claims it (claimed 1, nothing written); a failure is reported
    // (kind 1).
    virtual int WriteParameter(CParameterEntry* entry, int& claimed);
    // Store, 333 ms, then ResetDevice, GotoSafeState and ClearDeviceErrors; a failed store or
    // reset is the report's device error (kind 1).
    virtual int StoreAndReset();
    virtual int Store();
    // The restart of StoreAndReset without the store; failures are kind 2.
    virtual int Reset();
    // A family's step before the restart; the base has none (0).
    virtual int PrepareReset();
    // Rebuild the rules and the converters; the base builds none.
    virtual int CreateParameterExceptions();
    virtual int CreateDataConverters();
    // A failed parameter; the parameter-dictionary devices report it (base: 0, nothing).
    virtual int ReportParameterError(int kind, CParameterEntry* entry, uint32_t code);
    // The report's device error with the code's text, unless the report holds one already (0).
    virtual int ReportDeviceError(int kind, uint32_t code);
    // An object error that names no object.
    virtual int ReportObjectError(int kind, CStdStr text);
    // The object error of a parameter: its label, for kind 1 its scaled value with the unit
    // label, the code and the wrapper's text of it; 0 without report, wrapper or entry. The
    // devices of parameter dictionaries and the parameter exceptions report with it.
    static int ReportParameterEntryError(CParameterExportImportReportHandling* report,
                                         CExportImportCommunicationWrapper* wrapper, int kind, CParameterEntry* entry,
                                         uint32_t code);
    // Offers the parameter to every rule; 1 when one claimed it.
    virtual int CollectParameter(CParameterEntry* entry);

    // Both are handed to the rules and converters there are now.
    int SetCommunication(CExportImportCommunicationWrapper* wrapper);
    int SetReportHandling(CParameterExportImportReportHandling* report);
    CExportImportCommunicationWrapper* GetCommunication() const { return m_wrapper; }
    CParameterExportImportReportHandling* GetReportHandling() const { return m_report; }
    int DeleteParameterExceptions();
    int DeleteDataConverters();
    // Every rule's Execute while the run flag is set, in list order, counting on from the
    // position; 0 when one of them failed.
    int ExecuteParameterExceptions(CParameterProcessBase* job, CObjectDictionary* dictionary, uint32_t& position,
                                   const std::atomic<int>& runFlag);
    int ResetParameterExceptions();
    // An object error of the entry (its value only for kind 1) with the code's text.
    int ReportEntryError(int kind, CObjectEntry* entry, uint32_t code);

    // The upload: every entry that may be uploaded is read (Struct and Array containers only
    // count), failures reported and the walk continued; a dropped run flag ends it (0).
    int ReadObjectDictionary(CParameterProcessBase* job, CObjectDictionary* dictionary,
                             const std::atomic<int>& runFlag);
    // The download: every entry that may be downloaded and that no rule claims is written
    // (Struct and Array containers only count), then the rules write theirs; failures are reported.
    int WriteObjectDictionary(CParameterProcessBase* job, CObjectDictionary* dictionary,
                              const std::atomic<int>& runFlag);
    // Runs the shortest chain of converters from the file's software version to the device's;
    // no chain leaves the dictionary as it is (1).
    int ConvertParameters(CObjectDictionary* dictionary, const SVersionRecord& fileVersion);
    // The shortest chain from source to target (the first of equals); false when there is none.
    bool FindConverterQueue(const SVersionRecord& source, const SVersionRecord& target,
                            CParameterDataConverterQueue& queue);
    // Every chain from source to target whose steps start as near the source as possible.
    bool SearchConverterChains(const SVersionRecord& source, const SVersionRecord& target,
                               std::vector<CParameterDataConverterQueue>& chains);

    // The device text of the CANopen jobs' reports: the wrapper's name, else "%s [Node %i]" of
    // the device name and node id (without a node part for node 0); 0 without a wrapper.
    int GetDeviceText(CStdStr& text);
    // The wrapper's device name; unchanged without a wrapper.
    void GetCommunicationName(CStdStr& name);
    // Routes every later command into the network of that index behind the gateway device (its
    // route from 0x1F2C sub index + 1); indices above 253 have no route and are refused.
    int SelectNetwork(unsigned networkIndex);

    // The walks over a parameter dictionary: only its persistent entries take part, each is one
    // progress step unless its write failed or a rule claimed it, and a dropped run flag ends the
    // walk (0). The upload reads every entry, failures reported and the walk continued.
    int ReadParameters(CParameterProcessBase* job, CParameterDictionary* dictionary, const std::atomic<int>& runFlag);
    // The download: every entry that no rule claims is written, then the rules write theirs.
    int WriteParameters(CParameterProcessBase* job, CParameterDictionary* dictionary, const std::atomic<int>& runFlag);
    // As WriteParameters, but only the entries that the description holds as writable are
    // written; the others only count.
    int WriteParameterDictionary(CParameterProcessBase* job, CParameterDictionary* dictionary,
                                 CParameterDictionary* description, const std::atomic<int>& runFlag);

    // Whether "-name-" is in the class-tag chain.
    bool IsKindOf(const CStdStr& name) const;
    const CStdStr& GetClassTags() const { return m_classTags; }
    const std::vector<std::unique_ptr<CParameterException>>& GetParameterExceptions() const { return m_exceptions; }
    const std::vector<std::unique_ptr<CParameterDataConverter>>& GetDataConverters() const { return m_converters; }

protected:
    // A progress step of a walk: the callback's per mille, then a millisecond for the other
    // threads.
    static void StepProgress(CParameterProcessBase* job, uint32_t steps);
    // A family's rule or converter, given the wrapper and report.
    void AddParameterException(std::unique_ptr<CParameterException> exception);
    void AddDataConverter(std::unique_ptr<CParameterDataConverter> converter);

    CStdStr m_classTags;
    CExportImportCommunicationWrapper* m_wrapper = nullptr;
    std::vector<std::unique_ptr<CParameterException>> m_exceptions;
    std::vector<std::unique_ptr<CParameterDataConverter>> m_converters;
    CParameterExportImportReportHandling* m_report = nullptr;

private:
    // The end of a download walk: unless the run flag dropped, the rules write what they collected
    // (their steps following the walk's); then the rules start again and the walk's count joins the
    // progress position. 0 when a rule failed.
    int FinishDownload(CParameterProcessBase* job, CObjectDictionary* dictionary, uint32_t count, uint32_t steps,
                       const std::atomic<int>& runFlag);
};
