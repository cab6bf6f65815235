/*
 * Stamps errors with the producer kept here and turns codes into English text. The stamping calls
 * write into an error info that the caller owns, and that error info comes back to the static
 * GetErrorText for the words.
 */
#include "core/error/ErrorHandling.h"

#include "core/error/ErrorTexts.h"

void CErrorHandling::SetProducer(const CErrorProducer* producer)
{
    // The clone is made before the old stamp is released, so this object's own producer may be
    // passed in.
    m_producer = producer ? producer->Clone() : nullptr;
}

bool CErrorHandling::SetError(uint32_t code, CErrorInfo* errorInfo) const
{
    if (errorInfo == nullptr)
    {
        return false;
    }
    errorInfo->SetErrorWithProducer(code, m_producer.get());
    return true;
}

void CErrorHandling::SetOwnerError(const CErrorHandling* errorHandling, uint32_t code, CErrorInfo* errorInfo)
{
    if (errorHandling != nullptr)
    {
        errorHandling->SetError(code, errorInfo);
    }
    else if (errorInfo != nullptr)
    {
        errorInfo->SetError(code);
    }
}

bool CErrorHandling::GetErrorText(uint32_t code, CStdStr* text)
{
    if (text == nullptr)
    {
        return false;
    }
    // A table that misses leaves the text alone, so the unknown text is written only after all
    // five have missed.
    if (GetLibraryErrorText(code, text) || GetInterfaceErrorText(code, text) ||
        GetProtocolErrorText(code, text) || GetDeviceCommunicationErrorText(code, text) ||
        GetDeviceLevelErrorText(code, text))
    {
        return true;
    }
    text->assign(kUnknownErrorText);
    return false;
}

bool CErrorHandling::GetErrorTextWithRegisterFallback(uint32_t code, CStdStr* text)
{
    if (text == nullptr)
    {
        return false;
    }
    if (GetErrorText(code, text))
    {
        return true;
    }
    // GetErrorText has left "Unknown Error" in the text, which stays when the registers do not
    // know the low 16 bits either.
    return GetDeviceErrorRegisterText(static_cast<uint16_t>(code & 0xFFFF), text);
}
