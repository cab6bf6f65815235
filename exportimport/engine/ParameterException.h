// CParameterException: a download rule of a device family. While a download walks the file's
// dictionary the rule claims the entries it is responsible for, which the walk then leaves
// unwritten; after the walk the rule writes them itself, in its own order and under its own
// conditions, or not at all. The base claims nothing and writes nothing; it gives the members
// their report and progress helpers.
#pragma once

#include "core/text/StdStr.h"

#include <atomic>
#include <cstdint>

class CExportImportCommunicationWrapper;
class CObjectDictionary;
class CObjectEntry;
class CParameterEntry;
class CParameterExportImportReportHandling;
class CParameterProcessBase;

class CParameterException
{
public:
    CParameterException() = default;
    CParameterException(const CParameterException&) = delete;
    CParameterException& operator=(const CParameterException&) = delete;
    virtual ~CParameterException() = default;

    // A switch of the member; the base has none (1).
    virtual int SetOption(int option);
    // Forgets the claimed entries; the base has none (1).
    virtual int Reset();
    // Whether the member claims the entry of a parameter dictionary (base: no).
    virtual int CollectParameter(CParameterEntry* entry);
    // Whether the member claims the entry of an object dictionary (base: no).
    virtual int CollectObject(CObjectEntry* entry);
    // Writes what was claimed while the run flag stays set. On entry the position counts the
    // dictionary's entries handled so far; the member adds its claims to it. The base only adds.
    virtual int Execute(CParameterProcessBase* job, uint32_t& position, const std::atomic<int>& runFlag);

    void SetCommunication(CExportImportCommunicationWrapper* wrapper) { m_wrapper = wrapper; }
    // The dictionary of the download under way (null for a parameter dictionary).
    void SetDictionary(CObjectDictionary* dictionary) { m_dictionary = dictionary; }
    int SetReportHandling(CParameterExportImportReportHandling* report);
    uint32_t GetCount() const { return m_count; }

    // An object error of the entry with the device's code and its text (the value only for kind
    // 1); 0 and nothing reported without report, wrapper or entry.
    int ReportObjectError(int kind, CObjectEntry* entry, uint32_t code);
    // A write error of the parameter with its scaled value and unit; 0 as above.
    int ReportParameterError(CParameterEntry* entry, uint32_t code);
    int ResetCount();
    int AddCount();
    // The job's progress at that position of the current walk.
    static void UpdateProgress(CParameterProcessBase* job, uint32_t position);
    // Whether the device is reached over the protocol stack "CANopen" (exactly).
    int IsCANopenStack();

protected:
    CExportImportCommunicationWrapper* m_wrapper = nullptr;
    CObjectDictionary* m_dictionary = nullptr;
    CParameterExportImportReportHandling* m_report = nullptr;
    // The entries claimed since the last reset.
    uint32_t m_count = 0;
};
