#pragma once

// Compressed files on top of the file objects.
//
// Compressed whole file (read only), little-endian:
//   0  12  signature 00 24 54 61 76 00 00 00 00 5A 00 46 ("\0$Tav\0\0\0\0Z\0F")
//   12  4  uncompressed size
//   16  -  one zlib stream (RFC 1950) of the content
// Every whole-file load recognises it and inflates it. The declared size is
// checked against what the data can hold, and the load is accepted only when
// the stream ends with exactly that many bytes.
//
// Zlib-stream file (mode TavFile::kModeZlibStream): the whole file is one
// zlib stream, written at level 9, read and written through 32 KB buffers.

#include <cstdint>

#include <zlib.h>

class TavFile;
struct TavFileRequestResult;

// The compressed-file signature.
extern const uint8_t kTavCompressedFileSignature[12];

// Inflates a compressed whole file in place of the given block: *data and
// *size are replaced by the inflated block (the old one is freed). A block
// without the signature is left unchanged. Returns 1 on success (or
// unchanged), 0 when the data is damaged: then the block is freed and
// *data = null, *size = 0.
int32_t TavFileInflateWholeFile(void** data, int32_t* size);

class TavFileCompressedStream {
public:
    enum : int32_t { kBufferSize = 32768 };

    TavFileCompressedStream();
    ~TavFileCompressedStream();
    TavFileCompressedStream(const TavFileCompressedStream&) = delete;
    TavFileCompressedStream& operator=(const TavFileCompressedStream&) = delete;

    // Prepares inflate (file opened for reading) or deflate at level 9. Returns
    // the file's error when set (nothing done), else 0.
    static int32_t Open(TavFileCompressedStream* stream, TavFile* file);
    // count inflated bytes into destination; 1, or 0 on failure (the file's
    // error is set; bytes already delivered stay delivered).
    static int32_t Read(TavFileCompressedStream* stream, TavFile* file, void* destination, int32_t count,
                        int32_t onThread, int32_t* outCount = nullptr);
    // Accepts count bytes; 0 when the file's error is set (an earlier failed
    // piece keeps the error until Close).
    static int32_t Write(TavFileCompressedStream* stream, TavFile* file, const void* source, int32_t count,
                         int32_t onThread);
    // Waits for a read-ahead still in flight; the file calls it on its own
    // thread before posting the close, so that the read's completion never
    // reaches a freed stream.
    static void FinishReads(TavFileCompressedStream* stream, TavFile* file);
    // Finishes the stream (for writing: deflates and writes the rest, unless
    // the file's error is set) and frees the buffers. Runs on the file-system
    // thread.
    static void Close(TavFileCompressedStream* stream, TavFile* file);

private:
    int32_t Refill(TavFile* file, int32_t onThread);
    int32_t WritePiece(TavFile* file, const uint8_t* data, int32_t count, int32_t onThread);
    int32_t DeflateInput(TavFile* file, int flush, int32_t onThread);

    TavFileRequestResult* m_readResult = nullptr; // owned
    int32_t m_readAheadPending = 0;
    int32_t m_readsIssued = 0;
    z_stream m_zlib = {};
    int32_t m_reading = 0;
    int32_t m_zlibReady = 0;
    int32_t m_streamEnded = 0;
    // Reading: two input buffers, one output buffer.
    uint8_t* m_input[2] = {nullptr, nullptr};
    uint8_t* m_output = nullptr;
    int32_t m_outputPosition = 0;
    int32_t m_outputUnread = 0;
    int32_t m_readAheadIndex = -1;
    // Writing: bytes waiting in the input buffer.
    int32_t m_inputUsed = 0;
};
