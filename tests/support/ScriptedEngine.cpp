/*
 * Builds the result pages of a small search engine and the handler that picks one for each request
 * to /search. The served HTML and the rows a test expects come from the same address and title
 * functions, so the two stay in step. Page 1 hands out the cookie through its script, and the
 * handler looks for it before it serves a later page.
 */
#include "ScriptedEngine.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace kestrova::test {

namespace {

const char* const titles[] = {
    "7-Zip 压缩软件 下载",   "WinRAR 中文版 下载",      "Bandizip 解压缩 官方下载", "PeaZip 开源压缩 绿色版",
    "7-Zip 24.08 64位 下载", "好压 HaoZip 下载",        "WinZip 试用版 下载",       "NanaZip 压缩 下载",
    "2345好压 旧版下载",     "7-Zip 便携版 绿色免安装", "快压 KuaiZip 下载",        "360压缩 官方版",
};

// Numbers run on across pages, so no two results share an address: page 2 with n = 1 gives 5,
// hence soft3 and 1205.htm.
QByteArray address(int page, int n)
{
    const int number = (page - 1) * ScriptedEngine::resultsPerPage + n;
    return "https://soft" + QByteArray::number(number % 3 + 1) + ".example.cn/soft/" +
           QByteArray::number(1200 + number) + ".htm";
}

QByteArray title(int page, int n)
{
    // The twelve names run out after page 3 and page 4 starts again with the first; the page
    // number at the end keeps the titles distinct.
    return titles[((page - 1) * ScriptedEngine::resultsPerPage + n) % 12] + QByteArray(" 第") +
           QByteArray::number(page) + "页";
}

// The cookie page 1's script sets, which later pages ask for.
constexpr char cookie[] = "kestrova_ran_script=1";

} // namespace

QByteArray ScriptedEngine::resultPage(int page)
{
    // The counter goes in tens although a page lists only four results: page 2 reads 11-20.
    QByteArray html = "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>zip - 搜索</title>"
                      "</head><body><div id=\"b_content\"><span class=\"sb_count\">第 " +
                      QByteArray::number((page - 1) * 10 + 1) + "-" + QByteArray::number(page * 10) +
                      " 条，共 212,000 条</span><ol id=\"b_results\">";
    for (int n = 0; n < resultsPerPage; ++n)
        html += "<li class=\"b_algo\"><h2><a target=\"_blank\" href=\"" + address(page, n) + "\">" + title(page, n) +
                "</a></h2><div class=\"b_caption\"><p>压缩软件</p></div></li>";
    if (page == 1) {
        html += "<li class=\"b_pag\"><nav><ul>";
        for (int next = 2; next <= pages; ++next)
            html += "<li><a class=\"b_widePag sb_bp\" href=\"/search?q=zip&amp;first=" +
                    QByteArray::number((next - 1) * 10 + 1) + "&amp;FORM=PERE\">" + QByteArray::number(next) +
                    "</a></li>";
        html += "</ul></nav></li>";
    }
    html += "</ol></div>";
    if (page == 1)
        html += "<script>document.cookie = \"" + QByteArray(cookie) + "; path=/\";</script>";
    return html + "</body></html>";
}

QStringList ScriptedEngine::rowsOf(int page)
{
    QStringList rows;
    for (int n = 0; n < resultsPerPage; ++n)
        rows << QString::fromUtf8(title(page, n) + "<|>" + address(page, n));
    return rows;
}

void ScriptedEngine::routes()
{
    server.route("/search", [](const HttpRequest& request) {
        const QUrlQuery query(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)));
        const int first = query.queryItemValue(u"first"_s).toInt();
        // Undoes the pager's numbering: 11 gives (11 - 1) / 10 + 1 = 2. A missing or unreadable
        // value converts to 0 and means page 1.
        const int page = first > 1 ? (first - 1) / 10 + 1 : 1;
        const bool ranScript = request.header("Cookie").contains(cookie);
        return HttpResponse::html(resultPage(ranScript ? page : 1));
    });
    server.route("/", HttpResponse::html("<!DOCTYPE html><title>搜索</title><form action=\"/search\">"
                                         "<input name=\"q\"></form>"));
}

} // namespace kestrova::test
