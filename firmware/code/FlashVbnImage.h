// CFlashVbnImage: a VBN sub-image, a complete code file nested in a container; CFlashVbncImage
// is the same with the nested file's records enciphered. The key is the container's, borrowed.
#pragma once

#include "firmware/code/FlashImage.h"

#include <memory>

class CFile;
class CVbnFile;

class CFlashVbnImage : public CFlashImage
{
public:
    // depth: how deep the nested file lies in containers (the container's own depth plus one).
    CFlashVbnImage(const Header& header, const uint8_t* key, int depth);
    ~CFlashVbnImage() override;

    // With a nested file only: writes the header and the nested file in plain form to
    // FlashImage-Vbn-<counter>-<address>-<payload size>.bin; true when the file was written.
    bool Dump(const CStdStr& folder) override;
    virtual const char* GetMagic() const;

    // Takes the header and loads the nested file from PayloadSize bytes of the file, deciphering
    // only when asked and the magic is "VBNC". PayloadSize 0 gives an empty nested file.
    bool LoadNested(const Header& header, CFile& file, bool decrypt);
    // Writes the nested file, enciphered or plain, to the file; false without a nested file.
    bool SaveNested(CFile& file, bool encrypt);
    // Replaces the nested file by a new empty one.
    void CreateNestedFile();
    CVbnFile* GetNestedFile() const { return m_nested.get(); }

protected:
    bool DumpAs(const CStdStr& folder, const char* format, int counter);

private:
    std::unique_ptr<CVbnFile> m_nested;
    const uint8_t* m_key;
    int m_depth;
};

class CFlashVbncImage : public CFlashVbnImage
{
public:
    using CFlashVbnImage::CFlashVbnImage;

    // As the VBN dump, named FlashImage-Vbnc-<counter>-<address>-<payload size>.bin.
    bool Dump(const CStdStr& folder) override;
    const char* GetMagic() const override;
};
