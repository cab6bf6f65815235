/*
 * Carries a complete code file nested inside a VBN or VBNC sub-image. Loading reads the payload
 * into memory and lets a nested CVbnFile parse it from there; saving runs the same way back. Both
 * hand the key to the nested file before it selects its encryption format. Dumping writes the
 * header and then the nested file, with a separate counter for each kind.
 */
#include "firmware/code/FlashVbnImage.h"

#include "core/platform/MemFile.h"
#include "firmware/code/CodeFileBytes.h"
#include "firmware/code/VbnFile.h"

#include <atomic>

namespace
{
std::atomic<int> g_vbnDumpCounter{0};
std::atomic<int> g_vbncDumpCounter{0};
} // namespace

CFlashVbnImage::CFlashVbnImage(const Header& header, const uint8_t* key, int depth)
    : CFlashImage(header), m_key(key), m_depth(depth)
{
}

CFlashVbnImage::~CFlashVbnImage() = default;

bool CFlashVbnImage::Dump(const CStdStr& folder)
{
    // The checks run first, so a dump without nested file or folder uses up no counter value.
    return m_nested != nullptr && !folder.empty() &&
           DumpAs(folder, "FlashImage-Vbn-%i-0x%.8X-0x%.8X.bin", g_vbnDumpCounter++);
}

const char* CFlashVbnImage::GetMagic() const
{
    return "VBN ";
}

bool CFlashVbnImage::LoadNested(const Header& header, CFile& file, bool decrypt)
{
    // Deciphering needs both the caller's wish and the VBNC magic; the CStdStr makes this a
    // comparison of text, not of pointers.
    const bool decipher = decrypt && GetMagic() == CStdStr("VBNC");
    CreateNestedFile();
    // The header must be in place before the payload size is asked for, as the size is read from
    // it.
    m_header = header;
    if (GetPayloadSize() == 0)
    {
        // An empty payload succeeds and leaves a new nested file with nothing loaded.
        return true;
    }
    std::vector<uint8_t> payload;
    if (!CodeFileBytes::ReadBytes(file, GetPayloadSize(), payload))
    {
        return false;
    }
    CMemFile memory;
    memory.Write(payload.data(), payload.size());
    // Writing left the position at the end, so it goes back to the start for the load.
    memory.SeekToBegin();
    m_nested->m_key = m_key;
    m_nested->SelectEncryptionFormat();
    return m_nested->Load(memory, decipher);
}

bool CFlashVbnImage::SaveNested(CFile& file, bool encrypt)
{
    if (m_nested == nullptr)
    {
        return false;
    }
    m_nested->m_key = m_key;
    m_nested->SelectEncryptionFormat();
    // Saving to memory first means that a failed save adds nothing to the target file. The header
    // is left to the caller, as in DumpAs.
    CMemFile memory;
    if (!m_nested->Save(memory, encrypt))
    {
        return false;
    }
    file.Write(memory.GetData(), static_cast<size_t>(memory.GetLength()));
    return true;
}

void CFlashVbnImage::CreateNestedFile()
{
    m_nested = std::make_unique<CVbnFile>(m_depth);
}

bool CFlashVbnImage::DumpAs(const CStdStr& folder, const char* format, int counter)
{
    try
    {
        CFile file;
        if (!file.Open(DumpPath(folder, format, counter), CFile::modeCreate | CFile::modeWrite))
        {
            return false;
        }
        file.Write(m_header.data(), m_header.size());
        SaveNested(file, false);
        file.Close();
        return true;
    }
    catch (const CFileException&)
    {
        return false;
    }
}

bool CFlashVbncImage::Dump(const CStdStr& folder)
{
    return GetNestedFile() != nullptr && !folder.empty() &&
           DumpAs(folder, "FlashImage-Vbnc-%i-0x%.8X-0x%.8X.bin", g_vbncDumpCounter++);
}

const char* CFlashVbncImage::GetMagic() const
{
    return "VBNC";
}
