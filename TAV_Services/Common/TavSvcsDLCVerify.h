#pragma once

// The content service's checks of outside bytes: the content server's
// Ed25519 signatures (OpenSSL libcrypto, opened with the first check) and the
// digests of content files. Without libcrypto no signature verifies and no
// digest is made.

#include <cstddef>
#include <cstdint>
#include <string>

namespace TavSvcsDLCVerify {

// Lower-case hex of bytes.
std::string ToHex(const void* data, size_t size);
// Hex digits (either case, even count) to bytes; false for anything else.
bool FromHex(const std::string& hex, std::string& out);

// True when `signatureHex` (128 hex digits) is the Ed25519 signature of the
// bytes under the 32-byte public key.
bool VerifySignature(const std::string& publicKey, const void* data, size_t size, const std::string& signatureHex);

// Reads a platform file once and gives the lower-case hex MD5 of its bytes
// and the lower-case hex SHA-1 of the key followed by its bytes. False when
// the file cannot be read.
bool FileDigests(const char* platformPath, const std::string& key, std::string& outMD5, std::string& outSHA1);
// The same over bytes in memory.
void BufferDigests(const void* data, size_t size, const std::string& key, std::string& outMD5, std::string& outSHA1);

} // namespace TavSvcsDLCVerify
