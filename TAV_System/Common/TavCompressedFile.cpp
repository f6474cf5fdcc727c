/*
 * Packs and unpacks zlib data for files in two ways. TavFileInflateWholeFile swaps a loaded block
 * for its inflated content in one call, while TavFileCompressedStream works piece by piece through
 * fixed buffers. A stream goes through Open, then Read or Write, then FinishReads and Close; Read
 * pulls data through Refill, while Write and Close push it through DeflateInput and WritePiece.
 * With onThread set, pieces use the file handle directly; otherwise they are posted as requests
 * and waited for. A failed piece sets the file's error to 2, which stops later reads and writes.
 */
#include "TavCompressedFile.h"

#include "TavFile.h"
#include "internal/TavFileSystemInternal.h"

#include <cstring>

const uint8_t kTavCompressedFileSignature[12] = {0x00, 0x24, 0x54, 0x61, 0x76, 0x00, 0x00, 0x00, 0x00, 0x5A, 0x00, 0x46};

namespace {

// Deflate cannot expand data by more than about 1032:1, so a declared size
// beyond that of the compressed bytes is a forged or damaged header.
constexpr uint64_t kMaxInflateRatio = 1032;
// 1 GiB. Staying below 2^31 also lets the inflated size be stored in the int32_t that the caller
// gets back.
constexpr uint64_t kMaxInflatedSize = 1u << 30;

} // namespace

int32_t TavFileInflateWholeFile(void** data, int32_t* size)
{
    const int32_t n = *size;
    const uint8_t* bytes = static_cast<const uint8_t*>(*data);
    // Too short for the 16-byte header or without the signature means an ordinary file, which
    // counts as success and keeps its block.
    if (n < 16 || !bytes || std::memcmp(bytes, kTavCompressedFileSignature, sizeof(kTavCompressedFileSignature)) != 0)
        return 1;
    // Built byte by byte, so the result does not depend on the host's byte order: 00 10 00 00
    // gives 4096.
    const uint32_t declared = static_cast<uint32_t>(bytes[12]) | (static_cast<uint32_t>(bytes[13]) << 8) |
                              (static_cast<uint32_t>(bytes[14]) << 16) | (static_cast<uint32_t>(bytes[15]) << 24);
    const uint64_t compressed = static_cast<uint64_t>(n) - 16;
    void* block = nullptr;
    // Checked before allocating, so a damaged header cannot request a huge block. With 10
    // compressed bytes the limit is 10 * 1032 + 64 = 10384. The product is 64-bit and cannot
    // overflow.
    bool ok = declared <= kMaxInflatedSize && declared <= compressed * kMaxInflateRatio + 64 &&
              declared <= 0x7FFFFFFFu;
    if (ok) {
        block = TavFileSystemInternal::Allocate(declared);
        ok = block != nullptr;
    }
    if (ok) {
        z_stream zs = {};
        ok = inflateInit(&zs) == Z_OK;
        if (ok) {
            zs.next_in = const_cast<Bytef*>(bytes + 16);
            zs.avail_in = static_cast<uInt>(compressed);
            zs.next_out = static_cast<Bytef*>(block);
            zs.avail_out = declared;
            const int result = inflate(&zs, Z_FINISH);
            // Accepted only when the stream ends with exactly the declared size.
            ok = result == Z_STREAM_END && zs.total_out == declared;
            inflateEnd(&zs);
        }
    }
    // The old block is freed on success and failure alike, and only now, because inflate was
    // reading from it. The caller must drop any pointer into it.
    TavFileSystemInternal::Free(*data);
    if (!ok) {
        TavFileSystemInternal::Free(block);
        *data = nullptr;
        *size = 0;
        return 0;
    }
    *data = block;
    *size = static_cast<int32_t>(declared);
    return 1;
}

// The result record belongs to the stream because a read-ahead completes after the call that
// posted it has returned.
TavFileCompressedStream::TavFileCompressedStream() : m_readResult(new TavFileRequestResult()) {}

TavFileCompressedStream::~TavFileCompressedStream()
{
    // Close clears this flag and nulls the buffers, so after it only the result record is left to
    // free. Without Close, a writer's pending bytes are discarded here.
    if (m_zlibReady) {
        if (m_reading)
            inflateEnd(&m_zlib);
        else
            deflateEnd(&m_zlib);
    }
    delete[] m_input[0];
    delete[] m_input[1];
    delete[] m_output;
    delete m_readResult;
}

int32_t TavFileCompressedStream::Open(TavFileCompressedStream* stream, TavFile* file)
{
    if (file->m_error)
        return file->m_error;
    stream->m_reading = (file->m_mode & TavFile::kModeRead) ? 1 : 0;
    stream->m_zlib = z_stream();
    if (stream->m_reading) {
        if (inflateInit(&stream->m_zlib) != Z_OK)
            return 2;
        stream->m_input[0] = new uint8_t[kBufferSize];
        stream->m_input[1] = new uint8_t[kBufferSize];
    } else {
        if (deflateInit(&stream->m_zlib, 9) != Z_OK)
            return 2;
        stream->m_input[0] = new uint8_t[kBufferSize];
    }
    stream->m_output = new uint8_t[kBufferSize];
    // Set only once zlib is initialised, so that Close and the destructor never end a stream whose
    // init failed.
    stream->m_zlibReady = 1;
    stream->m_readAheadIndex = -1;
    return 0;
}

int32_t TavFileCompressedStream::Read(TavFileCompressedStream* stream, TavFile* file, void* destination,
                                      int32_t count, int32_t onThread, int32_t* outCount)
{
    if (outCount)
        *outCount = 0;
    if (!stream || !stream->m_reading || file->m_error || count < 0)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    int32_t delivered = 0;
    while (delivered < count) {
        // Refill returns 1 only after producing bytes, so each pass either copies something or
        // fails. A 40000-byte read takes at least two refills, since one yields at most 32768.
        if (stream->m_outputUnread == 0) {
            if (!stream->Refill(file, onThread)) {
                if (outCount)
                    *outCount = delivered;
                return 0;
            }
            continue;
        }
        int32_t take = count - delivered;
        if (take > stream->m_outputUnread)
            take = stream->m_outputUnread;
        std::memcpy(out + delivered, stream->m_output + stream->m_outputPosition, static_cast<size_t>(take));
        stream->m_outputPosition += take;
        stream->m_outputUnread -= take;
        delivered += take;
    }
    if (outCount)
        *outCount = delivered;
    return 1;
}

// Puts more inflated bytes into m_output, fetching input when zlib has used up the last piece.
// Reading past the end of the stream is an error, not a short success.
int32_t TavFileCompressedStream::Refill(TavFile* file, int32_t onThread)
{
    for (;;) {
        if (m_streamEnded || file->m_error) {
            file->m_error = 2;
            return 0;
        }
        if (m_zlib.avail_in == 0) {
            int32_t got = 0;
            uint8_t* input = nullptr;
            // The direct path needs one buffer, since the piece is used up before the next fread
            // overwrites it.
            if (onThread) {
                got = file->m_handle ? static_cast<int32_t>(std::fread(m_input[0], 1, kBufferSize, file->m_handle)) : 0;
                input = m_input[0];
                ++m_readsIssued;
            } else if (m_readsIssued == 0 || m_readAheadPending) {
                int32_t index = 0;
                // The first read has no read-ahead to collect, so it is posted and waited for at
                // once. Later calls collect the one already in flight.
                if (m_readsIssued == 0) {
                    TavFilePostParameters read;
                    read.operation = kTavFileOpRead;
                    read.buffer = m_input[0];
                    read.count = kBufferSize;
                    read.result = m_readResult;
                    TavFileSystemInternal::Post(file, read);
                    ++m_readsIssued;
                } else {
                    index = m_readAheadIndex;
                    m_readAheadPending = 0;
                }
                TavFileSystemInternal::WaitForResult(m_readResult);
                if (m_readResult->status != 1 || m_readResult->errorCode != 0) {
                    file->m_error = 2;
                    return 0;
                }
                got = m_readResult->value;
                input = m_input[index];
                // A full piece suggests more data, so the other buffer is filled while this one is
                // inflated. A shorter piece is the end of the file and posts nothing. Both reads
                // share m_readResult, which is why its value is taken before the next post and
                // only one read may be in flight.
                if (got == kBufferSize) {
                    m_readAheadIndex = 1 - index;
                    TavFilePostParameters ahead;
                    ahead.operation = kTavFileOpRead;
                    ahead.buffer = m_input[m_readAheadIndex];
                    ahead.count = kBufferSize;
                    ahead.result = m_readResult;
                    TavFileSystemInternal::Post(file, ahead);
                    ++m_readsIssued;
                    m_readAheadPending = 1;
                }
            } else {
                // Every piece has been read and the stream did not end: the
                // file is truncated.
                file->m_error = 2;
                return 0;
            }
            if (got <= 0) {
                file->m_error = 2;
                return 0;
            }
            m_zlib.next_in = input;
            m_zlib.avail_in = static_cast<uInt>(got);
        }
        if (m_outputUnread > 0 && m_outputPosition > 0)
            std::memmove(m_output, m_output + m_outputPosition, static_cast<size_t>(m_outputUnread));
        m_outputPosition = 0;
        m_zlib.next_out = m_output + m_outputUnread;
        m_zlib.avail_out = static_cast<uInt>(kBufferSize - m_outputUnread);
        const int result = inflate(&m_zlib, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) {
            file->m_error = 2;
            return 0;
        }
        // Free space before the call minus free space after it: with nothing unread and 30000
        // bytes left over, 32768 - 0 - 30000 = 2768 were produced.
        const int32_t produced = kBufferSize - m_outputUnread - static_cast<int32_t>(m_zlib.avail_out);
        m_outputUnread += produced;
        if (result == Z_STREAM_END)
            m_streamEnded = 1;
        // Inflate can consume input without giving output, for instance on the stream's header, so
        // the loop goes on until bytes appear.
        if (produced > 0)
            return 1;
    }
}

void TavFileCompressedStream::FinishReads(TavFileCompressedStream* stream, TavFile*)
{
    if (stream && stream->m_readAheadPending) {
        TavFileSystemInternal::WaitForResult(stream->m_readResult);
        stream->m_readAheadPending = 0;
    }
}

int32_t TavFileCompressedStream::WritePiece(TavFile* file, const uint8_t* data, int32_t count, int32_t onThread)
{
    if (file->m_error)
        return 0;
    if (onThread) {
        const size_t put = file->m_handle ? std::fwrite(data, 1, static_cast<size_t>(count), file->m_handle) : 0;
        if (put != static_cast<size_t>(count)) {
            file->m_error = 2;
            return 0;
        }
        file->m_bytesWritten += count;
        return 1;
    }
    // The record lives on this stack frame and the data in the caller's buffer; both stay valid
    // because the wait below ends before the function returns.
    TavFileRequestResult result;
    TavFilePostParameters write;
    write.operation = kTavFileOpWrite;
    write.buffer = const_cast<uint8_t*>(data);
    write.count = count;
    write.result = &result;
    TavFileSystemInternal::Post(file, write);
    TavFileSystemInternal::WaitForResult(&result);
    // The error stays set once a piece failed: a later good piece must not
    // make a broken stream look complete.
    if (result.status != 1 || result.value != count) {
        file->m_error = 2;
        return 0;
    }
    return 1;
}

// Deflates everything in m_input[0] and writes the output in pieces of up to 32768 bytes. Only
// Z_STREAM_ERROR is fatal: Z_BUF_ERROR merely means that no progress was possible.
int32_t TavFileCompressedStream::DeflateInput(TavFile* file, int flush, int32_t onThread)
{
    m_zlib.next_in = m_input[0];
    m_zlib.avail_in = static_cast<uInt>(m_inputUsed);
    for (;;) {
        m_zlib.next_out = m_output;
        m_zlib.avail_out = kBufferSize;
        const int result = deflate(&m_zlib, flush);
        if (result == Z_STREAM_ERROR) {
            file->m_error = 2;
            return 0;
        }
        const int32_t produced = kBufferSize - static_cast<int32_t>(m_zlib.avail_out);
        if (produced > 0 && !WritePiece(file, m_output, produced, onThread))
            return 0;
        // Finishing ends only at Z_STREAM_END. Otherwise the input must be used up and the output
        // buffer not full, because a full one may mean zlib holds more output.
        if (flush == Z_FINISH) {
            if (result == Z_STREAM_END)
                break;
        } else if (m_zlib.avail_in == 0 && m_zlib.avail_out != 0) {
            break;
        }
    }
    m_inputUsed = 0;
    return 1;
}

int32_t TavFileCompressedStream::Write(TavFileCompressedStream* stream, TavFile* file, const void* source,
                                       int32_t count, int32_t onThread)
{
    if (!stream || stream->m_reading || file->m_error || count < 0)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    int32_t taken = 0;
    while (taken < count) {
        int32_t room = kBufferSize - stream->m_inputUsed;
        if (room > count - taken)
            room = count - taken;
        std::memcpy(stream->m_input[0] + stream->m_inputUsed, in + taken, static_cast<size_t>(room));
        stream->m_inputUsed += room;
        taken += room;
        // Deflate runs only on a full buffer. Writing 40000 bytes to an empty one deflates 32768
        // and leaves 7232 waiting, so success here does not mean the bytes are in the file.
        if (stream->m_inputUsed == kBufferSize && !stream->DeflateInput(file, Z_NO_FLUSH, onThread))
            return 0;
    }
    return file->m_error ? 0 : 1;
}

// A second call does nothing. FinishReads must come first when reading, since a pending read-ahead
// still writes into a buffer freed here. A failure in the last writes shows only in the file's
// error.
void TavFileCompressedStream::Close(TavFileCompressedStream* stream, TavFile* file)
{
    if (!stream || !stream->m_zlibReady)
        return;
    if (!stream->m_reading && !file->m_error) {
        // The waiting bytes go in first; the Z_FINISH pass then has no input and only drains zlib
        // and writes the stream's end.
        if (stream->m_inputUsed > 0)
            stream->DeflateInput(file, Z_NO_FLUSH, 1);
        if (!file->m_error) {
            stream->m_inputUsed = 0;
            stream->DeflateInput(file, Z_FINISH, 1);
        }
    }
    if (stream->m_reading)
        inflateEnd(&stream->m_zlib);
    else
        deflateEnd(&stream->m_zlib);
    stream->m_zlibReady = 0;
    delete[] stream->m_input[0];
    delete[] stream->m_input[1];
    delete[] stream->m_output;
    stream->m_input[0] = stream->m_input[1] = stream->m_output = nullptr;
}
