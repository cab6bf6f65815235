// The error carrier that every operation fills for its caller instead of throwing: CErrorInfo
// owns at most one error (CError: code and English text) and one producer (CErrorProducer: who
// raised it). Callers create it empty, usually on their stack, and pass its address down; the
// last write on the way up wins. Copies clone the parts; nothing is shared.
#pragma once

#include <cstdint>
#include <memory>

#include "core/text/StdStr.h"

class CArchive;

// One error: a 32-bit code (0 means no error) and the English text of that code.
class CError
{
public:
    CError() = default;
    virtual ~CError() = default;

    virtual std::unique_ptr<CError> Clone() const;
    // Stores or loads the code (32-bit) and the text (archive string).
    virtual void Serialize(CArchive& archive);

    void Init(uint32_t code, CStdStr text);
    uint32_t GetErrorCode() const { return m_code; }
    const CStdStr& GetErrorText() const { return m_text; }

private:
    uint32_t m_code = 0;
    CStdStr m_text;
};

// Who raised an error: the layer number (0 "No Layer" up to 4), the fixed name of the raising
// object and the name of the command during which it was raised (filled in by the command).
class CErrorProducer
{
public:
    CErrorProducer() = default;
    virtual ~CErrorProducer() = default;

    virtual std::unique_ptr<CErrorProducer> Clone() const;
    // Stores or loads the layer (32-bit), the producer name and the command name (archive
    // strings).
    virtual void Serialize(CArchive& archive);

    // Sets layer and producer name and empties the command name.
    void Init(int layer, CStdStr producerName);
    int GetLayer() const { return m_layer; }
    const CStdStr& GetProducerName() const { return m_producerName; }
    const CStdStr& GetCommandName() const { return m_commandName; }
    void SetCommandName(CStdStr commandName) { m_commandName = std::move(commandName); }

private:
    int m_layer = 0;
    CStdStr m_producerName;
    CStdStr m_commandName;
};

class CErrorInfo
{
public:
    CErrorInfo() = default;
    CErrorInfo(const CErrorInfo& source) { Assign(source); }
    CErrorInfo& operator=(const CErrorInfo& source)
    {
        Assign(source);
        return *this;
    }
    virtual ~CErrorInfo() = default;

    // Stores or loads the error and the producer, each after a 32-bit presence flag (1 or 0;
    // any non-zero flag counts as present when loading). Loading drops both parts first.
    virtual void Serialize(CArchive& archive);

    // Replaces the error by one with the code and its text ("Unknown Error" for a code without
    // one) and removes the producer.
    void SetError(uint32_t code);
    // As SetError, then keeps a clone of the given producer, or none when none is given.
    void SetErrorWithProducer(uint32_t code, const CErrorProducer* producer);

    // The held code, 0 when there is no error.
    uint32_t GetErrorCode() const;
    // True when the held code is one that a device answers (SDO abort, device network and
    // communication codes) or the wrong answer size of the ZeltoSerialV2 framing; gateways use it
    // to tell a device's answer from a failure of the transport.
    bool IsDeviceReportedError() const;

    // Replaces both parts by clones of the source's; nothing happens when source is this object.
    // Every layer copies its lower command's error info, mostly two empty ones: that answer is
    // inline.
    void Assign(const CErrorInfo& source)
    {
        if (m_error || m_producer || source.m_error || source.m_producer)
        {
            AssignParts(source);
        }
    }
    // A new error info holding clones of the source's parts; the caller owns it.
    static std::unique_ptr<CErrorInfo> CreateCopy(const CErrorInfo& source);

    const CError* GetError() const { return m_error.get(); }
    const CErrorProducer* GetProducer() const { return m_producer.get(); }
    CErrorProducer* GetProducer() { return m_producer.get(); }

private:
    void AssignParts(const CErrorInfo& source);

    std::unique_ptr<CError> m_error;
    std::unique_ptr<CErrorProducer> m_producer;
};
