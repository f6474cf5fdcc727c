#pragma once

// Two light byte transforms kept to read and write data that already exists
// in these forms. Neither protects anything: treat their output as plain data.
//
// The password transform combines each byte with a byte of a password and a
// wrap counter; applying it twice with the same password gives the input
// back. The unscrambler rebuilds a NUL-terminated text from bytes scrambled
// with a seed. Passwords and seeds never live in this module's code: callers
// pass them in, normally from a TavEncryptionSettings record that their own
// settings fill.

#include <cstddef>
#include <cstdint>
#include <string>

// The values a caller uses with the transforms. Defaults are empty: a caller
// that needs a particular password or seed sets it from its configuration.
struct TavEncryptionSettings {
    // Password of the simple transform; must not be empty when used.
    std::string password;
    // Seed byte of the unscrambler.
    uint8_t unscrambleSeed = 0;
};

class TavEncryption {
public:
    // Transforms `length` bytes into a new buffer (freed with FreeBuffer) and
    // gives it and its length (equal to `length`). Position i is XORed with
    // (c + password[k]) mod 256, where k walks the password and c rises by one
    // every time k wraps. Encrypt and Decrypt are the same operation.
    // Answer 1. An empty password is a programming error (fatal).
    static int32_t EncryptSimplePW(const void* input, uint32_t length, uint8_t** outBuffer, uint32_t* outLength,
                                   const void* password, uint32_t passwordLength);
    static int32_t DecryptSimplePW(const void* input, uint32_t length, uint8_t** outBuffer, uint32_t* outLength,
                                   const void* password, uint32_t passwordLength);
    // The same, with the password of a settings record.
    static int32_t EncryptSimplePW(const void* input, uint32_t length, uint8_t** outBuffer, uint32_t* outLength,
                                   const TavEncryptionSettings& settings);
    static int32_t DecryptSimplePW(const void* input, uint32_t length, uint8_t** outBuffer, uint32_t* outLength,
                                   const TavEncryptionSettings& settings);

    // Gives back a buffer of the transforms; null is ignored.
    static void FreeBuffer(void* buffer);

    // out[i] = input[i] XOR ((seed - i) mod 256) for i < length, then
    // out[length] = 0; `out` holds length + 1 bytes. Answers out.
    static char* UnscrambleString(char* out, uint8_t seed, const void* input, uint32_t length);
    static char* UnscrambleString(char* out, const TavEncryptionSettings& settings, const void* input,
                                  uint32_t length);
};
