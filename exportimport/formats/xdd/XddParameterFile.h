// CXddParameterFile: a device description (XDD) read as a CANopen parameter file: its identity
// and CAN information as the device info, its four version words as comment lines, and its
// parameter dictionary converted into an object dictionary for the device's fieldbus and
// controller type. The format is only read.
#pragma once

#include "exportimport/formats/CANopenParameterFile.h"

#include <cstddef>
#include <memory>

class CApplicationProcess;
class CDeviceIdentity;
class CDeviceManager;

class CXddParameterFile : public CCANopenParameterFile
{
public:
    static constexpr int kStandardConverter = 1;
    static constexpr int kLegacyConverter = 2;

    // The converter kind chooses the conversion of ReadObjectDictionary: 1 standard, 2 legacy; any
    // other kind converts nothing.
    explicit CXddParameterFile(int converterKind = kStandardConverter);
    ~CXddParameterFile() override;

    void AddClassTag() override;
    // Reads the whole file and parses it (Parse). A file that cannot be read whole is the file
    // error "Failed Opening File"; a description that does not load is "Failed Parsing File" with
    // the reader's reason.
    int Load(CParameterProcessBase* process, CFile& file, const std::atomic<int>* runFlag) override;
    // FileVersion 3, EDSVersion "4.0".
    int ReadFileInfo(CParameterProcessBase* process, CFileInfo& info, const std::atomic<int>* runFlag) override;
    // Vendor, product, the packed versions, the order number and the CAN information; always
    // four receive and four transmit PDOs. 0 before a load.
    int ReadDeviceInfo(CParameterProcessBase* process, FileSection::CDeviceInfo& info,
                       const std::atomic<int>* runFlag) override;
    // The four version lines of the identity in place of the comments; 0 before a load.
    int ReadComments(CParameterProcessBase* process, CComments& comments, const std::atomic<int>* runFlag) override;
    // Clears the dictionary and converts every top-level parameter into it, stopping at the first
    // that fails; the entries converted are sorted whatever the result.
    int ReadObjectDictionary(CParameterProcessBase* process, CObjectDictionary& dictionary,
                             const std::atomic<int>* runFlag) override;
    void SetFieldbus(CStdStr fieldbus) override;
    void SetControllerType(CStdStr controllerType) override;

    // Loads the description from the bytes into the file's records (replacing what an earlier
    // load left); 1 when it parsed and all four sections read.
    int Parse(const char* buffer, size_t length);
    // Why the last Parse failed, as the reader logged it; empty when it gave no reason.
    const CStdStr& GetParseError() const { return m_parseError; }
    int GetConverterKind() const { return m_converterKind; }

private:
    int m_converterKind;
    CStdStr m_fieldbus;
    CStdStr m_controllerType;
    std::unique_ptr<CDeviceIdentity> m_identity;
    std::unique_ptr<CDeviceManager> m_manager;
    std::unique_ptr<CApplicationProcess> m_process;
    CStdStr m_parseError;
};
