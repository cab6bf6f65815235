// CDeviceManager: what the DeviceManager section of a device description holds: device errors,
// diagnosis, communication errors, inputs and outputs, data recorders, user levels, the CAN and
// EtherCAT information and the CTO configurations.
#pragma once

#include <memory>

class CCommErrors;
class CCtoConfigurationList;
class CDataRecorderList;
class CDeviceDiagnosis;
class CDeviceErrors;
class CEdsDevice;
class CEsiDevice;
class CInputsOutputsList;
class CUserLevels;

class CDeviceManager
{
public:
    CDeviceManager();
    virtual ~CDeviceManager();
    CDeviceManager(const CDeviceManager&) = delete;
    CDeviceManager& operator=(const CDeviceManager&) = delete;

    // Empties every part but the EtherCAT information and the CTO configurations (which the
    // reader of the section overwrites); the CAN information is reset.
    void Clear();
    // Deep copies of every part.
    void CopyFrom(const CDeviceManager& other);

    CDeviceErrors& GetDeviceErrors() { return *m_deviceErrors; }
    CDeviceDiagnosis& GetDiagnosis() { return *m_diagnosis; }
    CCommErrors& GetCommErrors() { return *m_commErrors; }
    CInputsOutputsList& GetInputsOutputs() { return *m_inputsOutputs; }
    CDataRecorderList& GetDataRecorders() { return *m_dataRecorders; }
    CUserLevels& GetUserLevels() { return *m_userLevels; }
    CEdsDevice& GetCanInformation() { return *m_canInformation; }
    CEsiDevice& GetEtherCatInformation() { return *m_etherCatInformation; }
    CCtoConfigurationList& GetCtoConfigurations() { return *m_ctoConfigurations; }

private:
    std::unique_ptr<CDeviceErrors> m_deviceErrors;
    std::unique_ptr<CDeviceDiagnosis> m_diagnosis;
    std::unique_ptr<CCommErrors> m_commErrors;
    std::unique_ptr<CInputsOutputsList> m_inputsOutputs;
    std::unique_ptr<CDataRecorderList> m_dataRecorders;
    std::unique_ptr<CUserLevels> m_userLevels;
    std::unique_ptr<CEdsDevice> m_canInformation;
    std::unique_ptr<CEsiDevice> m_etherCatInformation;
    std::unique_ptr<CCtoConfigurationList> m_ctoConfigurations;
};
