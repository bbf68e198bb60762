#include "server/http/tls_setup.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

#include "platform/base/atomic_file.h"
#include "platform/base/log.h"

namespace ghostd {
namespace {

namespace fs = std::filesystem;

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Free {
    void operator()(X509* p) const { X509_free(p); }
};
struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

PkeyPtr NewKey() {
    return PkeyPtr(EVP_EC_gen("P-256"));
}

// Builds one extension from OpenSSL's text syntax and appends it. The context supplies the subject
// and issuer certificates, from which the "hash" and "keyid" values are computed, so the subject's
// public key must be set before this is called.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores a copy, so this one must be freed whether or not adding it worked.
    X509_EXTENSION_free(ext);
    return ok;
}

bool RandomSerial(X509* cert) {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
    // Clearing the top bit leaves 127 random bits; a first byte of 0xff becomes 0x7f.
    bytes[0] &= 0x7f;  // serials are positive
    BIGNUM* bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
    if (!bn) return false;
    // Writes into the serial number the certificate already owns, so there is nothing to attach
    // afterwards.
    const bool ok = BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)) != nullptr;
    BN_free(bn);
    return ok;
}

// issuer null makes a self-signed certificate authority.
X509Ptr MakeCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool isCa, long days) {
    X509Ptr cert(X509_new());
    if (!cert) return nullptr;
    X509* c = cert.get();
    if (X509_set_version(c, 2) != 1 || !RandomSerial(c)) return nullptr;
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), days * 24 * 3600);
    X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    // The server's certificate goes down the wire in every full handshake: it names the host only.
    if (isCa) {
        X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("ghostd local"), -1,
                                   -1, 0);
    }
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509* signer = issuer ? issuer : c;
    X509_set_issuer_name(c, X509_get_subject_name(signer));
    bool ok = true;
    if (isCa) {
        ok = ok && AddExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        ok = ok && AddExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        // The CA can only vouch for this machine, so its key is worth nothing for any other name.
        ok = ok && AddExtension(c, signer, NID_name_constraints,
                                "critical,permitted;DNS:localhost,permitted;IP:127.0.0.1/255.255.255.255");
        ok = ok && AddExtension(c, signer, NID_subject_key_identifier, "hash");
    } else {
        ok = ok && AddExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
        // An EC key only signs. No key identifier of its own: nothing is ever issued under it, and
        // it would be 31 more bytes in each full handshake; the CA's identifier stays for path
        // building.
        ok = ok && AddExtension(c, signer, NID_key_usage, "critical,digitalSignature");
        ok = ok && AddExtension(c, signer, NID_ext_key_usage, "serverAuth");
        ok = ok && AddExtension(c, signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
        ok = ok && AddExtension(c, signer, NID_authority_key_identifier, "keyid:always");
    }
    if (!ok) return nullptr;
    if (X509_sign(c, issuerKey ? issuerKey : key, EVP_sha256()) == 0) return nullptr;
    return cert;
}

// Writes through a temporary file opened with the final mode, then renames, so a crash never
// leaves a half-written key or a key readable by others.
echo::Result<void> WritePem(const fs::path& path, const std::string& pem, mode_t mode) {
    echo::AtomicWriteOptions options;
    options.mode = mode;
    options.exactMode = true;
    if (echo::Result<void> written = echo::WriteFileAtomically(path.string(), pem, options); !written.ok())
        return echo::Error{"tls: cannot write " + path.string() + ": " + written.error().message};
    return echo::Ok();
}

// The memory still belongs to the BIO, so the text is copied out before the caller's BioPtr frees
// it.
std::string BioText(BIO* bio) {
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(size));
}

std::string CertPem(X509* cert) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert);
    return BioText(bio.get());
}

std::string KeyPem(EVP_PKEY* key) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    // A null cipher writes the key without a passphrase, which is why ReadKey needs none; access
    // is governed by the file mode given to WritePem.
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    return BioText(bio.get());
}

// Reads the first PEM certificate or private key of a file; null when absent or unreadable.
X509Ptr ReadCert(const fs::path& path) {
    // Reading just the first certificate suits server.pem, where the server's own comes before the
    // CA's.
    BioPtr bio(BIO_new_file(path.c_str(), "r"));
    return X509Ptr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

PkeyPtr ReadKey(const fs::path& path) {
    BioPtr bio(BIO_new_file(path.c_str(), "r"));
    return PkeyPtr(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// Why the server certificate must be issued again, or "" when it is fine: present, with its key,
// signed by the CA and valid for more than renewDays.
std::string ServerCertProblem(const TlsFiles& files, EVP_PKEY* caKey, int renewDays) {
    // The checks run from cheap to specific, and each later one relies on the earlier: the key
    // comparison and signature check need both objects parsed. The first problem found is
    // returned, and its text ends up in the log line about the new certificate.
    std::error_code ec;
    if (!fs::exists(files.certFile, ec)) return "server.pem is missing";
    if (!fs::exists(files.keyFile, ec)) return "server-key.pem is missing";
    X509Ptr cert = ReadCert(files.certFile);
    PkeyPtr key = ReadKey(files.keyFile);
    if (!cert || !key) return "server.pem or server-key.pem is unreadable";
    if (X509_check_private_key(cert.get(), key.get()) != 1) return "server-key.pem does not belong to server.pem";
    // Checks the signature against the CA's public key alone; dates are looked at separately
    // below.
    if (X509_verify(cert.get(), caKey) != 1) return "server.pem was not issued by this CA";
    time_t soon = time(nullptr) + static_cast<time_t>(renewDays) * 24 * 3600;
    // X509_cmp_time gives a negative result for a time at or before the given one and 0 on error,
    // so an unparsable expiry date also leads to a new certificate. With 825 days of validity and
    // renewDays 30, renewal starts at the first start some 795 days after issue.
    if (X509_cmp_time(X509_get0_notAfter(cert.get()), &soon) <= 0)
        return "server.pem expires within " + std::to_string(renewDays) + " days";
    ERR_clear_error();
    return {};
}

// A new server key and certificate from the CA. server.pem holds the server's certificate alone:
// clients trust ca.pem itself, so sending the CA in every full handshake would only cost bytes.
echo::Result<void> IssueServerCert(const TlsFiles& files, X509* ca, EVP_PKEY* caKey, long days) {
    PkeyPtr serverKey = NewKey();
    if (!serverKey) return echo::Error{"tls: key generation failed"};
    X509Ptr server = MakeCert(serverKey.get(), "localhost", ca, caKey, false, days);
    if (!server) return echo::Error{"tls: server certificate creation failed"};
    // The key first: a crash in between leaves a certificate that does not match its key, which
    // the next start notices and issues again.
    if (auto written = WritePem(files.keyFile, KeyPem(serverKey.get()), 0600); !written) return written.error();
    return WritePem(files.certFile, CertPem(server.get()), 0644);
}

echo::Result<TlsFiles> MakeAuthority(const TlsFiles& files, const fs::path& caKeyFile, const LocalTlsOptions& options) {
    PkeyPtr caKey = NewKey();
    if (!caKey) return echo::Error{"tls: key generation failed"};
    X509Ptr ca = MakeCert(caKey.get(), "ghostd local CA", nullptr, nullptr, true, 3650);
    if (!ca) return echo::Error{"tls: CA certificate creation failed"};
    // The CA pair is stored before the server pair. If the run stops after ca.pem, the next start
    // finds a complete CA and only issues the server certificate; if it stops between the two CA
    // files, that start reports the lone key instead of replacing it.
    if (auto written = WritePem(caKeyFile, KeyPem(caKey.get()), 0600); !written) return written.error();
    if (auto written = WritePem(files.caFile, CertPem(ca.get()), 0644); !written) return written.error();
    if (auto issued = IssueServerCert(files, ca.get(), caKey.get(), options.serverDays); !issued) return issued.error();
    TlsFiles made = files;
    made.generated = true;
    echo::LogInfo("ghostd: generated a local certificate authority; clients trust it through " + files.caFile);
    return made;
}

}  // namespace

echo::Result<TlsFiles> EnsureLocalTls(const std::string& dataDir, const LocalTlsOptions& options) {
    const fs::path dir(dataDir);
    TlsFiles files{(dir / "server.pem").string(), (dir / "server-key.pem").string(), (dir / "ca.pem").string(), false};
    const fs::path caKeyFile = dir / "ca-key.pem";
    std::error_code ec;
    // An existing directory is not an error here, so this runs on each start.
    fs::create_directories(dir, ec);
    if (ec) return echo::Error{"tls: cannot create " + dataDir + ": " + ec.message()};
    const bool haveCa = fs::exists(files.caFile, ec);
    const bool haveCaKey = fs::exists(caKeyFile, ec);
    // Clients trust ca.pem: a new CA is made only on a first start, never in place of one.
    if (!haveCa && !haveCaKey) return MakeAuthority(files, caKeyFile, options);
    if (haveCa != haveCaKey) {
        const std::string present = haveCa ? files.caFile : caKeyFile.string();
        const std::string absent = haveCa ? caKeyFile.string() : files.caFile;
        return echo::Error{"tls: " + present + " is there without " + absent +
                           "; restore it, or remove both to make a new CA (clients must then "
                           "trust the new ca.pem)"};
    }
    X509Ptr ca = ReadCert(files.caFile);
    PkeyPtr caKey = ReadKey(caKeyFile);
    // The null tests must come first, as the key comparison reads both objects.
    if (!ca || !caKey || X509_check_private_key(ca.get(), caKey.get()) != 1) {
        // Errors left in this thread's OpenSSL queue could be mistaken for the result of a later
        // TLS call.
        ERR_clear_error();
        return echo::Error{"tls: " + files.caFile + " and " + caKeyFile.string() +
                           " are unreadable or do not belong together"};
    }
    const std::string problem = ServerCertProblem(files, caKey.get(), options.renewDays);
    // The generated flag is still false here, telling the caller that the existing files were
    // kept.
    if (problem.empty()) return files;
    // Only the server pair is rewritten; ca.pem stays the same, so clients that already trust it
    // need no change.
    if (auto issued = IssueServerCert(files, ca.get(), caKey.get(), options.serverDays); !issued) return issued.error();
    files.generated = true;
    echo::LogInfo("ghostd: issued a new server certificate from the local CA (" + problem + ")");
    return files;
}

}  // namespace ghostd
