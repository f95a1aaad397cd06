// Prints the link list of an HTML file as JSON: [[href, innerText], ...].
// Usage: kestrova-links <file> <address> [content-type]
#include "browser/HtmlLinks.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include <cstdio>

// Runs one file through extractLinks without any network; exit status is 2 for missing arguments,
// 1 for an unopenable file, otherwise 0, even when no links are found.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <file> <address> [content-type]\n", argv[0]);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray page = file.readAll();
    const QUrl address(QString::fromLocal8Bit(argv[2]));
    // Left empty, the charset comes from the page's byte-order mark or <meta>, else UTF-8.
    const QByteArray contentType = argc > 3 ? QByteArray(argv[3]) : QByteArray();

    QJsonArray list;
    // inHeading is left out; a page that yields no document prints [].
    for (const kestrova::Link& link : kestrova::extractLinks(page, address, contentType))
        list.append(QJsonArray{link.href, link.innerText});
    const QByteArray json = QJsonDocument(list).toJson(QJsonDocument::Compact);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}
