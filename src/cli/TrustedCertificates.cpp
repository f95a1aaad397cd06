/*
 * Puts the certificates of the file named by SSL_CERT_FILE into Qt's default TLS configuration,
 * which later connections start from, so it has to run before the first one.
 */
#include "cli/TrustedCertificates.h"

#include <QSslCertificate>
#include <QSslConfiguration>

namespace kestrova::cli {

bool TrustCertificatesFromEnvironment()
{
    const QString file = qEnvironmentVariable("SSL_CERT_FILE");
    // Unset and empty both count as success.
    if (file.isEmpty())
        return true;
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(file, QSsl::Pem);
    if (certificates.isEmpty())
        return false;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

} // namespace kestrova::cli
