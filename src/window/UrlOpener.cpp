#include "window/UrlOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace kestrova {

namespace {

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS) && !defined(Q_OS_ANDROID)
#define KESTROVA_XDG_OPEN 1
#endif

#ifdef KESTROVA_XDG_OPEN
// What xdg-open's exit statuses mean, as its manual gives them.
QString exitReason(const QString& program, int status)
{
    switch (status) {
    case 1:
        return u"%1 不接受这个地址（退出状态 1）"_s.arg(program);
    case 2:
        return u"%1 找不到要打开的文件（退出状态 2）"_s.arg(program);
    case 3:
        return u"没有找到打开网址所需的程序（%1 退出状态 3）"_s.arg(program);
    case 4:
        return u"默认浏览器没有打开这个地址（%1 退出状态 4）"_s.arg(program);
    default:
        return u"%1 出错退出（退出状态 %2）"_s.arg(program).arg(status);
    }
}
#endif

// Processes released when their opener went first; kept reachable so nothing stops them.
QList<QProcess*>& releasedProcesses()
{
    static QList<QProcess*> released;
    return released;
}

} // namespace

UrlOpener::UrlOpener(QObject* parent) : QObject(parent), m_program(u"xdg-open"_s) {}

UrlOpener::~UrlOpener()
{
    // A QProcess that goes kills its child: an opener that waits for the browser would take it along.
    for (QProcess* process : std::as_const(m_running)) {
        process->disconnect(this);
        process->setParent(nullptr);
        releasedProcesses().append(process);
    }
}

qsizetype UrlOpener::longestAddress()
{
#ifdef Q_OS_WIN
    // The longest command line Windows starts a program with, for the browser the shell hands it to.
    return 32767 - 1024;
#else
    // Linux's limit for one argument of a program (MAX_ARG_STRLEN, 32 pages), its closing NUL included.
    return 32 * 4096 - 1;
#endif
}

void UrlOpener::fail(const QString& address, const QString& reason)
{
    emit failed(address, reason);
}

void UrlOpener::open(const QUrl& url)
{
    const QByteArray encoded = url.toEncoded();
    const QString address = QString::fromLatin1(encoded);
    if (encoded.size() > longestAddress()) {
        fail(address, u"地址太长（%1 个字符），无法交给桌面打开"_s.arg(encoded.size()));
        return;
    }
#ifdef KESTROVA_XDG_OPEN
    const QString program = QStandardPaths::findExecutable(m_program);
    const QString name = m_program.section(u'/', -1);
    if (program.isEmpty()) {
        fail(address, u"找不到打开网址的程序 %1"_s.arg(name));
        return;
    }
    auto* process = new QProcess(this);
    // Nothing of ours to read from it, and no pipe that could fill up while it waits for a browser.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    m_running.append(process);
    const auto done = [this, process] {
        m_running.removeOne(process);
        process->deleteLater();
    };
    connect(process, &QProcess::errorOccurred, this,
            [this, process, address, name, done](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart)
                    return; // a crash is said when it finishes
                const bool tooLong = process->errorString().contains(qt_error_string(E2BIG));
                done();
                fail(address, tooLong ? u"地址太长，无法交给 %1"_s.arg(name)
                                      : u"%1 无法启动：%2"_s.arg(name, process->errorString()));
            });
    connect(process, &QProcess::finished, this, [this, address, name, done](int status, QProcess::ExitStatus exit) {
        done();
        if (exit == QProcess::CrashExit)
            fail(address, u"%1 意外退出"_s.arg(name));
        else if (status != 0)
            fail(address, exitReason(name, status));
        else
            emit opened(address);
    });
    process->start(program, {address});
#else
    if (QDesktopServices::openUrl(url))
        emit opened(address);
    else
        fail(address, u"系统没有打开这个地址"_s);
#endif
}

QString OpenFailureText(const QString& address, const QString& reason)
{
    // A message box has no room for a megabyte: the head and the tail of the address, and its length.
    constexpr qsizetype head = 160;
    constexpr qsizetype tail = 40;
    const QString shown = address.size() <= head + tail + 20 ? address
                                                             : address.left(head) + u" … "_s + address.right(tail) +
                                                                   u"（共 %1 个字符）"_s.arg(address.size());
    return u"无法打开这个地址：\n%1\n%2"_s.arg(shown, reason);
}

} // namespace kestrova
