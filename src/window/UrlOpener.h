#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QProcess;
class QUrl;

namespace kestrova {

// Hands an address to the desktop, to open in the default browser, and tells how that went: an address too
// long to hand over, an opener that is missing, cannot start or ends with an error status are failures with
// their reason, and nothing is cut short to fit. On Linux and the other free desktops the opener is
// xdg-open, started directly (no shell) with the address as its one argument, and its exit status is
// waited for; elsewhere it is Qt's desktop services (the shell, on Windows).
class UrlOpener : public QObject
{
    Q_OBJECT
public:
    explicit UrlOpener(QObject* parent = nullptr);
    // An opener still running (one that waits for the browser it started) is left running.
    ~UrlOpener() override;

    void open(const QUrl& url);
    // The opener program instead of xdg-open: a path or a name on PATH. Tests name a stand-in.
    void setProgram(const QString& program) { m_program = program; }

    // The longest address, in bytes of its encoded form, that can be handed to the opener.
    static qsizetype longestAddress();

signals:
    // The opener took the address (xdg-open ended with status 0).
    void opened(const QString& address);
    void failed(const QString& address, const QString& reason);

private:
    void fail(const QString& address, const QString& reason);

    QString m_program;
    QList<QProcess*> m_running;
};

// The message that says an address could not be opened: the address (its middle left out when it is long)
// and the reason.
QString OpenFailureText(const QString& address, const QString& reason);

} // namespace kestrova
