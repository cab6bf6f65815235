// CSrcfParameterImport: the import job of the Soriv controller configuration file. It sends
// nothing to the device: it reads the file's values into the job's parameter dictionary, from
// which the host takes them. The axis configuration job (CSrafParameterImport) is the same job
// for the other file.
#pragma once

#include "exportimport/engine/ParameterImport.h"
#include "parameters/model/ParameterDictionary.h"

#include <functional>
#include <memory>

class CSrcfParameterFile;

class CSrcfParameterImport : public CParameterImport
{
public:
    CSrcfParameterImport();
    ~CSrcfParameterImport() override;

    void AddClassTag() override;
    // Nothing to prepare (1).
    int PrepareStart() override;
    // Keeps a Soriv parameter device (not owned); any other device is refused (0).
    int SetParameterDevice(CParameterDevice* device) override;
    int GetFileType(CStdStr& description, CStdStr& extension) override;
    // Copies of the job's values out and in, and of the filter that selects what a file gives.
    int GetParameterDictionary(CParameterDictionary& dictionary) override;
    int SetParameterFilter(const CParameterFilter& filter) override;
    int SetParameterDictionary(const CParameterDictionary& dictionary) override;

protected:
    using FileMaker = std::function<std::unique_ptr<CSrcfParameterFile>()>;
    // For the axis configuration job: its own file, and no class tag of this class.
    explicit CSrcfParameterImport(FileMaker makeFile);

    uint32_t Run() override;

    CParameterDevice* m_device = nullptr;

private:
    bool Download();

    FileMaker m_makeFile;
    std::unique_ptr<CSrcfParameterFile> m_file;
    CParameterDictionary m_dictionary;
    CParameterFilter m_filter;
};
