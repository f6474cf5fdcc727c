/*
 * Builds a two-link certificate chain with OpenSSL for tests that need a TLS server. Make
 * generates two keys, has MakeCert sign the authority with its own key and the server certificate
 * with the authority's, and writes three files through WriteCert and WriteKey. The authority's
 * private key stays in memory and is freed at the end, so it can't sign anything later.
 */
#pragma once

// Makes a test certificate authority and a certificate for 127.0.0.1 signed
// by it (EC P-256, valid for a day), as PEM files in a folder.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <string>

namespace testcerts {

// caFile goes to the client that has to trust the server, the other two to the server itself.
struct Files {
    std::string caFile;
    std::string certFile;
    std::string keyFile;
};

inline EVP_PKEY* MakeKey()
{
    return EVP_EC_gen("P-256");
}

inline void AddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    // The values are given in full, so there is no configuration database for them to refer to.
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension) {
        X509_add_ext(cert, extension, -1);
        // X509_add_ext stores a copy, so the one made here is still this function's to free.
        X509_EXTENSION_free(extension);
    }
}

// A null issuer makes a self-signed certificate: subject and issuer are the same name, and its own
// key signs. The caller frees the result.
inline X509* MakeCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool authority,
                      long serial)
{
    X509* cert = X509_new();
    // Version numbers start at 0, so 2 means X.509 v3, which extensions need.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Starts an hour back, so a small difference between clocks doesn't make the certificate not
    // yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                               0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert;
    if (authority) {
        AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert, signer, NID_basic_constraints, "CA:FALSE");
        // A client that connects by address matches it against this entry, not the common name.
        AddExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1");
        AddExtension(cert, signer, NID_ext_key_usage, "serverAuth");
    }
    // Signed last, because the signature covers the names, dates and extensions set above.
    X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

inline bool WriteCert(const std::string& path, X509* cert)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = PEM_write_X509(file, cert) == 1;
    std::fclose(file);
    return ok;
}

inline bool WriteKey(const std::string& path, EVP_PKEY* key)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // The null cipher and passphrase arguments write the key as plain PEM.
    const bool ok = PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(file);
    return ok;
}

// A CA named `caName` and a server certificate signed by it; `prefix` names
// the files in `folder`.
inline bool Make(const std::string& folder, const std::string& prefix, const char* caName, Files& out)
{
    EVP_PKEY* caKey = MakeKey();
    EVP_PKEY* serverKey = MakeKey();
    if (!caKey || !serverKey)
        return false;
    // Both certificates name the CA as their issuer, so their serials have to differ.
    X509* ca = MakeCert(caKey, caName, nullptr, nullptr, true, 1);
    X509* server = MakeCert(serverKey, "127.0.0.1", ca, caKey, false, 2);
    out.caFile = folder + "/" + prefix + "-ca.pem";
    out.certFile = folder + "/" + prefix + "-server.pem";
    out.keyFile = folder + "/" + prefix + "-server.key";
    // The first file that fails stops the writing; the frees below run either way.
    const bool ok = WriteCert(out.caFile, ca) && WriteCert(out.certFile, server) && WriteKey(out.keyFile, serverKey);
    X509_free(server);
    X509_free(ca);
    EVP_PKEY_free(serverKey);
    EVP_PKEY_free(caKey);
    return ok;
}

} // namespace testcerts
