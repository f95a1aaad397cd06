/*
 * Puts TLS in front of a plain local server, either with a listener in this process or with an
 * outside one reached over a control connection. The constructor only loads the PEM files and
 * hooks up the accept signal; listen() picks the mode and must succeed before port() means
 * anything. In the in-process mode, bridge() then pairs each accepted TLS socket with a plain one
 * and copies bytes both ways until either end closes.
 */
#include "LocalTlsProxy.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

namespace kestrova::test {

namespace {

// A file that cannot be opened gives empty bytes, which parse to a null certificate or key;
// listen() turns that into false.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

LocalTlsProxy::LocalTlsProxy(quint16 targetPort, const QString& certificateFile, const QString& keyFile,
                             QObject* parent)
    : QObject(parent), m_targetPort(targetPort), m_certificate(readAll(certificateFile), QSsl::Pem),
      m_key(readAll(keyFile))
{
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, &LocalTlsProxy::bridge);
}

void LocalTlsProxy::trust(const QSslCertificate& certificate)
{
    // This is a copy, so the added certificate counts only once the configuration is set as the
    // default again.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

bool LocalTlsProxy::listen()
{
    // The key is not examined on this path, because TLS does not end in this process.
    if (const QByteArray front = qgetenv("KESTROVA_TEST_TLS_FRONT"); !front.isEmpty())
        return !m_certificate.isNull() && listenThroughFront(front.toUShort());
    const QSslKey key(m_key, QSsl::Rsa, QSsl::Pem);
    if (m_certificate.isNull() || key.isNull())
        return false;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(m_certificate);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // clients bring no certificate
    m_server.setSslConfiguration(configuration);
    // Port 0 lets the system pick a free port, which port() reads back from the server.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

bool LocalTlsProxy::listenThroughFront(quint16 controlPort)
{
    // Blocking is fine here: it is set-up, before the test's own events, and the front answers at once.
    constexpr int patience = 10000;
    m_frontControl.connectToHost(QHostAddress::LocalHost, controlPort);
    if (!m_frontControl.waitForConnected(patience))
        return false;
    m_frontControl.write(QByteArray::number(m_targetPort) + '\n');
    // TCP may deliver the reply in pieces, so wait for a whole line. The limit applies to each
    // wait, not to the exchange as a whole.
    while (!m_frontControl.canReadLine()) {
        if (!m_frontControl.waitForReadyRead(patience))
            return false;
    }
    // Text that is no number, or one above 65535, clears ok. Zero is refused too, since port()
    // takes 0 to mean that there is no front.
    bool ok = false;
    m_frontPort = m_frontControl.readLine().trimmed().toUShort(&ok);
    return ok && m_frontPort != 0;
}

void LocalTlsProxy::bridge()
{
    // One signal may stand for several waiting connections, so empty the queue.
    while (m_server.hasPendingConnections()) {
        auto* secure = qobject_cast<QSslSocket*>(m_server.nextPendingConnection());
        if (!secure)
            continue;
        // As a child of the TLS socket, the plain one is deleted with it.
        auto* plain = new QTcpSocket(secure);
        // Writes made while the plain side still connects are buffered and sent once it is up.
        connect(secure, &QIODevice::readyRead, plain, [secure, plain] { plain->write(secure->readAll()); });
        connect(plain, &QIODevice::readyRead, secure, [secure, plain] { secure->write(plain->readAll()); });
        connect(plain, &QAbstractSocket::disconnected, secure, [secure, plain] {
            secure->write(plain->readAll());
            secure->disconnectFromHost();
        });
        // A refused connection ends in an error without disconnected(), and the client would
        // otherwise be left waiting.
        connect(plain, &QAbstractSocket::errorOccurred, secure, [secure] { secure->disconnectFromHost(); });
        connect(secure, &QAbstractSocket::disconnected, secure, &QObject::deleteLater);
        plain->connectToHost(QHostAddress::LocalHost, m_targetPort);
        // Bytes that arrived before readyRead was connected raise no new signal, so pass them on
        // by hand. This has to follow connectToHost(), which opens the plain socket for writing.
        if (secure->bytesAvailable() > 0)
            plain->write(secure->readAll());
    }
}

} // namespace kestrova::test
