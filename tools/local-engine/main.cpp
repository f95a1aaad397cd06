// The real window, with the real network browser, searching an engine on this machine instead of the
// internet: for trying the program by hand (and taking screenshots) where the engine cannot be reached.
// The engine serves result pages shaped as each engine's own (Bing three, 360 Search four, Sogou two and then
// none), with made-up download sites.
#include "LocalEngine.h"
#include "browser/NetworkBrowser.h"
#include "window/QtTranslations.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QSettings>
#include <QUrlQuery>

#include <algorithm>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const char* const titles[] = {
    "7-Zip 压缩软件 下载",   "WinRAR 中文版 下载",      "Bandizip 解压缩 官方下载", "PeaZip 开源压缩 绿色版",
    "7-Zip 24.08 64位 下载", "好压 HaoZip 下载",        "WinZip 试用版 下载",       "NanaZip 压缩 下载",
    "2345好压 旧版下载",     "7-Zip 便携版 绿色免安装", "快压 KuaiZip 下载",        "360压缩 官方版",
};

QByteArray resultPage(int page)
{
    QByteArray html = "<!doctype html><html><head><meta charset=\"utf-8\"><title>zip</title></head><body>"
                      "<ol id=\"b_results\">";
    for (int n = 0; n < 4; ++n) {
        const int number = page * 4 + n;
        html += "<li class=\"b_algo\"><h2><a href=\"https://soft" + QByteArray::number(number % 3 + 1) +
                ".example.cn/soft/" + QByteArray::number(1200 + number) + ".htm\">" + titles[number % 12] +
                "</a></h2></li>";
    }
    html += "</ol>";
    if (page == 0)
        html += "<ul><li class=\"b_pag\"><a href=\"/search?q=zip&amp;first=11\">2</a></li>"
                "<li class=\"b_pag\"><a href=\"/search?q=zip&amp;first=21\">3</a></li></ul>";
    return html + "</body></html>";
}

// 360 Search's shape: results link through the engine's redirect, the true address in data-mdurl; page 1
// carries a pager to pages 2 to 4.
QByteArray soPage(int page)
{
    QByteArray html = "<!doctype html><html><head><meta charset=\"utf-8\"><title>zip_360搜索</title></head><body>"
                      "<ul class=\"result\">";
    for (int n = 0; n < 3; ++n) {
        const int number = 40 + page * 3 + n;
        html += "<li class=\"res-list\"><h3 class=\"res-title\"><a href=\"https://www.so.com/link?m=e" +
                QByteArray::number(number) + "\" data-mdurl=\"https://dl" + QByteArray::number(number % 2 + 1) +
                ".example.com/soft/" + QByteArray::number(3300 + number) + ".htm\">" + titles[(number + 5) % 12] +
                "</a></h3></li>";
    }
    html += "</ul>";
    if (page == 1) {
        html += "<div id=\"page\"><strong>1</strong>";
        for (int next = 2; next <= 4; ++next)
            html += "<a href=\"/s?q=zip&amp;pn=" + QByteArray::number(next) + "\">" + QByteArray::number(next) + "</a>";
        html += "</div>";
    }
    return html + "</body></html>";
}

// Sogou's shape: opaque /link?url= redirects, the true address in a hidden element of the same result; its
// pages carry no pager, and page 3 finds nothing.
QByteArray sogouPage(int page)
{
    if (page >= 3)
        return "<!doctype html><html><head><meta charset=\"utf-8\"><title>zip - 搜狗搜索</title></head><body>"
               "<div id=\"noresult_part1_container\"><p>抱歉，没有找到与“zip”相关的网页。</p></div></body></html>";
    QByteArray html = "<!doctype html><html><head><meta charset=\"utf-8\"><title>zip - 搜狗搜索</title></head><body>"
                      "<div class=\"results\">";
    for (int n = 0; n < 3; ++n) {
        const int number = 70 + page * 3 + n;
        html += "<div class=\"vrwrap\"><h3 class=\"vr-title\"><a href=\"/link?url=x" + QByteArray::number(number) +
                "\">" + titles[(number + 2) % 12] + "</a></h3><div class=\"r-sech\" data-url=\"https://soft" +
                QByteArray::number(number % 3 + 1) + ".example.net/soft/" + QByteArray::number(5100 + number) +
                ".htm\" style=\"display:none\"></div></div>";
    }
    return html + "</div></body></html>";
}

int queryNumber(const kestrova::test::HttpRequest& request, const QString& key)
{
    const QUrlQuery query(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)));
    return query.queryItemValue(key).toInt();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(u"Kestrova"_s);
    kestrova::LoadQtTranslations(application);
    kestrova::test::LocalEngine engine;
    if (!engine.listen(true)) {
        std::fprintf(stderr, "kestrova_local_engine: could not listen on 127.0.0.1\n");
        return 1;
    }
    engine.server.route("/search", [](const kestrova::test::HttpRequest& request) {
        return kestrova::test::HttpResponse::html(resultPage(queryNumber(request, u"first"_s) / 10));
    });
    engine.server.route("/s", [](const kestrova::test::HttpRequest& request) {
        return kestrova::test::HttpResponse::html(soPage(std::max(1, queryNumber(request, u"pn"_s))));
    });
    engine.server.route("/web", [](const kestrova::test::HttpRequest& request) {
        return kestrova::test::HttpResponse::html(sogouPage(std::max(1, queryNumber(request, u"page"_s))));
    });
    kestrova::TForm1 form(std::make_unique<kestrova::NetworkBrowser>());
    // The engine and the speed chosen last time, as the program keeps them (XDG_CONFIG_HOME moves them).
    form.rememberChoicesIn(
        std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, u"Kestrova"_s, u"Kestrova"_s));
    form.setSearchHost(engine.host());
    form.show();
    return QApplication::exec();
}
