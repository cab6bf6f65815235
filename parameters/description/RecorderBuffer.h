// CRecorderBuffer and CRecorderParameters: the two ways a data recorder is set up and read, a
// buffer object or separate recorder parameters. Each names its device parameters (references
// in a fixed order) and says whether its element was read in full (described).
#pragma once

#include "parameters/model/ParameterReference.h"

#include <array>
#include <cstddef>
#include <cstdint>

template <size_t Count>
class CRecorderReferenceSet
{
public:
    CRecorderReferenceSet() = default;
    virtual ~CRecorderReferenceSet() = default;
    CRecorderReferenceSet(const CRecorderReferenceSet&) = delete;
    CRecorderReferenceSet& operator=(const CRecorderReferenceSet&) = delete;

    void Clear()
    {
        for (CParameterReference& reference : m_references)
        {
            reference.Clear();
        }
        m_described = 0;
    }
    void CopyFrom(const CRecorderReferenceSet& other)
    {
        if (&other == this)
        {
            return;
        }
        Clear();
        for (size_t i = 0; i < Count; ++i)
        {
            m_references[i].CopyFrom(other.m_references[i]);
        }
        m_described = other.m_described;
    }

    CParameterReference& Reference(size_t which) { return m_references.at(which); }
    const CParameterReference& Reference(size_t which) const { return m_references.at(which); }
    int IsDescribed() const { return m_described; }
    void SetDescribed(int described) { m_described = described != 0 ? 1 : 0; }

private:
    std::array<CParameterReference, Count> m_references;
    int32_t m_described = 0;
};

class CRecorderBuffer : public CRecorderReferenceSet<6>
{
public:
    enum EReference : size_t
    {
        paramBuffer,
        paramSamplingPeriod,
        paramPrecedingSamplesRatio,
        paramMaxNbOfSamples,
        paramNbOfRecordedSamples,
        paramStartOffset,
    };
};

class CRecorderParameters : public CRecorderReferenceSet<8>
{
public:
    enum EReference : size_t
    {
        paramSamplingPeriod,
        paramPrecedingSamples,
        paramMaxNbOfSamples,
        paramNbOfRecordedSamples,
        paramBufferTimestamp,
        paramRecorderSnapshot,
        paramRecorderControlWord,
        paramRecorderStatusWord,
    };
};
