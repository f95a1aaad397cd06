#include "LocalHttpServer.h"
#include "LocalTlsProxy.h"
#include "WindowTestKit.h"
#include "browser/NetworkBrowser.h"
#include "window/Unit1.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace kestrova;
using namespace kestrova::test;

// Hostile pages through the whole finder: the real browser loads them into the window, the walk lists
// what it lists, and a double click on every listed line opens only web addresses.
class TestHostilePages : public QObject
{
    Q_OBJECT
private slots:
    void hostilePage_data();
    void hostilePage();
    void nestedLinksKeepToTheTextBudget();
};

namespace {

QByteArray linkTo(const QByteArray& href, const QByteArray& text)
{
    return "<a href=\"" + href + "\">" + text + "</a>";
}

// The address part of a result line, cut at its last delimiter.
QString addressOf(const QString& line)
{
    return line.mid(line.lastIndexOf(u"<|>"_s) + 3);
}

} // namespace

void TestHostilePages::hostilePage_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QStringList>("listed"); // addresses of the listed lines, {o} the page's origin

    QStringList many;
    QByteArray manyLinks = "<!DOCTYPE html><ul>";
    for (int i = 0; i < 100'000; ++i) {
        // Every tenth is an article; the rest are links the walk passes over.
        const QByteArray href = i % 10 == 0 ? "/soft/" + QByteArray::number(i) + ".htm" : "/p/" + QByteArray::number(i);
        manyLinks += "<li>" + linkTo(href, "link " + QByteArray::number(i));
        if (i % 10 == 0)
            many << u"{o}"_s + QString::fromLatin1(href);
    }
    QTest::newRow("100,000 links") << manyLinks << many;

    QTest::newRow("100,000 nested elements")
        << "<!DOCTYPE html>" + linkTo("/soft/before.htm", "before") + QByteArray("<div>").repeated(10) +
               linkTo("/soft/inside.htm", "inside") + QByteArray("<div>").repeated(100'000) +
               linkTo("/soft/deepest.htm", "deepest") + QByteArray("</div>").repeated(100'010)
        << QStringList{u"{o}/soft/before.htm"_s, u"{o}/soft/inside.htm"_s};

    const QByteArray longPath(1024 * 1024, 'a');
    QTest::newRow("1 MB attribute") << "<!DOCTYPE html><a title=\"" + QByteArray(1024 * 1024, 't') +
                                           "\" href=\"/soft/" + longPath + ".htm\">long</a>" +
                                           linkTo("/soft/after.htm", "after")
                                    << QStringList{u"{o}/soft/"_s + QString::fromLatin1(longPath) + u".htm"_s,
                                                   u"{o}/soft/after.htm"_s};

    QTest::newRow("misnested and unclosed <a>")
        << QByteArray("<!DOCTYPE html><p><a href=\"/soft/1.htm\">one<b>bold<a href=\"/soft/2.htm\">two</b>"
                      "</p>rest</a><table><a href=\"/soft/3.htm\">three<tr><td>cell</table>"
                      "<a href=\"/soft/4.htm\">unclosed <a href=\"/soft/5.htm\">at the end")
        // The parser closes the second link at </b> and reopens a copy of it for "rest", as Chromium does: the
        // copy leads to the same page, which is listed once.
        << QStringList{u"{o}/soft/1.htm"_s, u"{o}/soft/2.htm"_s, u"{o}/soft/3.htm"_s, u"{o}/soft/4.htm"_s,
                       u"{o}/soft/5.htm"_s};

    const QByteArray nul(1, '\0');
    QTest::newRow("NUL bytes") << "<!DOCTYPE html><a href=\"/soft/n" + nul + "l.htm\">te" + nul + "xt</a>" + nul +
                                      linkTo("/soft/after.htm", "after")
                               << QStringList{u"{o}/soft/n%EF%BF%BDl.htm"_s, u"{o}/soft/after.htm"_s};

    QTest::newRow("base href javascript:")
        << QByteArray("<!DOCTYPE html><base href=\"javascript:alert(1)//soft/x.htm\">") +
               linkTo("/soft/based.htm", "based") + linkTo("javascript:void('/soft/')//.htm", "script")
        << QStringList{u"{o}/soft/based.htm"_s};

    // Every one of these passes the walk's tests, but only a web address is a row; a link text cannot choose
    // the address either.
    QTest::newRow("javascript:, data: and file: links")
        << "<!DOCTYPE html>" + linkTo("javascript:alert('/soft/1.htm')", "js") +
               linkTo("JaVaScRiPt:alert('/soft/2.htm')", "JS") + linkTo(" java&#9;script:alert('/soft/3.htm')", "tab") +
               linkTo("data:text/html,<b>/soft/4.htm</b>", "data") + linkTo("file:///etc/soft/5.htm", "file") +
               linkTo("javascript:'/soft/6.htm'", "text<|>https://evil.example/soft/6.htm") +
               linkTo("https://ok.example/soft/7.htm", "web")
        << QStringList{u"https://ok.example/soft/7.htm"_s};
}

void TestHostilePages::hostilePage()
{
    // The pages come through the local https engine.
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    QFETCH(QByteArray, page);
    QFETCH(QStringList, listed);

    LocalHttpServer server;
    QVERIFY(server.listen());
    server.route("/search", HttpResponse::html(page));
    LocalTlsProxy proxy(server.port(), QStringLiteral(KESTROVA_TEST_DATA "/search/localhost-test.crt"),
                        QStringLiteral(KESTROVA_TEST_DATA "/search/localhost-test.key"));
    QVERIFY(proxy.listen());
    LocalTlsProxy::trust(proxy.certificate());
    const QString origin = u"https://127.0.0.1:%1"_s.arg(proxy.port());
    for (QString& address : listed)
        address.replace(u"{o}"_s, origin);

    auto browser = std::make_unique<NetworkBrowser>();
    NetworkBrowser& network = *browser;
    auto desktop = std::make_unique<RecordingDesktop>();
    RecordingDesktop& opened = *desktop;
    TForm1 form(std::move(browser), std::move(desktop));
    form.setSearchHost(u"127.0.0.1:%1"_s.arg(proxy.port()));
    form.show();
    QSignalSpy completed(&network, &WebBrowser::DownloadComplete);

    form.findChild<QComboBox*>(u"ComboBox_Search"_s)->setEditText(u"hostile"_s);
    form.Button_Search1Click();
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 1 && !network.Busy(), 120'000);

    auto* list = form.findChild<QListView*>(u"ListBox_Title"_s);
    QAbstractItemModel* model = list->model();
    QStringList addresses;
    for (int row = 0; row < model->rowCount(); ++row)
        addresses << addressOf(model->index(row, 0).data().toString());
    QCOMPARE(addresses, listed);

    // Double clicks on every line (on a sample of long lists): only web addresses leave the finder.
    const int rows = model->rowCount();
    const int step = std::max(1, rows / 50);
    int web = 0;
    for (int row = 0; row < rows; row += step) {
        const QModelIndex index = model->index(row, 0);
        list->scrollTo(index);
        list->setCurrentIndex(index);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        if (addresses[row].startsWith(u"http://"_s) || addresses[row].startsWith(u"https://"_s))
            ++web;
    }
    QCOMPARE(opened.opened.size(), web);
    for (const QUrl& url : std::as_const(opened.opened)) {
        QVERIFY2(url.scheme() == u"http"_s || url.scheme() == u"https"_s, qPrintable(url.toString()));
        QVERIFY(listed.contains(url.toString(QUrl::FullyEncoded)));
    }
    QVERIFY2(opened.errors.isEmpty(), qPrintable(opened.errors.join(u'\n')));
}

void TestHostilePages::nestedLinksKeepToTheTextBudget()
{
    // A marquee ends no link, so each of these 400 links holds the ones after it and the text at the end:
    // without a budget every link's text is the rest of the page, 400 times 0.97 MB.
    QByteArray page = "<!DOCTYPE html><title>nested</title>";
    for (int i = 0; i < 400; ++i)
        page += "<a href=\"/soft/" + QByteArray::number(i) + ".htm\"><marquee>";
    const QByteArray words = "download software \xE4\xB8\x8B\xE8\xBD\xBD ";
    page += words.repeated((970'000 - page.size()) / words.size());

    LocalHttpServer server;
    QVERIFY(server.listen());
    server.route("/nested", HttpResponse::html(page));
    NetworkBrowser browser;
    QSignalSpy completed(&browser, &WebBrowser::DownloadComplete);
    browser.Navigate(server.url(u"/nested"_s).toString());
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 1 && !browser.Busy(), 120'000);

    // Every link stays, each text within its bound, all of them within the page's budget.
    QCOMPARE(browser.linkCount(), 400);
    qsizetype total = 0;
    for (int i = 0; i < browser.linkCount(); ++i) {
        QCOMPARE(browser.href(i), server.url(u"/soft/%1.htm"_s.arg(i)).toString());
        const qsizetype bytes = browser.innerText(i).toUtf8().size();
        QVERIFY2(bytes <= maximumLinkTextBytes, qPrintable(QString::number(bytes)));
        total += bytes;
    }
    QVERIFY2(total <= linkTextBudget(page.size()), qPrintable(QString::number(total)));
    QVERIFY(browser.innerText(0).startsWith(u"download software 下载 download"_s));
}

QTEST_MAIN(TestHostilePages)
#include "tst_hostilepages.moc"
