/*
 * Writes an FPGA sub-image to one diagnostic file, the stored header followed directly by the
 * data, and reports a file exception as false.
 */
#include "firmware/code/FlashFpgaImage.h"

#include "core/platform/File.h"

#include <atomic>

namespace
{
std::atomic<int> g_dumpCounter{0};
}

bool CFlashFpgaImage::Dump(const CStdStr& folder)
{
    if (m_data.empty() || folder.empty())
    {
        return false;
    }
    // The counter moves once data and folder are present, even if the file then fails to open.
    const CStdStr path = DumpPath(folder, "FlashImage-Fpga-%i-0x%.8X-0x%.8X.bin", g_dumpCounter++);
    try
    {
        CFile file;
        if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        {
            return false;
        }
        file.Write(m_header.data(), m_header.size());
        file.Write(m_data.data(), m_data.size());
        file.Close();
        return true;
    }
    catch (const CFileException&)
    {
        return false;
    }
}
