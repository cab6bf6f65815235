/*
 * Dumps a NIOS sub-image as a set of files sharing one base name: one for the header, then one per
 * record with its 8-byte head in front of the data. The dump is best effort, so failures shorten
 * the output but do not change the answer.
 */
#include "firmware/code/FlashNiosImage.h"

#include "core/platform/File.h"
#include "firmware/code/CodeFileBytes.h"

#include <atomic>

namespace
{
std::atomic<int> g_dumpCounter{0};
}

void CFlashNiosRecord::GetHead(uint8_t head[kHeadSize]) const
{
    CodeFileBytes::Put32(head, m_length);
    CodeFileBytes::Put32(head + 4, m_address);
}

bool CFlashNiosImage::Dump(const CStdStr& folder)
{
    const int counter = g_dumpCounter++;
    if (folder.empty())
    {
        return true;
    }
    const CStdStr base = DumpPath(folder, "FlashImage-Nios-%i-0x%.8X-0x%.8X", counter);
    // A file exception at any point ends the whole dump, and files already written stay.
    try
    {
        CFile headerFile;
        if (!headerFile.Open(base + ".bin", CFile::modeCreate | CFile::modeWrite))
        {
            return true;
        }
        headerFile.Write(m_header.data(), m_header.size());
        headerFile.Close();
        for (const CFlashNiosRecord& record : m_records)
        {
            CStdStr name;
            name.Format("-Section-0x%.8X-0x%.8X.bin", record.m_address, record.m_length);
            CFile recordFile;
            if (!recordFile.Open(base + name, CFile::modeCreate | CFile::modeWrite))
            {
                // A record whose file does not open is skipped, and the rest are still tried.
                continue;
            }
            uint8_t head[CFlashNiosRecord::kHeadSize];
            record.GetHead(head);
            recordFile.Write(head, sizeof(head));
            recordFile.Write(record.m_data.data(), record.m_data.size());
            recordFile.Close();
        }
    }
    catch (const CFileException&)
    {
    }
    return true;
}
