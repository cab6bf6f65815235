// CBrelParameterSafeStateHandler: the safe-state check of the Brel and Prax2 families' object
// downloads. It withdraws the enabling input functions 27, 30 and 31 from the device's inputs
// while the download runs, and it asks the user whether to go on when the file's input
// configuration, with the device's present input states, would enable the controller. When the
// user declines, every withdrawn function goes back to its input.
#pragma once

#include "exportimport/engine/exceptions/ParameterSafeStateHandler.h"

#include <cstdint>

class CCANopenParameterDevice;

class CBrelParameterSafeStateHandler : public CParameterSafeStateHandler
{
public:
    // The enabling input functions, in the order they are handled.
    static constexpr uint8_t kEnableFunction = 27;
    static constexpr uint8_t kFunction30 = 30;
    static constexpr uint8_t kFunction31 = 31;
    static constexpr uint8_t kNoFunction = 255;
    // The highest input number a sub-index of the input configuration can carry.
    static constexpr int kMaxInputs = 254;

    explicit CBrelParameterSafeStateHandler(CCANopenParameterDevice* device);

    // Withdraws the functions, lets the device leave its enabled state and checks the file; 1
    // when it may go on, else 0 with proceed 1 when the user chose to go on (on No the withdrawn
    // functions are written back).
    int CheckBeforeDownload(CObjectDictionary* dictionary, int& proceed) override;

    // The input of the device that holds the function; the inputs the device's input
    // configuration counts in its sub-index 0 (at most 254) are searched.
    int FindFunctionOnDevice(uint8_t function, int& input);
    // The input of the file's input configuration that holds the function.
    int FindFunctionInFile(uint8_t function, CObjectDictionary* dictionary, int& input);
    int WriteInputFunction(int input, uint8_t value);
    // The device's state of the input (0 or 1).
    int ReadInputState(int input, int& state);
    // Sets no function (255) at the inputs of 27, 30 and 31 and remembers them; 0 when a write
    // failed.
    int DisableInputFunctions();
    // Writes every remembered function back to its input; a failed write is an object error of
    // the report. 0 when one failed.
    int RestoreInputFunctions();
    // The input remembered for the function (0: none).
    int GetRememberedInput(uint8_t function) const;

private:
    // 1 when the file's function 27 cannot enable the controller; otherwise the user is asked.
    int CheckEnableFunction(CObjectDictionary* dictionary, int& proceed);
    // 1 when the file's function (30 or 31) cannot enable the controller.
    int CheckFunction(uint8_t function, CObjectDictionary* dictionary);
    // The question after a failed check: Yes gives proceed 1; any other answer proceed 0 and the
    // withdrawn functions back. Always 0.
    int AskToProceed(int& proceed);
    // Whether the device's state of the file's input is the one that enables the controller;
    // false with known 0 when the state or the file's polarity is unknown.
    bool IsInputEnabling(CObjectDictionary* dictionary, int input, bool& known);

    CCANopenParameterDevice* m_canDevice;
    // The inputs of the functions 27, 30 and 31 as found on the device (0: none).
    int m_inputs[3] = {0, 0, 0};
};
