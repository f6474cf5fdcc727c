/*
 * Applies a repeating-password XOR to blocks of bytes and rebuilds text scrambled with a seed.
 * Both password operations, with or without a settings record, end in one EncryptSimplePW
 * overload, which checks the password, allocates the result and runs Transform over it. Decrypting
 * takes the same path because XOR with the same key bytes cancels itself. The caller owns the
 * returned buffer until FreeBuffer, which names the same heap and memory id as the allocation.
 * UnscrambleString allocates nothing and writes into the caller's storage.
 */
#include "TavEncryption.h"

#include "TavAssert.h"
#include "TavMemory.h"


namespace {

TavMemoryId& SecretMemoryId()
{
    // Built on the first call, so it is ready whatever the order of static initialisation.
    static TavMemoryId id("TAV Secret");
    return id;
}

void* AllocateOutput(uint32_t length)
{
    void* buffer = TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultVirtualHeap(), &SecretMemoryId(), length, 16, 1);
    if (!buffer)
        TAV_FATAL("out of memory for a %u-byte transform buffer", length);
    return buffer;
}

void Transform(const uint8_t* input, uint32_t length, uint8_t* output, const uint8_t* password,
               uint32_t passwordLength)
{
    uint8_t counter = 0;
    uint32_t k = 0;
    for (uint32_t i = 0; i < length; ++i) {
        // Password bytes 65, 66 give four input bytes the keys 65, 66, 66, 67: the second pass
        // adds 1. The cast keeps the sum modulo 256.
        output[i] = input[i] ^ uint8_t(counter + password[k]);
        if (++k == passwordLength) {
            k = 0;
            ++counter;
        }
    }
}

} // namespace

int32_t TavEncryption::EncryptSimplePW(const void* input, uint32_t length, uint8_t** outBuffer, uint32_t* outLength,
                                       const void* password, uint32_t passwordLength)
{
    // Transform increments k before comparing it, so a length of 0 would never reset k and would
    // read past the password.
    if (!password || passwordLength == 0)
        TAV_FATAL("the password transform needs a password");
    uint8_t* output = static_cast<uint8_t*>(AllocateOutput(length));
    Transform(static_cast<const uint8_t*>(input), length, output, static_cast<const uint8_t*>(password),
              passwordLength);
    *outBuffer = output;
    *outLength = length;
    return 1;
}

int32_t TavEncryption::DecryptSimplePW(const void* input, uint32_t length, uint8_t** outBuffer, uint32_t* outLength,
                                       const void* password, uint32_t passwordLength)
{
    return EncryptSimplePW(input, length, outBuffer, outLength, password, passwordLength);
}

int32_t TavEncryption::EncryptSimplePW(const void* input, uint32_t length, uint8_t** outBuffer, uint32_t* outLength,
                                       const TavEncryptionSettings& settings)
{
    return EncryptSimplePW(input, length, outBuffer, outLength, settings.password.data(),
                           uint32_t(settings.password.size()));
}

int32_t TavEncryption::DecryptSimplePW(const void* input, uint32_t length, uint8_t** outBuffer, uint32_t* outLength,
                                       const TavEncryptionSettings& settings)
{
    return EncryptSimplePW(input, length, outBuffer, outLength, settings);
}

void TavEncryption::FreeBuffer(void* buffer)
{
    TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &SecretMemoryId(), buffer);
}

char* TavEncryption::UnscrambleString(char* out, uint8_t seed, const void* input, uint32_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(input);
    // With seed 1 the keys run 1, 0, 255: the cast wraps the difference below zero.
    for (uint32_t i = 0; i < length; ++i)
        out[i] = char(bytes[i] ^ uint8_t(seed - i));
    out[length] = 0;
    return out;
}

char* TavEncryption::UnscrambleString(char* out, const TavEncryptionSettings& settings, const void* input,
                                      uint32_t length)
{
    return UnscrambleString(out, settings.unscrambleSeed, input, length);
}
