#pragma once

// MD5 message digest (RFC 1321).
//
// One-shot over a buffer, or an object fed in pieces:
//
//   TavMD5 md5;
//   md5.Update(a, na);
//   md5.Update(b, nb);
//   md5.Finish();
//   md5.GetHexString(text);   // appends 32 lower-case hex digits
//
// After Finish the object holds the digest; Reset must run before it hashes
// another message. Feeding bytes between Finish and Reset is a caller error:
// the bytes are ignored and the next Finish answers 0 without touching the
// digest. MD5 is kept for the checks and caches that already use it; it is
// not a protection against a deliberate forgery.

#include <cstddef>
#include <cstdint>

class TavStringT;
struct TavMD5Context;

class TavMD5 {
public:
    static constexpr uint32_t kDigestBytes = 16;

    // The digest of a buffer: the four state words, each least significant
    // byte first. Answers 1.
    static int32_t ComputeDigest(uint8_t outDigest[kDigestBytes], const void* data, size_t length);
    // Appends the digest of a buffer to `text` as 32 lower-case hex digits.
    // Answers 1.
    static int32_t ComputeHexString(TavStringT& text, const void* data, size_t length);

    // Allocates and starts the context; the digest reads 0.
    TavMD5();
    ~TavMD5();
    TavMD5(const TavMD5&) = delete;
    TavMD5& operator=(const TavMD5&) = delete;

    // Clears the digest and restarts the context.
    void Reset();
    void Update(const void* data, size_t length);
    // Completes the digest into the object and clears the context. Answers 1,
    // or 0 when bytes were fed after a Finish without a Reset.
    int32_t Finish();
    // Appends the object's digest as 32 lower-case hex digits.
    void GetHexString(TavStringT& text) const;

    const uint8_t* GetDigest() const { return m_digest; }

private:
    TavMD5Context* m_context;
    uint8_t m_digest[kDigestBytes] = {};
};
