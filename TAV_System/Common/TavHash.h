#pragma once

// The engine's name hashes.
//
// MurmurHash2 (32-bit, multiplier 0x5bd1e995, shift 24) keys the hash maps and
// many game tables; the engine always seeds it with kTavHashSeed. Blocks are
// read as 4-byte little-endian words, so the hash is the same on every
// platform.
//
// TavHashName / TavHashNameUpper are the small shift-and-add hashes of
// dictionary entry names: the sum of c[i] << ((i mod 8) * 3) in 32-bit
// arithmetic, each character taken as a signed byte.

#include <cstddef>
#include <cstdint>

constexpr uint32_t kTavHashSeed = 0x9747b28cu;

// MurmurHash2 of `length` bytes with the given seed.
uint32_t TavMurmurHash2(const void* data, size_t length, uint32_t seed);

// MurmurHash2 with the engine's seed: the hash map key hash of a byte string.
// (An engine string hashes its length x width bytes.)
inline uint32_t TavHashBytes(const void* data, size_t length)
{
    return TavMurmurHash2(data, length, kTavHashSeed);
}

// TavHashBytes over a NUL-terminated C string (without the terminator); null
// hashes as the empty string.
uint32_t TavHashCString(const char* text);

// The dictionary entry name hashes; null answers 0.
uint32_t TavHashName(const char* name);
// As TavHashName over the characters converted by toupper.
uint32_t TavHashNameUpper(const char* name);

// The first value of the ascending prime table of hash-map bucket counts (256
// primes from 2 to 4294967291) not below n; 4294967291 for anything above.
uint32_t TavHashPrimeAtLeast(uint64_t n);
