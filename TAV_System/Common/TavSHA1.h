#pragma once

// SHA-1 message digest (FIPS 180-1).
//
// One-shot over a buffer, or an object fed in pieces. Feeding bytes after
// Finish, or a message longer than 2^64 - 1 bits, sets the error flag: later
// input is ignored and Finish answers 0 until Reset. A second Finish without
// an error answers 1 and leaves the digest as it is.

#include <cstddef>
#include <cstdint>

class TavStringT;
struct TavSHA1Context;

class TavSHA1 {
public:
    static constexpr uint32_t kDigestWords = 5;

    // The digest as five 32-bit words. Answers 1, or 0 when the message was
    // too long.
    static int32_t ComputeDigest(uint32_t outDigest[kDigestWords], const void* data, size_t length);
    // 40 lower-case hex digits (each word most significant byte first) and a
    // NUL. Answers as ComputeDigest.
    static int32_t ComputeHex(char outHex[41], const void* data, size_t length);
    // Assigns the 40 digits to `text`; the string is unchanged on failure.
    static int32_t ComputeHexString(TavStringT& text, const void* data, size_t length);

    // Allocates and starts the context; the digest words read 0.
    TavSHA1();
    ~TavSHA1();
    TavSHA1(const TavSHA1&) = delete;
    TavSHA1& operator=(const TavSHA1&) = delete;

    // Restarts the context and clears the digest.
    void Reset();
    void Update(const void* data, size_t length);
    // Completes the digest into the object's five words. Answers 1, or 0 when
    // the error flag is set.
    int32_t Finish();
    // Appends the five digest words as "%08x" each.
    void AppendHexString(TavStringT& text) const;

    const uint32_t* GetDigest() const { return m_digest; }

private:
    TavSHA1Context* m_context;
    uint32_t m_digest[kDigestWords] = {};
};
