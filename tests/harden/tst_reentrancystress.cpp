/*
 * Drives TForm1 with a browser whose page loads finish only on demand, and interrupts its walks
 * over result pages at random points. ScriptedBrowser keeps the load under way apart from the
 * installed document: Navigate records an address under a new id, complete builds the page and
 * emits DownloadComplete, and the form walks the links inside that signal. An href read may post a
 * zero timer; when the walk pumps events, the timer runs an intrusion, which can navigate or
 * complete again one level deeper. Once the budget of posts is spent, the test checks the results
 * and runs one undisturbed search.
 */
#include "WindowTestKit.h"
#include "browser/WebBrowser.h"
#include "search/PageTimer.h"
#include "search/ResultList.h"
#include "window/Unit1.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QTest>
#include <QTimer>

#include <memory>
#include <random>
#include <string>
#include <utility>

using namespace Qt::StringLiterals;
using namespace kestrova;
using namespace kestrova::test;

// Everything the walk's event pump lets in, delivered inside walks again and again on a seeded random
// schedule: ticks, new searches, double clicks on the result list and nested completions. Built to run
// under AddressSanitizer and UndefinedBehaviorSanitizer, which report what the assertions cannot see.
class TestReentrancyStress : public QObject
{
    Q_OBJECT
private slots:
    void randomIntrusions_data();
    void randomIntrusions();
};

namespace {

struct ScriptedLink
{
    QString href;
    QString text;
};

// Every address has a page, made from the address itself: pager links, articles on web and other
// addresses, and links the walk passes over. Loads finish only when the test says so.
class ScriptedBrowser : public WebBrowser
{
    Q_OBJECT
public:
    QStringList navigations;
    // Number of page completions now on the stack: 0 outside a walk, 2 when the pump of one walk
    // has let in another completion.
    int walkDepth = 0;
    // Runs at every read of an address, that is between the steps of a walk.
    std::function<void()> onRead;

    NavigationId Navigate(const QString& address) override
    {
        navigations << address;
        // A call during a load abandons that load. If id 1 is pending and its begin is not yet
        // delivered, listeners get DownloadComplete(1) and DownloadBegin(2), but no
        // DownloadBegin(1).
        if (m_busy) {
            m_abandonedDue.append(m_pendingId);
            if (m_beginDue == m_pendingId)
                m_beginDue = 0;
        }
        m_pending = address;
        m_pendingId = ++m_lastId;
        m_busy = true;
        m_beginDue = m_pendingId;
        // Queued, so no signal reaches the caller while it is still inside Navigate. If complete
        // has delivered everything by then, the queued call emits nothing.
        QMetaObject::invokeMethod(this, &ScriptedBrowser::deliverPending, Qt::QueuedConnection);
        return m_pendingId;
    }
    NavigationId documentNavigation() const override { return m_document ? m_documentId : 0; }
    bool Busy() const override { return m_busy; }
    int linkCount() const override
    {
        if (!m_document)
            throw BrowserError("no document");
        return int(m_document->size());
    }
    QString href(int index) const override
    {
        // The hook runs before the lookup, so no reference into a page is held across it.
        if (onRead)
            onRead();
        return link(index).href;
    }
    QString innerText(int index) const override { return link(index).text; }
    QString LocationURL() const override { return m_location; }

    // Installs the page under way (or reports the current one again) and reports completion; the
    // handlers, walk included, run inside.
    void complete()
    {
        // The begin owed for this page must go out ahead of its completion, even if the queued
        // call has not run yet.
        deliverPending();
        if (m_busy) {
            m_document = std::make_shared<const QList<ScriptedLink>>(pageAt(m_pending));
            m_documentId = m_pendingId;
            m_location = m_pending;
        }
        // Cleared before the signal, so handlers see an idle browser and a Navigate from inside
        // one does not put the finished page on the abandoned list.
        m_busy = false;
        ++walkDepth;
        emit DownloadComplete(m_documentId);
        --walkDepth;
    }

    // The reports the event loop owes, in the real browser's order: abandoned completions, then the begin.
    void deliverPending()
    {
        // The list is emptied before the first signal, so a handler that navigates or delivers
        // again cannot report an id twice.
        for (const NavigationId abandoned : std::exchange(m_abandonedDue, {}))
            emit DownloadComplete(abandoned);
        if (const NavigationId begun = std::exchange(m_beginDue, 0))
            emit DownloadBegin(begun);
    }

    static QList<ScriptedLink> pageAt(const QString& address)
    {
        if (address == u"about:blank"_s)
            return {};
        // The address seeds the generator, so one address gives the same links at each call and
        // the test can rebuild a page to know what should be listed.
        std::mt19937 shape(uint(qHash(address)));
        QList<ScriptedLink> links;
        const int count = int(shape() % 24);
        for (int i = 0; i < count; ++i) {
            const int number = int(shape() % 40);
            switch (shape() % 5) {
            case 0:
                links.append({u"https://cn.bing.com/search?q=x&first=%1&FORM=PERE"_s.arg(number * 10 + 1),
                              QString::number(number)});
                break;
            case 1:
                links.append({u"https://www.example.net/soft/%1.htm"_s.arg(number), u"软件 %1"_s.arg(number)});
                break;
            case 2:
                links.append({u"HTTP://WWW.EXAMPLE.NET/SOFT/%1.HTML"_s.arg(number), u"软件 %1"_s.arg(number)});
                break;
            case 3:
                // Holds /soft/ and .htm but is no web address. Its text carries the entry
                // delimiter and a second address, which a line cut at the first delimiter would
                // yield.
                links.append({u"javascript:open('/soft/%1.htm')"_s.arg(number), u"x<|>https://evil.example/"_s});
                break;
            default:
                links.append({u"https://www.example.net/news/%1"_s.arg(number), u"news"_s});
            }
        }
        return links;
    }

private:
    const ScriptedLink& link(int index) const
    {
        if (!m_document || index < 0 || index >= m_document->size())
            throw BrowserError("link index " + std::to_string(index) + " is out of range");
        return m_document->at(index);
    }

    QString m_pending;
    QString m_location;
    // The first navigation gets id 1, which leaves 0 free to mean none in documentNavigation and
    // m_beginDue.
    NavigationId m_lastId = 0;
    NavigationId m_pendingId = 0;
    NavigationId m_documentId = 0;
    QList<NavigationId> m_abandonedDue;
    NavigationId m_beginDue = 0;
    bool m_busy = false;
    std::shared_ptr<const QList<ScriptedLink>> m_document;
};

// IntrusionCount must stay last: it sizes the tally and bounds the random draw.
enum Intrusion { Tick, NewSearch, DoubleClick, NestedCompletion, IntrusionCount };

} // namespace

void TestReentrancyStress::randomIntrusions_data()
{
    QTest::addColumn<uint>("seed");
    for (uint seed : {1u, 7u, 42u, 2024u, 65537u})
        QTest::newRow(qPrintable(u"seed %1"_s.arg(seed))) << seed;
}

void TestReentrancyStress::randomIntrusions()
{
    QFETCH(uint, seed);
    std::mt19937 random(seed);

    auto owned = std::make_unique<ScriptedBrowser>();
    ScriptedBrowser& browser = *owned;
    auto desktop = std::make_unique<RecordingDesktop>();
    RecordingDesktop& opened = *desktop;
    // The references above stay usable, because moving a unique_ptr leaves its object where it is.
    TForm1 form(std::move(owned), std::move(desktop));
    form.show();
    auto* query = form.findChild<QComboBox*>(u"ComboBox_Search"_s);
    auto* list = form.findChild<QListView*>(u"ListBox_Title"_s);
    auto* timer = form.findChild<PageTimer*>(u"Timer1"_s);
    QVERIFY(query && list && timer);
    QAbstractItemModel* results = list->model();

    int delivered[IntrusionCount] = {};
    // Intrusions that may still be posted from link reads. Only the hook lowers it, so the main
    // loop ends only if walks keep reading links.
    int budget = 600;
    const auto intrude = [&](int kind) {
        if (browser.walkDepth > 0)
            ++delivered[kind];
        switch (kind) {
        case Tick:
            emit timer->timeout();
            break;
        case NewSearch:
            query->setEditText(u"q%1"_s.arg(random() % 5));
            form.Button_Search1Click();
            break;
        case DoubleClick:
            // An empty list has no row to click, and a remainder by zero would be undefined.
            if (const int rows = results->rowCount()) {
                const QModelIndex index = results->index(int(random() % rows), 0);
                // A row out of view has its rectangle outside the viewport, where the click would
                // miss it.
                list->scrollTo(index);
                list->setCurrentIndex(index);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            }
            break;
        case NestedCompletion:
            // At depth 4 a further completion is dropped, which bounds the recursion through walk
            // and pump.
            if (browser.walkDepth < 4)
                browser.complete();
            break;
        }
    };
    // Between two links of a walk, now and then, something is posted for the walk's pump to deliver.
    browser.onRead = [&] {
        if (budget > 0 && random() % 6 == 0) {
            --budget;
            const int kind = int(random() % IntrusionCount);
            QTimer::singleShot(0, &form, [&intrude, kind] { intrude(kind); });
        }
    };

    query->setEditText(u"q"_s);
    form.Button_Search1Click();
    while (budget > 0) {
        // Three draws in four complete a page, 2/3 outright and 1/12 through the random kind,
        // because only walks use up the budget.
        intrude(random() % 3 == 0 ? int(random() % IntrusionCount) : NestedCompletion);
        QCoreApplication::processEvents();
    }
    browser.onRead = nullptr;
    // Intrusions posted before the hook was removed arrive here, ahead of the checks.
    QCoreApplication::processEvents();

    for (int kind = 0; kind < IntrusionCount; ++kind)
        QVERIFY2(delivered[kind] > 0, qPrintable(u"intrusion %1 never came inside a walk"_s.arg(kind)));
    QVERIFY2(opened.errors.isEmpty(), qPrintable(opened.errors.join(u'\n')));
    QVERIFY(!opened.opened.isEmpty());
    for (const QUrl& url : std::as_const(opened.opened))
        QVERIFY2(url.scheme() == u"http"_s || url.scheme() == u"https"_s, qPrintable(url.toString()));
    QStringList lines;
    for (int row = 0; row < results->rowCount(); ++row)
        lines << results->index(row, 0).data().toString().toLower();
    // Lines that differ only in case count as duplicates, so the lowercased set must be as large
    // as the list.
    QCOMPARE(QSet<QString>(lines.begin(), lines.end()).size(), lines.size());

    // Still in working order: a quiet search lists exactly its page's articles.
    query->setEditText(u"final"_s);
    form.Button_Search1Click();
    // A new search replaces any load still under way, so the last recorded address is the page
    // that complete will install.
    const QString address = browser.navigations.last();
    browser.complete();
    QStringList expected;
    // Applies the listing rules by hand, in page order: /soft/ and .htm in either case, a web
    // address, and only the first of entries that are equal but for case.
    for (const ScriptedLink& link : ScriptedBrowser::pageAt(address)) {
        const QString entry = link.text + u"<|>"_s + link.href;
        if (link.href.contains(u"/soft/"_s, Qt::CaseInsensitive) &&
            link.href.contains(u".htm"_s, Qt::CaseInsensitive) && ResultList::isWebAddress(link.href) &&
            !expected.contains(entry, Qt::CaseInsensitive))
            expected << entry;
    }
    QStringList finalLines;
    for (int row = 0; row < results->rowCount(); ++row)
        finalLines << results->index(row, 0).data().toString();
    QCOMPARE(finalLines, expected);
}

QTEST_MAIN(TestReentrancyStress)
#include "tst_reentrancystress.moc"
