// CParameterSafeStateHandler: the check of a family whose power stage an active input can switch
// on. Before a download it compares the device's input states with the input configuration of
// the file, keeps the enabling functions away from the inputs while the download runs and asks
// the user whether to go on when the file would enable the controller. The base checks nothing
// and answers 0 to every check. The device owns its handler.
#pragma once

class CObjectDictionary;
class CParameterDevice;
class CParameterDictionary;

class CParameterSafeStateHandler
{
public:
    explicit CParameterSafeStateHandler(CParameterDevice* device);
    CParameterSafeStateHandler(const CParameterSafeStateHandler&) = delete;
    CParameterSafeStateHandler& operator=(const CParameterSafeStateHandler&) = delete;
    virtual ~CParameterSafeStateHandler();

    // Before an object-dictionary download: 1 when it may go on; 0 with proceed 1 when the user
    // chose to go on all the same.
    virtual int CheckBeforeDownload(CObjectDictionary* dictionary, int& proceed);
    // Before a parameter-dictionary download (before the defaults are restored): 1 when it may go on.
    virtual int PrepareDownload(CParameterDictionary* dictionary, int& proceed);
    // Forces the device into its disabled state (restore 0) or gives it back its value (restore 1).
    virtual int ForceDisableState(CParameterDictionary* dictionary, int restore);

    CParameterDevice* GetDevice() const { return m_device; }

protected:
    // The question to the user: the texts of a warning, answered with the button's id.
    static int AskUser(const char* detailText, const char* noteText, const char* questionText);

    CParameterDevice* m_device;
};
