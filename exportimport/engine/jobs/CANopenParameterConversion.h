// CCANopenParameterConversion: the base of the conversions between CANopen parameter files (DCF
// to XDC, XDC to DCF, Qpf to DCF). It holds a CANopen parameter device for the network settings
// of the files it writes, prepares the report of a conversion, fills the tool information of a
// written file, answers the device-commissioning questions and names the DCF files of the devices
// of a network project.
#pragma once

#include "exportimport/engine/ParameterConversion.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

class CDeviceCommissioning;
class CParameterFile;
class CToolInfos;

class CCANopenParameterConversion : public CParameterConversion
{
public:
    CCANopenParameterConversion();
    ~CCANopenParameterConversion() override;

    void AddClassTag() override;
    // Keeps a CANopen parameter device (not owned); any other device is refused (0) and the one
    // held stays.
    int SetParameterDevice(CParameterDevice* device) override;

    // The device-commissioning values of the connected device; 0 without device or wrapper.
    virtual int GetNodeId(uint8_t& nodeId);
    virtual int GetNodeName(CStdStr& name);
    virtual int GetBaudrate(uint32_t& kbitPerSecond);
    virtual int GetNetNumber(uint32_t& netNumber);
    virtual int GetNetworkName(CStdStr& name);

    // The network of the file being written; 0 outside.
    int GetCurrentNetworkName(CStdStr& name) override;

    // The device held, of kind CCANopenParameterDevice, or null.
    CParameterDevice* GetParameterDevice() const { return m_device; }

    // The path of the DCF of one device of a network project: the target path without its ".dcf"
    // (of any case), "-", the commissioning's network name ("Network" and the net number when it
    // has none) and ".dcf". The name comes from a file: every character that a file name cannot
    // hold or that leads out of the target's folder becomes '_', and a name left empty (or only
    // dots) counts as none. A path that the run has given already (without regard to case) gets
    // "_2", "_3" and so on before its extension, so no device's file overwrites another's.
    int MakeNetworkFileName(const CDeviceCommissioning& commissioning, CStdStr& fileName);
    // Forgets the paths given, for a new run.
    void ForgetNetworkFileNames();

protected:
    // The frame of a conversion's run: when ready and the apartment starts, the start message,
    // fresh file objects, cleared texts and progress, the body (its result), the end message and
    // the final state; else a failed end. Either way the file objects are made afresh and the job
    // forgets its callback and run flag.
    uint32_t RunConversion(bool ready, const std::function<int()>& body);
    // Fresh source and target file objects; the base has none.
    virtual void RenewParameterFiles();
    // Resets the report and heads it with the source path, the device text and the conversion
    // title, then gives it to both files (not to the device); 0 without report, device or either
    // file, or when the reset fails.
    int InitReport(CParameterFile* firstFile, CParameterFile* secondFile);
    // ToolVersion = the library's tool text, taken and stored only while the run flag is set.
    int FillToolInfos(CToolInfos& infos, const std::atomic<int>* runFlag);
    // The file types of the source, then the target; 0 when either is missing.
    static int GetFileTypesOf(const CParameterFile* source, const CParameterFile* target, CStdStr& sourceDescription,
                              CStdStr& sourceExtension, CStdStr& targetDescription, CStdStr& targetExtension);
    // The named network becomes the job's and the report's current network, until cleared.
    void SetNetworkName(const CStdStr& name);
    void ClearNetworkName();

    CParameterDevice* m_device = nullptr;

private:
    // The given paths, in upper case.
    std::set<std::string> m_givenFileNames;
    CStdStr m_currentNetworkName;
    bool m_inNetwork = false;
};
