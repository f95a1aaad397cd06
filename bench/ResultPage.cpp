#include "ResultPage.h"

#include <QString>

#include <cstdint>

namespace kestrova::bench {

namespace {

// A fixed-seed generator, so that every run parses the same page.
class Random
{
public:
    std::uint32_t next()
    {
        // The 64-bit state wraps modulo 2^64 by unsigned arithmetic. The low bits of such a
        // generator repeat after short periods, so the result takes the top 31.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return std::uint32_t(m_state >> 33);
    }
    // Gives 0 to n - 1; n must be positive, as zero would divide by zero.
    int below(int n) { return int(next() % std::uint32_t(n)); }

private:
    std::uint64_t m_state = 20130324;
};

const char* const words[] = {"软件",  "下载",     "免费",   "官方",     "绿色版",  "安装包", "最新版", "中文",
                             "破解",  "工具",     "播放器", "浏览器",   "输入法",  "压缩",   "杀毒",   "驱动",
                             "setup", "download", "free",   "portable", "release", "x64",    "win10",  "v2.3.1"};
const char* const hosts[] = {"www.onlinedown.net", "www.pc6.com",   "soft.example.cn", "www.xiazaiba.com",
                             "dl.pconline.com.cn", "www.crsky.com", "github.com",      "www.runoob.com"};

QByteArray phrase(Random& random, int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        // The space goes before each word but the first, so a count of 3 gives two spaces and a
        // count of 0 an empty text.
        if (i)
            text += ' ';
        text += words[random.below(int(std::size(words)))];
    }
    return text;
}

QByteArray resultBlock(Random& random, int index)
{
    const QByteArray host = hosts[random.below(int(std::size(hosts)))];
    const QByteArray id = QByteArray::number(10000 + random.below(90000));
    const QByteArray url = "https://" + host + "/soft/" + id + ".htm";
    const QByteArray h = "ID=SERP," + QByteArray::number(5100 + index);
    QByteArray b;
    b += "<li class=\"b_algo\" data-id=\"" + id + "\"><div class=\"b_tpcn\"><a class=\"tilk\" aria-label=\"" + host +
         "\" href=\"" + url + "\" h=\"" + h +
         ".1\" target=\"_blank\"><div class=\"tpic\"><img class=\"rms_img\" "
         "height=\"16\" width=\"16\" src=\"data:image/png;base64,iVBORw0KGgo=\"/></div><div class=\"tptxt\">"
         "<div class=\"tptt\">" +
         host + "</div><div class=\"tpmeta\"><cite>" + url + "</cite></div></div></a></div>\n";
    b += "<h2><a target=\"_blank\" href=\"" + url + "\" h=\"" + h + ".2\">" + phrase(random, 2) + " <strong>" +
         phrase(random, 1) + "</strong> " + phrase(random, 3) + " &amp; " + phrase(random, 1) + "</a></h2>\n";
    b += "<div class=\"b_caption\" role=\"contentinfo\"><p class=\"b_lineclamp2\"><span class=\"news_dt\">2024-0" +
         QByteArray::number(1 + random.below(9)) + "-1" + QByteArray::number(random.below(10)) +
         "</span>&nbsp;&#0183; " + phrase(random, 55) + " &hellip;</p><p class=\"b_algoSlug\">" + phrase(random, 30) +
         "</p></div>\n";
    // Deep links and the attribution row make up most links of a real result page.
    b += "<ul class=\"b_vlist2col b_deep\">";
    for (int d = 0; d < 2; ++d) {
        b += "<li><a href=\"/search?q=" + id + "&amp;sub=" + QByteArray::number(d) + "&amp;FORM=DEEPSH\" h=\"" + h +
             "." + QByteArray::number(3 + d) + "\">" + phrase(random, 2) + "</a></li>";
    }
    b += "</ul><div class=\"b_attribution\"><a href=\"//" + host + "/\">" + host +
         "</a> <span aria-label=\"更多\">&#8942;</span>"
         "<a href=\"https://cc.bingj.com/cache.aspx?d=" +
         id + "&amp;w=" + id + "\">网页快照</a></div></li>\n";
    return b;
}

// The items of an engine page are as lean as the engine's markup allows (a title and where it leads, no
// snippet), so that 50,000 of them stay under the
// browser's page size cap (8 MiB), as the page of a real engine must to be read at all.
const char* const shortHosts[] = {"pc6.com", "xz7.cn", "dl.cn", "a.cn"};

QByteArray itemAddress(Random& random, int index)
{
    return QByteArray("https://") + shortHosts[random.below(int(std::size(shortHosts)))] + "/soft/" +
           QByteArray::number(index) + ".htm";
}

QByteArray bingItem(Random& random, int index)
{
    const QByteArray url = itemAddress(random, index);
    return "<li class=\"b_algo\"><div class=\"b_tpcn\"><a href=\"" + url + "\">site</a></div><h2><a href=\"" + url +
           "\">" + phrase(random, 1) + "</a></h2></li>\n";
}

QByteArray soItem(Random& random, int index)
{
    const QByteArray url = itemAddress(random, index);
    return "<li class=\"res-list\"><h3 class=\"res-title\"><a href=\"https://www.so.com/link?m=" +
           QByteArray::number(index) + "\" data-mdurl=\"" + url + "\">" + phrase(random, 1) + "</a></h3></li>\n";
}

QByteArray sogouItem(Random& random, int index)
{
    const QByteArray url = itemAddress(random, index);
    const QByteArray redirect = "/link?url=" + QByteArray::number(index);
    if (index % 2 == 1)
        return "<div class=\"rb\"><h3 class=\"pt\"><a href=\"" + redirect + "\">" + phrase(random, 1) +
               "</a></h3><div class=\"r-sech\" data-url=\"" + url + "\"></div></div>\n";
    return "<div class=\"vrwrap\"><div class=\"vr-title-wrap\"><h3 class=\"vr-title\"><a href=\"" + redirect + "\">" +
           phrase(random, 1) + "</a></h3></div><div class=\"r-sech\" data-url=\"" + url + "\"></div></div>\n";
}

} // namespace

QString enginePageAddress(const QByteArray& engine)
{
    if (engine == "so")
        return QStringLiteral("https://www.so.com/s?q=%E4%B8%8B%E8%BD%BD");
    if (engine == "sogou")
        return QStringLiteral("https://www.sogou.com/web?query=%E4%B8%8B%E8%BD%BD");
    return QString::fromLatin1(resultPageAddress);
}

QByteArray makeEnginePage(const QByteArray& engine, int items)
{
    Random random;
    QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>下载 - 搜索</title></head><body>"
                      "<div id=\"header\"><form action=\"/s\"><input name=\"q\" value=\"下载\"></form></div>";
    const auto item = engine == "so" ? soItem : engine == "sogou" ? sogouItem : bingItem;
    page += engine == "so"      ? "<div id=\"main\"><ul class=\"result\">\n"
            : engine == "sogou" ? "<div id=\"main\"><div class=\"results\">\n"
                                : "<main><ol id=\"b_results\">\n";
    for (int index = 0; index < items; ++index)
        page += item(random, index);
    page += engine == "so" ? "</ul></div>" : engine == "sogou" ? "</div></div>" : "</ol></main>";
    page += "<div id=\"footer\"><a href=\"https://www.example.cn/help\">帮助</a></div></body></html>\n";
    return page;
}

QByteArray makePlainLinksPage(int count)
{
    Random random;
    QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>下载 - 搜索</title></head><body>\n";
    for (int index = 0; index < count; ++index) {
        const QByteArray host = hosts[random.below(int(std::size(hosts)))];
        page += "<a href=\"https://" + host + "/soft/" + QByteArray::number(10000 + index) + ".htm\">" +
                phrase(random, 3) + "</a>\n";
    }
    page += "</body></html>\n";
    return page;
}

QByteArray makeResultPage(qsizetype targetBytes)
{
    Random random;
    QByteArray page;
    // The extra room is for the last block, which may carry the page past the target.
    page.reserve(targetBytes + 4096);
    page += "<!DOCTYPE html><html dir=\"ltr\" lang=\"zh\"><head><meta content=\"text/html; charset=utf-8\" "
            "http-equiv=\"content-type\"/><title>下载 - 搜索</title>\n<style>";
    for (int i = 0; i < 400; ++i)
        page += ".b_algo" + QByteArray::number(i) + " h2{font-size:20px;line-height:24px;margin:0 0 4px}";
    page += "</style>\n<script type=\"text/javascript\">//<![CDATA[\nvar _G={Region:\"CN\",Lang:\"zh-CN\"};";
    // The script bodies hold < and a split closing div, which a parser must take as script text,
    // not as tags.
    for (int i = 0; i < 300; ++i)
        page += "function f" + QByteArray::number(i) + "(a,b){return a<b&&b>0?a:\"</\"+\"div>\";}";
    page += "//]]></script></head><body><header id=\"b_header\"><form action=\"/search\" id=\"sb_form\">"
            "<input id=\"sb_form_q\" name=\"q\" value=\"下载\"/></form><nav><ul>";
    const char* const tabs[] = {"网页", "图片", "视频", "学术", "词典", "地图"};
    for (int i = 0; i < 6; ++i)
        page += QByteArray("<li><a href=\"/search?q=%E4%B8%8B%E8%BD%BD&amp;FORM=HDRSC") + QByteArray::number(i) +
                "\">" + tabs[i] + "</a></li>";
    page += "</ul></nav></header><main><ol id=\"b_results\">\n";
    // Built before the blocks because its size counts towards the target.
    const QByteArray tail = "</ol><nav role=\"navigation\"><ul class=\"sb_pagF\">"
                            "<li><a class=\"sb_pagP\" href=\"/search?q=%E4%B8%8B%E8%BD%BD&amp;first=11\">2</a></li>"
                            "<li><a class=\"sb_pagP\" href=\"/search?q=%E4%B8%8B%E8%BD%BD&amp;first=21\">3</a></li>"
                            "<li><a class=\"sb_pagN\" title=\"下一页\" href=\"/search?q=%E4%B8%8B%E8%BD%BD&amp;"
                            "first=11\"><div class=\"sw_next\">下一页</div></a></li></ul></nav></main>"
                            "<footer><a href=\"https://beian.miit.gov.cn\">京ICP备10036305号</a></footer>"
                            "<script>document.getElementById('b_results').className+=' loaded';</script>"
                            "</body></html>\n";
    // The page ends up at least targetBytes long. A target smaller than the head and tail gives no
    // blocks at all, and a page longer than asked.
    for (int index = 0; page.size() + tail.size() < targetBytes; ++index)
        page += resultBlock(random, index);
    page += tail;
    return page;
}

} // namespace kestrova::bench
