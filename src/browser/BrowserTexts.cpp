/*
 * Supplies the fixed Chinese wording about the browsers, where a reason text becomes the opening
 * clause of the fallback sentence.
 */
#include "browser/BrowserTexts.h"

using namespace Qt::StringLiterals;

namespace kestrova::BrowserTexts {

QString chromiumName()
{
    return u"Chromium"_s;
}

QString lightName()
{
    return u"轻量（不运行脚本）"_s;
}

QString chromiumNotFound()
{
    return u"未找到 Chromium、Chrome 或 Edge"_s;
}

QString chromiumAsRoot()
{
    return u"以 root 身份运行时 Chromium 无法启用沙箱"_s;
}

QString chromiumFailedToStart(const QString& detail)
{
    return u"Chromium 无法启动（%1）"_s.arg(detail);
}

QString fallback(const QString& reason)
{
    // The comma follows %1 directly, so a reason ends without punctuation.
    return u"%1，改用轻量浏览器（不运行脚本）"_s.arg(reason);
}

} // namespace kestrova::BrowserTexts
