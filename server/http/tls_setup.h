#pragma once
// First-start TLS material: without a configured certificate ghostd makes its own local certificate
// authority and a server certificate for localhost, so clients can verify it through ca.pem.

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

/// Uses the files in dataDir when they exist, otherwise generates a CA ("ca.pem", "ca-key.pem") and
/// a server certificate ("server.pem", "server-key.pem") valid for DNS:localhost and IP:127.0.0.1;
/// keys are written with mode 0600. Creates dataDir when missing.
echo::Result<TlsFiles> EnsureLocalTls(const std::string& dataDir);

}  // namespace ghostd
