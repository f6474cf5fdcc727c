#pragma once

// OpenSSL's libcrypto, opened on first use (see LazyLibrary.h): only the
// downloadable content's signatures and digests need it, so the program does
// not load it (and relocate its four megabytes) before its first frame. The
// types and constants come from OpenSSL's header.

#include <openssl/evp.h>

namespace platform::crypto {

// The libcrypto functions the content service's checks call; every entry is
// set once the library is open.
struct Functions {
    decltype(&EVP_MD_CTX_new) mdCtxNew = nullptr;
    decltype(&EVP_MD_CTX_free) mdCtxFree = nullptr;
    decltype(&EVP_md5) md5 = nullptr;
    decltype(&EVP_sha1) sha1 = nullptr;
    decltype(&EVP_DigestInit_ex) digestInit = nullptr;
    decltype(&EVP_DigestUpdate) digestUpdate = nullptr;
    decltype(&EVP_DigestFinal_ex) digestFinal = nullptr;
    decltype(&EVP_PKEY_new_raw_public_key) pkeyNewRawPublicKey = nullptr;
    decltype(&EVP_PKEY_free) pkeyFree = nullptr;
    decltype(&EVP_DigestVerifyInit) digestVerifyInit = nullptr;
    decltype(&EVP_DigestVerify) digestVerify = nullptr;
};

// Opens libcrypto on the first call (any thread; the others wait) and answers
// its table; null when the library or one of its functions is missing, which
// is logged once. Later calls answer the same without trying again.
const Functions* Open();

// Why libcrypto could not be opened, or null when it is open or not tried yet.
const char* OpenError();

// Tests: the file name to open next (null: libcrypto.so.3); forgets the table
// and any failure so the next use opens again. The library already open stays
// loaded.
void SetLibraryName(const char* fileName);

} // namespace platform::crypto
