// How long the window stops answering while it harvests one result page of 50,000 results in each engine's
// shape, served from this machine over https: the longest gap between two turns of its event loop, from the
// click on "查询" until every row is listed and the page judged. The browser parses off the UI thread; the
// walk pumps events after every link; the result items are read in one pass each.
//   window_responsiveness [items]      one line per engine: rows listed, the longest gap, the whole time
#include "LocalEngine.h"
#include "ManualPageTimer.h"
#include "ResultPage.h"
#include "browser/NetworkBrowser.h"
#include "window/Desktop.h"
#include "window/Unit1.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace kestrova;

namespace {

class QuietDesktop : public Desktop
{
public:
    void openUrl(const QUrl&) override {}
    void showMessage(QWidget*, const QString&) override {}
    void showError(QWidget*, const QString& text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
};

struct Measured
{
    int rows = 0;
    qint64 longestGap = 0; // ms
    qint64 whole = 0;      // ms
};

Measured measure(const test::LocalEngine& engine, const QString& engineText, int items)
{
    TForm1 form(std::make_unique<NetworkBrowser>(), std::make_unique<QuietDesktop>(),
                std::make_unique<test::ManualPageTimer>()); // no later page: the first is the one measured
    form.setSearchHost(engine.host());
    form.show();
    auto* engines = form.findChild<QComboBox*>(u"ComboBox_Engine"_s);
    engines->setCurrentText(engineText);
    form.findChild<QComboBox*>(u"ComboBox_Search"_s)->setEditText(u"下载"_s);
    QAbstractItemModel* rows = form.findChild<QListView*>(u"ListBox_Title"_s)->model();

    // A probe that wants a turn every 2 ms: the gap between two of its turns is how long the window did
    // not answer.
    Measured measured;
    QElapsedTimer clock;
    QElapsedTimer sinceLast;
    QTimer probe;
    probe.setInterval(2);
    QObject::connect(&probe, &QTimer::timeout,
                     [&] { measured.longestGap = std::max(measured.longestGap, sinceLast.restart()); });
    clock.start();
    sinceLast.start();
    probe.start();
    QTest::mouseClick(form.findChild<QPushButton*>(u"Button_Search1"_s), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return rows->rowCount() >= items; }, 120'000))
        std::fprintf(stderr, "%s: not every row within 120 s\n", qPrintable(engineText));
    QTest::qWait(300); // the page's judgement after its walk
    measured.whole = clock.elapsed();
    measured.rows = rows->rowCount();
    return measured;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    const int items = argc > 1 ? std::atoi(argv[1]) : 50'000;

    test::LocalEngine engine;
    if (!engine.listen(true))
        return 1;
    const struct
    {
        const char* name;
        QByteArray path;
        QString text;
    } engines[] = {{"bing", "/search", u"Bing"_s}, {"so", "/s", u"360搜索"_s}, {"sogou", "/web", u"搜狗"_s}};
    for (const auto& each : engines)
        engine.server.route(each.path, test::HttpResponse::html(bench::makeEnginePage(each.name, items)));
    for (const auto& each : engines) {
        const Measured measured = measure(engine, each.text, items);
        std::printf("%-6s %d items: %d rows, longest gap %lld ms, %lld ms in all\n", each.name, items, measured.rows,
                    static_cast<long long>(measured.longestGap), static_cast<long long>(measured.whole));
    }
    return 0;
}
