// CJdcParameterFile: the device configuration file of the Prax family ("Prax Device
// Configuration", jdc): the device description document cut down to the parameters whose own
// persistent attribute is "true", without templates, with the values written as unscaled
// actualValue elements and the file header in ProfileBody. An export also reads the whole
// description behind the document into a description model, whose dictionary it fills; an
// import reads the parameters and the firmware versions recorded in DeviceIdentity.
#pragma once

#include "exportimport/formats/profile/ProfileConfigurationFile.h"

#include <cstddef>
#include <cstdint>

class CApplicationProcess;
class CParameterDictionary;

class CJdcParameterFile : public CProfileConfigurationFile
{
public:
    CJdcParameterFile();
    ~CJdcParameterFile() override;

    void AddClassTag() override;
    // Loads without reading the description.
    int Load(CParameterProcessBase* process, CFile& file, const std::atomic<int>* runFlag) override;
    // Loads and reduces the document; with readDescription the description model is read from the
    // document as it was before the reduction, and its answer is the answer.
    bool LoadDocument(CParameterProcessBase* process, CFile& file, bool readDescription);
    // Reads the whole description (identity, device manager, hardware, application process) and
    // keeps its application process as the model; false when the model exists already (it is read
    // once per object) or a section does not read.
    bool ReadDescription(const char* text, size_t length);
    bool ReduceDocument() override;
    // The SW, HW, APPNB and APPVER version elements of DeviceIdentity (hexadecimal, with or without
    // "0x"); outputs whose type is missing stay as they were. False without DeviceIdentity or a
    // version element, or when the last version element has no versionType.
    bool ReadVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion, uint16_t* applicationNumber,
                      uint16_t* applicationVersion);
    // The document's parameters in place of the dictionary's; false, the dictionary unchanged,
    // when the document does not hold them or a data type reference names nothing.
    bool ReadParameterValues(CParameterDictionary& dictionary);
    // The description model, null before ReadDescription.
    CApplicationProcess* GetDescription() const { return m_descriptionModel.get(); }

protected:
    // The stored number, without the unit's factor and offset (scaled and label formats decimal);
    // a floating-point value in full.
    bool FormatActualValue(const CParameterEntry& entry, CStdStr* text) const override;

private:
    std::unique_ptr<CApplicationProcess> m_descriptionModel;
};
