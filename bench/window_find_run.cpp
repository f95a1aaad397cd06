// The window's side of bench/measure-find.py: the main window, offscreen, runs one search against a given
// host and prints each row as the list receives it, then quits when the search button is enabled again.
// Usage: window_find_run <host> <speed text> <query>   (SSL_CERT_FILE names the certificates to trust)
#include "browser/NetworkBrowser.h"
#include "cli/TrustedCertificates.h"
#include "search/ResultDisplay.h"
#include "window/Unit1.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 4 || !kestrova::cli::TrustCertificatesFromEnvironment()) {
        std::fprintf(stderr, "usage: window_find_run <host> <speed text> <query>\n");
        return 2;
    }
    kestrova::TForm1 form(std::make_unique<kestrova::NetworkBrowser>());
    form.setSearchHost(arguments[1]);
    form.show();
    auto* speed = form.findChild<QComboBox*>(QStringLiteral("ComboBox_WangSu"));
    auto* query = form.findChild<QComboBox*>(QStringLiteral("ComboBox_Search"));
    auto* search = form.findChild<QPushButton*>(QStringLiteral("Button_Search1"));
    auto* list = form.findChild<QListView*>(QStringLiteral("ListBox_Title"));
    if (!speed || !query || !search || !list)
        return 1;
    speed->setCurrentText(arguments[2]);
    query->setCurrentText(arguments[3]);

    QAbstractItemModel* rows = list->model();
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, &form, [rows](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row) {
            const QString line = kestrova::DisplayLine(rows->index(row, 0).data().toString()) + u'\n';
            std::fputs(line.toUtf8().constData(), stdout);
        }
        std::fflush(stdout);
    });
    QTimer ended;
    QObject::connect(&ended, &QTimer::timeout, &application, [search] {
        if (search->isEnabled())
            QApplication::quit();
    });
    QTimer::singleShot(0, &form, [search, &ended] {
        search->click();
        ended.start(50);
    });
    return QApplication::exec();
}
