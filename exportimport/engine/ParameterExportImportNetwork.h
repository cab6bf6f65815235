// CParameterExportImportNetwork: what the report holds of one network of a job: the objects that
// could not be read or written, the values converted between software versions, the process
// objects whose direct addresses moved and free remarks. With it the three kinds of record.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <memory>
#include <vector>

// An object that could not be read or written. Kinds 1 and 3 are write errors (device, file),
// 2 and 4 read errors (device, file). Index 0xFFFF, subindex 0xFF and code 0xFFFFFFFF mean none.
class CParameterExportImportObjectError
{
public:
    static constexpr uint16_t kNoIndex = 0xFFFF;
    static constexpr uint8_t kNoSubIndex = 0xFF;
    static constexpr uint32_t kNoErrorCode = 0xFFFFFFFF;

    virtual ~CParameterExportImportObjectError();
    // The title of the kind ("Error Writing Values to Device" ...); false for another kind.
    bool GetTitle(CStdStr* title) const;
    bool IsWriteError() const { return kind == 1 || kind == 3; }
    // The code itself, or for none (0 or the "no code" mark) the nearest code of the kind:
    // "Command failed" for the device's values, "Failed saving data" for writing a file, "Bad
    // file content" for reading one.
    static uint32_t CodeOrCause(int32_t kind, uint32_t code);

    int32_t kind = 1;
    uint16_t index = 0;
    uint8_t subIndex = 0;
    CStdStr parameterName;
    CStdStr value;
    uint32_t errorCode = 0;
    CStdStr errorDescription;
};

// A value converted from an old to a new software version; 0xFFFF is no version.
class CParameterExportImportObjectConversion
{
public:
    static constexpr uint16_t kNoVersion = 0xFFFF;

    virtual ~CParameterExportImportObjectConversion();

    uint16_t index = 0;
    uint8_t subIndex = 0;
    CStdStr parameterName;
    uint16_t oldVersion = 0;
    uint16_t newVersion = 0;
    CStdStr oldValue;
    CStdStr newValue;
};

// A process object whose direct address changed.
class CParameterExportImportDirectAddressConversion
{
public:
    virtual ~CParameterExportImportDirectAddressConversion();

    CStdStr oldName;
    uint16_t oldIndex = 0;
    uint8_t oldSubIndex = 0;
    CStdStr oldDirectAddress;
    CStdStr newName;
    uint16_t newIndex = 0;
    uint8_t newSubIndex = 0;
    CStdStr newDirectAddress;
};

class CParameterExportImportNetwork
{
public:
    explicit CParameterExportImportNetwork(CStdStr name = CStdStr());
    CParameterExportImportNetwork(const CParameterExportImportNetwork&) = delete;
    CParameterExportImportNetwork& operator=(const CParameterExportImportNetwork&) = delete;
    virtual ~CParameterExportImportNetwork();

    // Appends the error and keeps the list sorted by index and subindex, errors of one object in
    // their order of arrival.
    bool AddObjectError(int32_t kind, uint16_t index, uint8_t subIndex, CStdStr name, CStdStr value,
                        uint32_t errorCode, CStdStr description);
    // A second conversion of the same object carries the first one on to the new version and
    // value; one that ends at the value it started from is dropped. Others are added in order of
    // index and subindex.
    bool AddObjectConversion(uint16_t index, uint8_t subIndex, CStdStr name, uint16_t oldVersion,
                             uint16_t newVersion, CStdStr oldValue, CStdStr newValue);
    bool AddDirectAddressConversion(CStdStr oldName, uint16_t oldIndex, uint8_t oldSubIndex,
                                    CStdStr oldDirectAddress, CStdStr newName, uint16_t newIndex,
                                    uint8_t newSubIndex, CStdStr newDirectAddress);
    void AddRemark(CStdStr remark);
    void SetVersions(uint16_t oldVersion, uint16_t newVersion);

    // An object error, an object conversion or a direct-address conversion; remarks do not count.
    bool HasContent() const;

    const CStdStr& GetName() const { return m_name; }
    const std::vector<std::unique_ptr<CParameterExportImportObjectError>>& GetObjectErrors() const
    {
        return m_objectErrors;
    }
    const std::vector<std::unique_ptr<CParameterExportImportObjectConversion>>& GetObjectConversions() const
    {
        return m_objectConversions;
    }
    const std::vector<std::unique_ptr<CParameterExportImportDirectAddressConversion>>& GetDirectAddressConversions() const
    {
        return m_directAddressConversions;
    }
    const std::vector<CStdStr>& GetRemarks() const { return m_remarks; }
    uint16_t GetOldVersion() const { return m_oldVersion; }
    uint16_t GetNewVersion() const { return m_newVersion; }

private:
    CStdStr m_name;
    std::vector<std::unique_ptr<CParameterExportImportObjectError>> m_objectErrors;
    std::vector<std::unique_ptr<CParameterExportImportObjectConversion>> m_objectConversions;
    std::vector<std::unique_ptr<CParameterExportImportDirectAddressConversion>> m_directAddressConversions;
    std::vector<CStdStr> m_remarks;
    uint16_t m_oldVersion = 0;
    uint16_t m_newVersion = 0;
};
