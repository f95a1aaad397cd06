/*
 * Maps a failed page load to a short Chinese reason by its kind; FailureDetail builds on that
 * text, adding the address and any further detail.
 */
#include "search/FailureText.h"

using namespace Qt::StringLiterals;

namespace kestrova {

QString FailureReason(const NavigateFailure& failure)
{
    using Kind = NavigateFailure::Kind;
    switch (failure.kind) {
    case Kind::HttpStatus:
        return u"服务器错误 "_s + QString::number(failure.httpStatus);
    case Kind::Refused:
        return u"无法连接到搜索引擎"_s;
    case Kind::HostNotFound:
        return u"找不到服务器"_s;
    case Kind::Certificate:
        return u"证书无效"_s;
    case Kind::Timeout:
        return u"连接超时"_s;
    case Kind::TooLarge:
        return u"页面过大"_s;
    case Kind::NotWebPage:
        return u"返回的不是网页"_s;
    case Kind::TooManyRedirects:
        return u"重定向过多"_s;
    case Kind::Unparsable:
        return u"页面无法解析"_s;
    case Kind::Other:
        break;
    }
    // Reached for Kind::Other and for any value the switch does not list.
    return u"网络错误"_s;
}

QString FailureDetail(const QString& address, const NavigateFailure& failure)
{
    QString detail = address + u"\n"_s + FailureReason(failure);
    // Without this test an empty detail would leave a colon dangling at the end.
    if (!failure.detail.isEmpty())
        detail += u"："_s + failure.detail;
    return detail;
}

} // namespace kestrova
