// CErrorHandling: the producer stamp that every manager, gateway, device, protocol stack,
// interface and port owns, so that the errors it raises say who raised them; it also holds the
// look-up from an error code to its English text.
#pragma once

#include <cstdint>
#include <memory>

#include "core/error/ErrorInfo.h"
#include "core/text/StdStr.h"

class CErrorHandling
{
public:
    CErrorHandling() = default;
    CErrorHandling(const CErrorHandling&) = delete;
    CErrorHandling& operator=(const CErrorHandling&) = delete;
    virtual ~CErrorHandling() = default;

    // Replaces the stamp by a clone of the given producer, or removes it when none is given.
    // The owner stamps once, while it is initialised; afterwards the stamp is only read.
    void SetProducer(const CErrorProducer* producer);
    const CErrorProducer* GetProducer() const { return m_producer.get(); }

    // Sets the code in the error info with a clone of the stamp (no producer when the owner never
    // stamped); false when no error info is given.
    bool SetError(uint32_t code, CErrorInfo* errorInfo) const;
    // Sets the code in the error info, when one is given, with the stamp of an owner's error
    // handling; an owner without error handling sets the code without producer.
    static void SetOwnerError(const CErrorHandling* errorHandling, uint32_t code, CErrorInfo* errorInfo);

    // The text of any code the library knows (library, interface, protocol, device communication
    // and device-level codes, first hit wins); otherwise the text becomes "Unknown Error" and the
    // answer is false. Without an output text: false and nothing done.
    static bool GetErrorText(uint32_t code, CStdStr* text);
    // As GetErrorText, but a code that it does not know is looked up once more by its low 16 bits
    // among the device error-register texts; "Unknown Error" and false when neither knows it.
    // This is the text the library's error-info export answers.
    static bool GetErrorTextWithRegisterFallback(uint32_t code, CStdStr* text);

private:
    std::unique_ptr<CErrorProducer> m_producer;
};
