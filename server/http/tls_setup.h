#pragma once
// Local TLS material: without a configured certificate ghostd makes its own local certificate
// authority and a server certificate for localhost, so clients can verify it through ca.pem, and
// later renews the server certificate from that same CA.

#include <string>

#include "platform/base/result.h"

namespace ghostd {

/// The files a server needs, and the CA a client should trust.
struct TlsFiles {
    std::string certFile;    // server certificate chain (server certificate, then the CA)
    std::string keyFile;     // server private key (mode 0600)
    std::string caFile;      // the local CA certificate
    bool generated = false;  // true when this call made new files
};

/// How long the generated server certificate lasts, and when it is issued again.
struct LocalTlsOptions {
    long serverDays = 825;  // validity of a new server certificate
    int renewDays = 30;     // a server certificate expiring within this is issued again
};

/// Uses the files in dataDir when they are fine. Without both CA files ("ca.pem", "ca-key.pem")
/// it generates a CA and a server certificate ("server.pem", "server-key.pem") valid for
/// DNS:localhost and IP:127.0.0.1; a server certificate that is missing, damaged, not from that CA
/// or expiring within renewDays is issued again from the CA. One CA file without the other is an
/// error. Keys are written with mode 0600. Creates dataDir when missing.
echo::Result<TlsFiles> EnsureLocalTls(const std::string& dataDir, const LocalTlsOptions& options = {});

}  // namespace ghostd
