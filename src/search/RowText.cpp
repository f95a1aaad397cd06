#include "search/RowText.h"

#include "search/ResultDisplay.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace kestrova {

namespace {

// A tab-separated field: every tab and line break becomes one blank, so the row stays one line of two fields.
QString tsvField(QString text)
{
    for (QChar& c : text) {
        switch (c.unicode()) {
        case u'\t':
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\r':
        case 0x85:   // next line
        case 0x2028: // line separator
        case 0x2029: // paragraph separator
            c = u' ';
            break;
        default:
            break;
        }
    }
    return text;
}

} // namespace

QByteArray RowLine(RowLayout layout, const ResultRow& row)
{
    QByteArray line;
    switch (layout) {
    case RowLayout::Shown:
        line = DisplayLine(ResultLine(row.text, row.address)).toUtf8();
        break;
    case RowLayout::Tsv:
        line = (tsvField(row.text) + u'\t' + tsvField(row.address)).toUtf8();
        break;
    case RowLayout::Json: {
        // "engine" is the first to list it; "engines" each that did, as an "all" run met them.
        const QStringList engines =
            row.engines.isEmpty() && !row.engine.isEmpty() ? QStringList{row.engine} : row.engines;
        const QJsonObject object{{u"text"_s, row.text},
                                 {u"address"_s, row.address},
                                 {u"page"_s, row.page},
                                 {u"engine"_s, row.engine},
                                 {u"engines"_s, QJsonArray::fromStringList(engines)}};
        line = QJsonDocument(object).toJson(QJsonDocument::Compact);
        break;
    }
    case RowLayout::Address:
        line = tsvField(row.address).toUtf8();
        break;
    }
    line += '\n';
    return line;
}

} // namespace kestrova
