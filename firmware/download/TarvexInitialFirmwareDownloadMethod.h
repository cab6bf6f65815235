// CTarvexInitialFirmwareDownloadMethod: the initial download method ("ST Download") for a device
// without working firmware: the code file of the package's Kora4 folder is written block by block
// through the chip's serial boot loader (the static blocks of one sub-image, then the program
// blocks of another), after which the boot loader is left and the chip restarted. The package is
// checked against the device-level family row that the package holds.
#pragma once

#include "firmware/bootloader/SerialBootLoader.h"
#include "firmware/download/DeviceInitialFirmwareDownloadMethod.h"
#include "firmware/package/FirmwareDeviceDefinition.h"

#include <atomic>

class CMemFile;

class CTarvexInitialFirmwareDownloadMethod : public CDeviceInitialFirmwareDownloadMethod
{
public:
    static constexpr int kMethodId = 7;
    static constexpr unsigned int kNameId = 1251;
    // The sub-images of the code file that hold the program blocks and the static blocks.
    static constexpr uint32_t kProgramSubImage = 0x40102;
    static constexpr uint32_t kStaticSubImage = 0x40103;
    // How long the boot loader may take to remove the readout protection.
    static constexpr uint32_t kUnprotectWaitMs = 10000;

    CTarvexInitialFirmwareDownloadMethod();
    ~CTarvexInitialFirmwareDownloadMethod() override;

    int SetCommunication(CFirmwareDownloadCommunication* communication) override;
    // The package holds a folder of the device-level table whose content is complete.
    int CheckFileFormat(const CStdStr& packagePath, int showMessages) override;
    // Both protections removed with the port in the boot loader's mode, which is restored after.
    int RemoveMemoryProtection() override;

    // The code file of the package's device-level family folder into the file; the family's
    // definition is kept.
    bool LoadProgramCode(CMemFile& file);
    // The blocks written through the boot loader under the kind's text; a stop asked before
    // refuses them.
    bool DownloadBlocks(const CSerialBootLoader::BlockList& blocks, const CStdStr& kind);

    CSerialBootLoader& GetBootLoader() { return m_bootLoader; }
    const CFirmwareDeviceDefinition& GetDefinition() const { return m_definition; }

protected:
    uint32_t Run() override;
    int OnThreadInit() override;
    int OnThreadExit() override;

private:
    // The blocks, the port mode, the memory preparation and the blocks' download, and the restart.
    bool DownloadImage();
    // The keep value for the next long step: 1 while the thread runs its body.
    const std::atomic<int>* TakeKeep();
    // A step handed keep 0 leaves the stop requested.
    void AfterStep();

    CSerialBootLoader m_bootLoader;
    CFirmwareDeviceDefinition m_definition;
    std::atomic<int> m_keep{1};
};
