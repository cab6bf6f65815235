#include "core/error/ErrorInfo.h"

#include <new>

#include "core/archive/Archive.h"
#include "core/error/ErrorCodes.h"
#include "core/error/ErrorHandling.h"
#include "core/error/ErrorTexts.h"

std::unique_ptr<CError> CError::Clone() const
{
    return std::make_unique<CError>(*this);
}

void CError::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
    {
        archive << m_code << m_text;
    }
    else
    {
        archive >> m_code >> m_text;
    }
}

void CError::Init(uint32_t code, CStdStr text)
{
    m_code = code;
    m_text = std::move(text);
}

std::unique_ptr<CErrorProducer> CErrorProducer::Clone() const
{
    return std::make_unique<CErrorProducer>(*this);
}

void CErrorProducer::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
    {
        archive << static_cast<int32_t>(m_layer) << m_producerName << m_commandName;
        return;
    }
    int32_t layer = 0;
    archive >> layer >> m_producerName >> m_commandName;
    m_layer = layer;
}

void CErrorProducer::Init(int layer, CStdStr producerName)
{
    m_layer = layer;
    m_producerName = std::move(producerName);
    m_commandName.clear();
}

namespace
{
template <typename TPart>
void AssignPart(std::unique_ptr<TPart>& part, const std::unique_ptr<TPart>& source)
{
    if (!source)
    {
        part.reset();
    }
    else if (part)
    {
        *part = *source;
    }
    else
    {
        part = source->Clone();
    }
}
}

void CErrorInfo::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
    {
        archive << static_cast<int32_t>(m_error ? 1 : 0);
        if (m_error)
        {
            m_error->Serialize(archive);
        }
        archive << static_cast<int32_t>(m_producer ? 1 : 0);
        if (m_producer)
        {
            m_producer->Serialize(archive);
        }
        return;
    }
    m_error.reset();
    m_producer.reset();
    // Each part is kept only once it was read whole.
    int32_t present = 0;
    archive >> present;
    if (present != 0)
    {
        auto error = std::make_unique<CError>();
        error->Serialize(archive);
        m_error = std::move(error);
    }
    archive >> present;
    if (present != 0)
    {
        auto producer = std::make_unique<CErrorProducer>();
        producer->Serialize(archive);
        m_producer = std::move(producer);
    }
}

void CErrorInfo::SetError(uint32_t code)
{
    SetErrorWithProducer(code, nullptr);
}

void CErrorInfo::SetErrorWithProducer(uint32_t code, const CErrorProducer* producer)
{
    // Without memory for the new error the old one is gone and the producer stays as it was.
    m_error.reset(new (std::nothrow) CError);
    if (!m_error)
    {
        return;
    }
    CStdStr text;
    CErrorHandling::GetErrorText(code, &text);
    m_error->Init(code, std::move(text));

    // Cloned before the old producer goes, as the given one may be this error info's own.
    m_producer = producer ? producer->Clone() : nullptr;
}

uint32_t CErrorInfo::GetErrorCode() const
{
    return m_error ? m_error->GetErrorCode() : 0;
}

bool CErrorInfo::IsDeviceReportedError() const
{
    const uint32_t code = GetErrorCode();
    CStdStr text;
    return GetDeviceCommunicationErrorText(code, &text) || code == ErrorCode::kV2BadDataSizeReceived;
}

void CErrorInfo::AssignParts(const CErrorInfo& source)
{
    if (&source == this)
    {
        return;
    }
    // Parts present on both sides are copied in place, so that an error info that is filled
    // again and again (a command's result) keeps its parts.
    AssignPart(m_error, source.m_error);
    AssignPart(m_producer, source.m_producer);
}

std::unique_ptr<CErrorInfo> CErrorInfo::CreateCopy(const CErrorInfo& source)
{
    return std::make_unique<CErrorInfo>(source);
}
