/*
 * Gives the UI kit read-only file access out of memory. The opener checks that a path exists and
 * builds a file object, whose constructor loads all the bytes and lays a memory stream over them.
 * Reads, skips and seeks then move that stream's position, and its error state is what the kit
 * polls. After closing, the size and position queries answer 0 and a seek answers -1.
 */
#include "TavScaleformFile.h"

#include "TavAssert.h"
#include "TavFile.h"
#include "TavMemory.h"
#include "TavMemoryStream.h"

#include <algorithm>
#include <cstring>

namespace {
// Registered with the unit, as every engine memory id is.
TavMemoryId g_gfxFileId("TavScaleformGFxFile");
}  // namespace

TavMemoryId& TavScaleformGFxFile::GetMemoryId()
{
    return g_gfxFileId;
}

TavScaleformGFxFile::TavScaleformGFxFile(const std::string& path) : m_file(std::make_unique<TavFile>()), m_path(path)
{
    if (m_file->Load(path.c_str()) != 1)
        TAV_FATAL("UI file cannot be loaded: %s", path.c_str());
    m_stream = new TavMemoryStream();
    m_stream->Initialise(m_file->GetData(), static_cast<size_t>(m_file->GetSize()));
    m_open = true;
}

TavScaleformGFxFile::~TavScaleformGFxFile()
{
    Close();
}

int64_t TavScaleformGFxFile::Tell() const
{
    return m_open ? static_cast<int64_t>(m_stream->Tell()) : 0;
}

int64_t TavScaleformGFxFile::GetLength() const
{
    return m_open ? static_cast<int64_t>(m_stream->GetSize()) : 0;
}

int64_t TavScaleformGFxFile::BytesAvailable() const
{
    return m_open ? static_cast<int64_t>(m_stream->GetRemaining()) : 0;
}

int32_t TavScaleformGFxFile::GetErrorCode()
{
    if (!m_open || m_stream->GetError() == TavMemoryStream::kErrorNone)
        return 0;
    m_stream->ClearError();
    return -1;
}

int32_t TavScaleformGFxFile::Read(uint8_t* buffer, int32_t n)
{
    // A negative count must stop here, since the cast to size_t would turn it into a huge request.
    // At the end of the data even a request for 0 bytes leaves no error.
    if (!m_open || m_stream->GetRemaining() == 0 || n < 0)
        return 0;
    // The stream sets error 2 for a request of nothing.
    return static_cast<int32_t>(m_stream->Read(buffer, static_cast<size_t>(n)));
}

int32_t TavScaleformGFxFile::SkipBytes(int32_t n)
{
    if (!m_open)
        return 0;
    if (n < 0) {
        // Backwards is not a skip the kit makes; treat it as one past the end.
        m_stream->Skip(m_stream->GetRemaining() + 1);
        return 0;
    }
    return static_cast<int32_t>(m_stream->Skip(static_cast<size_t>(n)));
}

int64_t TavScaleformGFxFile::Seek(int64_t offset, int32_t origin)
{
    if (!m_open || origin < 0 || origin > 2)
        return -1;
    const int64_t size = static_cast<int64_t>(m_stream->GetSize());
    const int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(m_stream->Tell()) : size;
    // Far offsets simply land outside; keep the sum within int64.
    const int64_t limit = int64_t{1} << 62;
    // Bounds the offset before the addition, because signed overflow is undefined.
    if (offset > limit || offset < -limit)
        return -1;
    const int64_t target = origin == 2 ? base - offset : base + offset;
    if (target < 0 || target > size)
        return -1;
    m_stream->Seek(target, TavMemoryStream::kSeekFromBegin);
    // With 100 bytes, origin 2 and offset 10 give 90; offset 0 gives 100, which moves to the end
    // yet answers -1.
    return target < size ? target : -1;
}

bool TavScaleformGFxFile::Close()
{
    // The flag makes a second Close, such as the destructor's, do nothing. The stream goes before
    // the bytes it was set up over.
    if (m_open) {
        delete m_stream;
        m_stream = nullptr;
        m_file->FreeData();
        m_open = false;
    }
    return true;
}

std::unique_ptr<platform::flashui::File> TavScaleformFileOpener::OpenFile(const std::string& path)
{
    if (TavFile::Exists(path.c_str()) != 1)
        TAV_FATAL("UI file not found: %s", path.c_str());
    return std::make_unique<TavScaleformGFxFile>(path);
}
