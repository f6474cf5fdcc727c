#include "CryptoLibrary.h"

#include "LazyLibrary.h"

namespace {

bool ResolveCrypto(platform::libraries::LazyLibrary& library, void* table)
{
    auto& t = *static_cast<platform::crypto::Functions*>(table);
    return library.Find("EVP_MD_CTX_new", t.mdCtxNew) && library.Find("EVP_MD_CTX_free", t.mdCtxFree) &&
           library.Find("EVP_md5", t.md5) && library.Find("EVP_sha1", t.sha1) &&
           library.Find("EVP_DigestInit_ex", t.digestInit) && library.Find("EVP_DigestUpdate", t.digestUpdate) &&
           library.Find("EVP_DigestFinal_ex", t.digestFinal) &&
           library.Find("EVP_PKEY_new_raw_public_key", t.pkeyNewRawPublicKey) &&
           library.Find("EVP_PKEY_free", t.pkeyFree) && library.Find("EVP_DigestVerifyInit", t.digestVerifyInit) &&
           library.Find("EVP_DigestVerify", t.digestVerify);
}

platform::libraries::LazyTable<platform::crypto::Functions>& Crypto()
{
    static platform::libraries::LazyTable<platform::crypto::Functions> table(
        "libcrypto", "libcrypto.so.3", "no downloadable content can be checked, so none is used", ResolveCrypto);
    return table;
}

} // namespace

const platform::crypto::Functions* platform::crypto::Open()
{
    return Crypto().Open();
}

const char* platform::crypto::OpenError()
{
    return Crypto().Library().OpenError();
}

void platform::crypto::SetLibraryName(const char* fileName)
{
    Crypto().Library().SetFileName(fileName);
}
