#pragma once

#include <QObject>
#include <QSslCertificate>
#include <QSslServer>
#include <QTcpSocket>

namespace kestrova::test {

// Terminates TLS on 127.0.0.1 and passes the plain bytes to a local server, so a plain-HTTP test server
// can stand behind an https address. It presents a certificate for 127.0.0.1 made for the tests (PEM files,
// an RSA key); trust() makes this process's default TLS settings accept it.
// Where this process cannot serve TLS (under Wine), KESTROVA_TEST_TLS_FRONT names the control port of
// tests/support/tls-front.py, which then terminates TLS outside the process with the same certificate.
class LocalTlsProxy : public QObject
{
    Q_OBJECT
public:
    LocalTlsProxy(quint16 targetPort, const QString& certificateFile, const QString& keyFile,
                  QObject* parent = nullptr);

    // Listens on an ephemeral port of 127.0.0.1; false when that fails or the files cannot be read.
    bool listen();
    quint16 port() const { return m_frontPort ? m_frontPort : m_server.serverPort(); }
    QSslCertificate certificate() const { return m_certificate; }

    // Adds a certificate to the default CA certificates, for every TLS connection made afterwards.
    static void trust(const QSslCertificate& certificate);

private:
    void bridge();
    bool listenThroughFront(quint16 controlPort);

    quint16 m_targetPort;
    QSslCertificate m_certificate;
    QByteArray m_key;
    QSslServer m_server;
    QTcpSocket m_frontControl; // held open while the front listens for this proxy
    quint16 m_frontPort = 0;
};

} // namespace kestrova::test
