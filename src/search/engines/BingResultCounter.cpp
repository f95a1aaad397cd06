#include "search/engines/BingResultCounter.h"

#include "browser/WebBrowser.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace kestrova {

std::optional<int> counterRangeStart(const WebBrowser& browser, const QString& selector)
{
    // "212,000 条结果" or "About 212,000 results" on the first page, "11-20 of 212,000 results" or
    // "第 11-20 条，共 212,000 条" on later ones.
    if (browser.elementCount(selector) == 0)
        return std::nullopt;
    // A number, with or without thousands separators, then a dash of any kind and the range's end.
    static const QRegularExpression range(u"(\\d{1,3}(?:[,.'\u00A0\u2009\u202F]\\d{3})+|\\d+)[\\s\u00A0\u2009\u202F]*"
                                          u"[-\u2010-\u2015\u2212\uFF0D~][\\s\u00A0\u2009\u202F]*\\d"_s);
    const QRegularExpressionMatch found = range.match(browser.elementText(selector, 0));
    if (!found.hasMatch())
        return std::nullopt;
    QString digits = found.captured(1);
    digits.removeIf([](QChar c) { return !c.isDigit(); });
    bool ok = false;
    const int start = digits.toInt(&ok);
    return ok ? std::optional<int>(start) : std::nullopt;
}

} // namespace kestrova
