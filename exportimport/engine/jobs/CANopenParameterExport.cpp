/*
 * Holds what the CANopen export jobs share: an owned template file, a device that is only pointed
 * to, and the steps that turn the device's answers into a commissioning record. Both setters check
 * the kind by its class name before they keep anything, and later code relies on that when it
 * casts. FillDeviceCommissioning goes through the virtual getters, so a derived job that overrides
 * one changes the record as well.
 */
#include "exportimport/engine/jobs/CANopenParameterExport.h"

#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/jobs/CANopenCommissioningQuery.h"
#include "exportimport/engine/jobs/ParameterJobTools.h"
#include "exportimport/formats/CANopenParameterFile.h"
#include "parameters/description/DcfSections.h"

#include <functional>

CCANopenParameterExport::CCANopenParameterExport()
{
    CCANopenParameterExport::AddClassTag();
}

CCANopenParameterExport::~CCANopenParameterExport()
{
    Stop();
}

void CCANopenParameterExport::AddClassTag()
{
    // The tag goes in front, so that of a derived class, added later, stands before this one.
    m_classTags = "-CCANopenParameterExport" + m_classTags;
}

int CCANopenParameterExport::SetParameterFile(CParameterFile* file)
{
    if (file == nullptr || file->IsKindOf("CCANopenParameterFile") == 0)
    {
        return 0;
    }
    // The kind check above is what makes this cast valid. Ownership passes only here; on the
    // refusing path the caller must still delete the file.
    m_templateParameterFile.reset(static_cast<CCANopenParameterFile*>(file));
    return 1;
}

int CCANopenParameterExport::SetParameterDevice(CParameterDevice* device)
{
    return CParameterJobTools::KeepDeviceOfKind(m_device, device, "CCANopenParameterDevice");
}

int CCANopenParameterExport::GetTemplateFileType(CStdStr& description, CStdStr& extension)
{
    return m_templateParameterFile != nullptr ? m_templateParameterFile->GetFileType(description, extension) : 0;
}

int CCANopenParameterExport::GetNodeId(uint8_t& nodeId)
{
    return CCANopenCommissioningQuery::GetNodeId(m_device, nodeId);
}

int CCANopenParameterExport::GetNodeName(CStdStr& name)
{
    return CCANopenCommissioningQuery::GetNodeName(m_device, name);
}

int CCANopenParameterExport::GetBaudrate(uint32_t& kbitPerSecond)
{
    return CCANopenCommissioningQuery::GetBaudrate(m_device, kbitPerSecond);
}

int CCANopenParameterExport::GetNetNumber(uint32_t& netNumber)
{
    return CCANopenCommissioningQuery::GetNetNumber(m_device, netNumber);
}

int CCANopenParameterExport::GetNetworkName(CStdStr& name)
{
    return CCANopenCommissioningQuery::GetNetworkName(m_device, name);
}

int CCANopenParameterExport::GetLssSerialNumber(uint32_t& serialNumber)
{
    return CCANopenCommissioningQuery::GetLssSerialNumber(m_device, serialNumber);
}

int CCANopenParameterExport::InitReport(CParameterFile* file)
{
    if (m_device == nullptr)
    {
        return 0;
    }
    CStdStr deviceText;
    m_device->GetDeviceText(deviceText);
    return CParameterJobTools::PrepareReport(m_report, m_fileName, deviceText, GetReportTitle(), m_device, {file});
}

// Runs the steps one by one and looks at the run flag before each. A stop leaves the remaining
// fields as they were, and a null flag leaves the whole record untouched. The result is 1 in each
// of these cases, so a caller that needs a full record must check the flag itself.
int CCANopenParameterExport::FillDeviceCommissioning(CDeviceCommissioning& commissioning,
                                                     const std::atomic<int>* runFlag)
{
    using Step = std::function<void()>;
    const Step steps[] = {
        [&] {
            uint8_t nodeId = 0;
            // The result is not looked at: a failed query leaves the local at its starting 0, and
            // that 0 replaces whatever the record held. The other queries below work the same way
            // with 0 or an empty text.
            GetNodeId(nodeId);
            commissioning.NodeID = nodeId;
        },
        [&] {
            CStdStr name;
            GetNodeName(name);
            commissioning.SetNodeName(name);
        },
        [&] {
            uint32_t rate = 0;
            GetBaudrate(rate);
            commissioning.Baudrate = rate;
        },
        [&] {
            uint32_t netNumber = 0;
            GetNetNumber(netNumber);
            commissioning.NetNumber = netNumber;
        },
        [&] {
            CStdStr name;
            GetNetworkName(name);
            commissioning.SetNetworkName(name);
        },
        [&] { commissioning.CANopenManager = 0; },
        [&] {
            uint32_t serialNumber = 0;
            GetLssSerialNumber(serialNumber);
            commissioning.LSS_SerialNumber = serialNumber;
        },
    };
    for (const Step& step : steps)
    {
        if (runFlag == nullptr || *runFlag == 0)
        {
            break;
        }
        step();
    }
    return 1;
}
