// Handing addresses to the desktop's opener, with a stand-in for xdg-open that records what it was given
// and ends with the status each case asks: the address goes over whole, as one argument, or not at all,
// and every failure (too long to hand over, no opener, an error status, a crash) is said with its reason.
#include "window/UrlOpener.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using namespace kestrova;

namespace {

// A stand-in opener: writes its arguments' count and its first argument beside itself, then `body`.
QString standIn(const QTemporaryDir& folder, const QByteArray& body)
{
    const QString path = folder.filePath(u"xdg-open"_s);
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write("#!/bin/sh\nprintf '%s' \"$#\" > \"$0.count\"\nprintf '%s' \"$1\" > \"$0.got\"\n" + body + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString longAddress(qsizetype bytes)
{
    const QString start = u"https://soft.example.cn/soft/1.htm?q="_s;
    return start + QString(bytes - start.size(), u'a');
}

} // namespace

class TestUrlOpener : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void handedOver_data();
    void handedOver();
    void tooLongIsNeverStarted();
    void tooLongWithTheEnvironment();
    void noOpener();
    void failureText();
};

void TestUrlOpener::initTestCase()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    QSKIP("the opener there is the system's own, not a program of the desktop's");
#endif
}

void TestUrlOpener::handedOver_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("body"); // how the stand-in ends
    QTest::addColumn<QString>("reason");  // empty: opened
    const QString plain = u"https://soft.example.cn/soft/1201.htm"_s;
    QTest::newRow("opened") << plain << "exit 0"_ba << QString();
    // One argument as it stands: nothing of it is read by a shell.
    QTest::newRow("a shell's signs stay text")
        << u"https://soft.example.cn/soft/a.htm?x=$(touch%20pwned)&y=%60id%60;z='1'"_s << "exit 0"_ba << QString();
    QTest::newRow("as long as can be handed over")
        << longAddress(UrlOpener::longestAddress()) << "exit 0"_ba << QString();
    QTest::newRow("syntax") << plain << "exit 1"_ba << u"xdg-open 不接受这个地址（退出状态 1）"_s;
    QTest::newRow("no tool") << plain << "exit 3"_ba << u"没有找到打开网址所需的程序（xdg-open 退出状态 3）"_s;
    QTest::newRow("action failed") << plain << "exit 4"_ba << u"默认浏览器没有打开这个地址（xdg-open 退出状态 4）"_s;
    QTest::newRow("another status") << plain << "exit 9"_ba << u"xdg-open 出错退出（退出状态 9）"_s;
    QTest::newRow("crashed") << plain << "kill -SEGV $$"_ba << u"xdg-open 意外退出"_s;
}

void TestUrlOpener::handedOver()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = standIn(folder, body);
    UrlOpener opener;
    opener.setProgram(program);
    QSignalSpy opened(&opener, &UrlOpener::opened);
    QSignalSpy failed(&opener, &UrlOpener::failed);
    const QUrl url(address);
    QVERIFY(url.isValid());
    opener.open(url);
    QVERIFY(QTest::qWaitFor([&] { return opened.size() + failed.size() > 0; }, 30000));
    // The stand-in got the address whole, as its one argument.
    QCOMPARE(contents(program + u".count"_s), "1"_ba);
    QCOMPARE(contents(program + u".got"_s), url.toEncoded());
    QVERIFY(!QFile::exists(QDir::current().filePath(u"pwned"_s)));
    if (reason.isEmpty()) {
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toString(), QString::fromLatin1(url.toEncoded()));
        QCOMPARE(failed.size(), 0);
    } else {
        QCOMPARE(opened.size(), 0);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).toString(), QString::fromLatin1(url.toEncoded()));
        QCOMPARE(failed.first().at(1).toString(), reason);
    }
}

// One byte more than an argument may hold: said at once, and the opener never runs.
void TestUrlOpener::tooLongIsNeverStarted()
{
    QTemporaryDir folder;
    const QString program = standIn(folder, "exit 0");
    UrlOpener opener;
    opener.setProgram(program);
    QSignalSpy opened(&opener, &UrlOpener::opened);
    QSignalSpy failed(&opener, &UrlOpener::failed);
    for (qsizetype bytes : {UrlOpener::longestAddress() + 1, qsizetype(1024 * 1024)}) {
        failed.clear();
        opener.open(QUrl(longAddress(bytes)));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(1).toString(), u"地址太长（%1 个字符），无法交给桌面打开"_s.arg(bytes));
    }
    QCOMPARE(opened.size(), 0);
    QVERIFY(!QFile::exists(program + u".count"_s));
}

// The address fits, but not with the environment beside it: the system refuses to start the opener (E2BIG),
// and that is said as the length it is.
void TestUrlOpener::tooLongWithTheEnvironment()
{
#ifndef Q_OS_UNIX
    QSKIP("the opener there is the system's own");
#else
    QTemporaryDir folder;
    const QString program = standIn(folder, "exit 0");
    // Each below one argument's limit, all of them together over what a program may be started with.
    const long room = ::sysconf(_SC_ARG_MAX);
    if (room <= 0 || room > 64L * 1024 * 1024)
        QSKIP("this system starts programs with no usable limit on their environment");
    QList<QByteArray> names;
    for (long n = 0; n < room / 100'000 + 2; ++n) {
        names.append("KESTROVA_TEST_BULK_" + QByteArray::number(n));
        qputenv(names.last().constData(), QByteArray(100'000, 'x'));
    }
    UrlOpener opener;
    opener.setProgram(program);
    QSignalSpy failed(&opener, &UrlOpener::failed);
    opener.open(QUrl(longAddress(UrlOpener::longestAddress())));
    for (const QByteArray& name : std::as_const(names))
        qunsetenv(name.constData());
    QVERIFY(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 30000));
    QCOMPARE(failed.first().at(1).toString(), u"地址太长，无法交给 xdg-open"_s);
    QVERIFY(!QFile::exists(program + u".count"_s));
#endif
}

void TestUrlOpener::noOpener()
{
    QTemporaryDir folder;
    UrlOpener opener;
    opener.setProgram(folder.filePath(u"xdg-open"_s));
    QSignalSpy failed(&opener, &UrlOpener::failed);
    opener.open(QUrl(u"https://soft.example.cn/soft/1.htm"_s));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(1).toString(), u"找不到打开网址的程序 xdg-open"_s);
}

void TestUrlOpener::failureText()
{
    const QString reason = u"默认浏览器没有打开这个地址（xdg-open 退出状态 4）"_s;
    const QString shortOne = u"https://soft.example.cn/soft/1.htm"_s;
    QCOMPARE(OpenFailureText(shortOne, reason), u"无法打开这个地址：\n%1\n%2"_s.arg(shortOne, reason));
    // A megabyte is not shown whole: its head, its tail and how long it is.
    const QString huge = longAddress(1024 * 1024) + u"END"_s;
    const QString text = OpenFailureText(huge, reason);
    QVERIFY(text.size() < 400);
    QVERIFY(text.contains(huge.left(100)));
    QVERIFY(text.contains(u"aaEND（共 %1 个字符）"_s.arg(huge.size())));
    QVERIFY(text.endsWith(reason));
}

QTEST_MAIN(TestUrlOpener)
#include "tst_urlopener.moc"
