#pragma once

namespace kestrova::cli {

// SSL_CERT_FILE, as OpenSSL's own tools read it: when it names a readable file of PEM certificates, those
// are the certificates TLS connections trust, in place of the system's. Returns false when it is set but
// holds no certificate, so the caller can say so instead of failing every page.
bool TrustCertificatesFromEnvironment();

} // namespace kestrova::cli
