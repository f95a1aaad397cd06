/*
 * Builds a synthetic search-result page in memory, from a fixed head through generated result
 * blocks to a fixed tail. One generator, created afresh for each page, is passed down by
 * reference, and its draws pick the words, hosts, ids and dates. Blocks are added whole until
 * head, blocks and tail together reach the requested size, so the markup is never cut short. Since
 * the draws come from one running state, adding, removing or moving one changes the random content
 * after it.
 */
#include "ResultPage.h"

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

// The Chinese words take three bytes a character in UTF-8, so 软件 adds six bytes to the page size,
// not two.
const char* const words[] = {"软件",   "下载",     "免费",   "官方",   "绿色版",  "安装包", "最新版", "中文",
                             "破解",   "工具",     "播放器", "浏览器", "输入法",  "压缩",   "杀毒",   "驱动",
                             "setup",  "download", "free",   "portable", "release", "x64",   "win10",  "v2.3.1"};
const char* const hosts[] = {"www.onlinedown.net", "www.pc6.com", "soft.example.cn", "www.xiazaiba.com",
                             "dl.pconline.com.cn", "www.crsky.com", "github.com",    "www.runoob.com"};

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
    // Held as a QByteArray because a string literal and a plain char pointer cannot be joined with
    // +.
    const QByteArray host = hosts[random.below(int(std::size(hosts)))];
    // 10000 to 99999, so the id has five digits in each block.
    const QByteArray id = QByteArray::number(10000 + random.below(90000));
    const QByteArray url = "https://" + host + "/soft/" + id + ".htm";
    // Block 0 gets ID=SERP,5100; its site link adds .1, its title .2 and the six deep links .3 to
    // .8.
    const QByteArray h = "ID=SERP," + QByteArray::number(5100 + index);
    QByteArray b;
    b += "<li class=\"b_algo\" data-id=\"" + id + "\"><div class=\"b_tpcn\"><a class=\"tilk\" aria-label=\"" + host +
         "\" href=\"" + url + "\" h=\"" + h + ".1\" target=\"_blank\"><div class=\"tpic\"><img class=\"rms_img\" "
         "height=\"16\" width=\"16\" src=\"data:image/png;base64,iVBORw0KGgo=\"/></div><div class=\"tptxt\">"
         "<div class=\"tptt\">" + host + "</div><div class=\"tpmeta\"><cite>" + url + "</cite></div></div></a></div>\n";
    b += "<h2><a target=\"_blank\" href=\"" + url + "\" h=\"" + h + ".2\">" + phrase(random, 2) + " <strong>" +
         phrase(random, 1) + "</strong> " + phrase(random, 3) + " &amp; " + phrase(random, 1) + "</a></h2>\n";
    // The fixed digits around the draws keep the date valid: 2024-01-10 at the earliest,
    // 2024-09-19 at the latest.
    b += "<div class=\"b_caption\" role=\"contentinfo\"><p class=\"b_lineclamp2\"><span class=\"news_dt\">2024-0" +
         QByteArray::number(1 + random.below(9)) + "-1" + QByteArray::number(random.below(10)) +
         "</span>&nbsp;&#0183; " + phrase(random, 12) + " &hellip;</p></div>\n";
    // Deep links and the attribution row make up most links of a real result page.
    b += "<ul class=\"b_vlist2col b_deep\">";
    for (int d = 0; d < 6; ++d) {
        b += "<li><a href=\"/search?q=" + id + "&amp;sub=" + QByteArray::number(d) + "&amp;FORM=DEEPSH\" h=\"" + h +
             "." + QByteArray::number(3 + d) + "\">" + phrase(random, 2) + "</a></li>";
    }
    // These three links bring the block to eleven, and mix a scheme-relative address, a
    // javascript: one and an absolute one.
    b += "</ul><div class=\"b_attribution\"><a href=\"//" + host + "/\">" + host +
         "</a> <a href=\"javascript:void(0)\" aria-label=\"更多\">&#8942;</a>"
         "<a href=\"https://cc.bingj.com/cache.aspx?d=" + id + "&amp;w=" + id + "\">网页快照</a></div></li>\n";
    return b;
}

} // namespace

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
