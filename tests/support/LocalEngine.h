#pragma once

#include "LocalHttpServer.h"
#include "LocalTlsProxy.h"

#include <QString>

#include <optional>

namespace kestrova::test {

// A search engine on this machine behind https: the local server, and the TLS proxy in front of it with the
// tests' certificate for 127.0.0.1. Header only, as the fixture folder is a definition of each test.
struct LocalEngine
{
    static QString certificateFile() { return QStringLiteral(KESTROVA_TEST_DATA "/search/localhost-test.crt"); }

    // Starts both on ephemeral ports; with `trusted`, this process's TLS accepts the certificate from now on.
    bool listen(bool trusted = false)
    {
        if (!server.listen())
            return false;
        proxy.emplace(server.port(), certificateFile(),
                      QStringLiteral(KESTROVA_TEST_DATA "/search/localhost-test.key"));
        if (!proxy->listen())
            return false;
        if (trusted)
            LocalTlsProxy::trust(proxy->certificate());
        return true;
    }
    // What the finder takes as its search host.
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(proxy->port()); }

    LocalHttpServer server;
    std::optional<LocalTlsProxy> proxy;
};

} // namespace kestrova::test
