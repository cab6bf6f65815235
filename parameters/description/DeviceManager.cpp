/*
 * Creates, empties and copies the parts of the device manager section. The constructor allocates
 * every part once, and Clear and CopyFrom change the contents without replacing the objects.
 * References handed out by the getters therefore stay valid for the life of the manager, though
 * elements inside the lists do not.
 */
#include "parameters/description/DeviceManager.h"

#include "parameters/description/CtoConfigurationList.h"
#include "parameters/description/DataRecorderList.h"
#include "parameters/description/DeviceDiagnosis.h"
#include "parameters/description/DeviceErrors.h"
#include "parameters/description/EdsDevice.h"
#include "parameters/description/EsiDevice.h"
#include "parameters/description/InputsOutputs.h"
#include "parameters/description/ParameterCommError.h"
#include "parameters/model/UserLevels.h"

// The getters dereference these pointers without a test, so a new part must be created here too.
CDeviceManager::CDeviceManager()
    : m_deviceErrors(std::make_unique<CDeviceErrors>()),
      m_diagnosis(std::make_unique<CDeviceDiagnosis>()),
      m_commErrors(std::make_unique<CCommErrors>()),
      m_inputsOutputs(std::make_unique<CInputsOutputsList>()),
      m_dataRecorders(std::make_unique<CDataRecorderList>()),
      m_userLevels(std::make_unique<CUserLevels>()),
      m_canInformation(std::make_unique<CEdsDevice>()),
      m_etherCatInformation(std::make_unique<CEsiDevice>()),
      m_ctoConfigurations(std::make_unique<CCtoConfigurationList>())
{
}

CDeviceManager::~CDeviceManager() = default;

// EtherCAT information and CTO configurations keep their old contents, so a caller that fills the
// manager again must overwrite them itself.
void CDeviceManager::Clear()
{
    m_deviceErrors->RemoveAll();
    m_diagnosis->Histories().clear();
    m_commErrors->Errors().clear();
    m_inputsOutputs->Elements().clear();
    m_dataRecorders->RemoveAll();
    m_userLevels->RemoveAll();
    m_canInformation->Reset();
}

void CDeviceManager::CopyFrom(const CDeviceManager& other)
{
    if (&other == this)
    {
        return;
    }
    // Clear is not called first; each part replaces its own contents. The CAN information is
    // copied by assignment, the others through their CopyFrom.
    m_deviceErrors->CopyFrom(*other.m_deviceErrors);
    m_diagnosis->CopyFrom(*other.m_diagnosis);
    m_commErrors->CopyFrom(*other.m_commErrors);
    m_inputsOutputs->CopyFrom(*other.m_inputsOutputs);
    m_dataRecorders->CopyFrom(*other.m_dataRecorders);
    m_userLevels->CopyFrom(*other.m_userLevels);
    *m_canInformation = *other.m_canInformation;
    m_etherCatInformation->CopyFrom(*other.m_etherCatInformation);
    m_ctoConfigurations->CopyFrom(*other.m_ctoConfigurations);
}
