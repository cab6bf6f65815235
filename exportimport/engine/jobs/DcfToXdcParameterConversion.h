// CDcfToXdcParameterConversion: turns a DCF file into an XDC file built on the XDC description of
// the connected device, which describes the device itself (the master network) and the networks
// behind it (an internal network and a slave network). A DCF of the earlier device generation,
// which holds all three in one dictionary, is split into the three parts, and the process
// variables its PDO mappings name are moved onto the new device's process image, each move in the
// report with its old and new direct address; any other DCF becomes the master part unchanged.
#pragma once

#include "exportimport/engine/jobs/CANopenParameterConversion.h"

#include <memory>
#include <vector>

class CDcfParameterFile;
class CObjectDictionary;
class CObjectEntry;
class CXdcParameterFile;

class CDcfToXdcParameterConversion : public CCANopenParameterConversion
{
public:
    // A process variable's mapping word: index << 16 | subindex << 8 | bit length.
    using VariableList = std::vector<uint32_t>;
    using NetworkList = std::vector<std::unique_ptr<CObjectDictionary>>;

    CDcfToXdcParameterConversion();
    ~CDcfToXdcParameterConversion() override;

    void AddClassTag() override;
    // Loads the source DCF and fills the template file with the XDC description for the connected
    // device's versions; 0 when either fails.
    int PrepareStart() override;
    // The connected device's versions through its communication.
    int GetDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion, uint16_t* applicationNumber,
                          uint16_t* applicationVersion) override;
    // DCF, then XDC; 0 when a file object is missing.
    int GetFileTypes(CStdStr& sourceDescription, CStdStr& sourceExtension, CStdStr& targetDescription,
                     CStdStr& targetExtension) override;

    // Copies the entry's value into the entries it maps to in the master, slave and internal
    // dictionaries (a missing one is null); false when a mapped copy fails or its dictionary is
    // missing.
    bool SplitObjectDictionary(CObjectEntry& entry, CObjectDictionary& master, CObjectDictionary* slave,
                               CObjectDictionary* internal);
    // Moves the source's process variables onto the process images of the internal (first) and
    // slave (second) networks; false with fewer than two networks or when stopped.
    bool RemapProcessObjects(const CObjectDictionary& source, NetworkList& networks);
    bool RemapNetwork(int network, const CObjectDictionary& source, CObjectDictionary* target,
                      const VariableList& sourceInputs, const VariableList& sourceOutputs);
    // The mapping words of the dictionary's input and output variables, in walking order; false
    // when stopped.
    bool CollectProcessVariables(const CObjectDictionary& dictionary, VariableList& inputs, VariableList& outputs);
    void ReportDirectAddressConversion(int network, const CObjectDictionary& source, uint32_t oldWord,
                                       const VariableList& sourceList, const CObjectDictionary& target,
                                       uint32_t newWord, const VariableList& targetList);
    // The source file's and the device's software versions for the current network.
    void ReportVersions();

protected:
    uint32_t Run() override;
    void RenewParameterFiles() override;

private:
    // The run's body: reads the DCF and the template, splits an earlier generation's dictionary,
    // writes and stores the XDC.
    int Convert();
    bool IsRunning() const { return m_runFlag != 0; }
    // Whether the source dictionary was written by the device generation whose DCF holds the
    // three networks.
    static bool IsSplitSource(const CObjectDictionary& source);
    // The mapping entries of one PDO direction: the words kept because both images hold them,
    // then the words replaced by the first unused variable of the same index.
    void CollectKeptVariables(const CObjectDictionary& target, uint16_t firstIndex, uint16_t lastIndex,
                              const VariableList& sourceList, const VariableList& targetList, VariableList& kept);
    void ReplaceMappings(int network, const CObjectDictionary& source, CObjectDictionary& target, uint16_t firstIndex,
                         uint16_t lastIndex, const VariableList& sourceList, const VariableList& targetList,
                         VariableList& kept);
    // The direct address "%IW 4.0: INT;" of the word in its list, or with a network number the
    // grouped form "%IW 1.0.4.0: INT;"; "Unknown" when the word is none or not in the list.
    CStdStr FormatDirectAddress(uint32_t word, const VariableList& list, const int* network) const;

    std::unique_ptr<CDcfParameterFile> m_dcfFile;
    std::unique_ptr<CXdcParameterFile> m_xdcFile;
};
