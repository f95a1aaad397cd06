// The real window, with the real network browser, searching an engine on this machine instead of the
// internet: for trying the program by hand (and taking screenshots) where the engine cannot be reached.
// The engine serves three result pages shaped as the engine's own, with made-up download sites.
#include "LocalEngine.h"
#include "browser/NetworkBrowser.h"
#include "window/QtTranslations.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QUrlQuery>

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
        const QUrlQuery query(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)));
        return kestrova::test::HttpResponse::html(resultPage(query.queryItemValue(u"first"_s).toInt() / 10));
    });
    kestrova::TForm1 form(std::make_unique<kestrova::NetworkBrowser>());
    form.setSearchHost(engine.host());
    form.show();
    return QApplication::exec();
}
