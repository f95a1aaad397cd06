/*
 * Converts whole texts between a named legacy encoding and UTF-16 through one ICU converter. The
 * constructor opens it, and a failed open leaves it null, so decode and encode then return empty
 * results. Both calls work on that same converter, so a codec must not be used from two threads at
 * once.
 */
#include "LegacyCodec.h"

#include <unicode/ucnv.h>

#include <limits>

namespace kestrova {

void LegacyCodec::Close::operator()(UConverter* converter) const
{
    ucnv_close(converter);
}

LegacyCodec::LegacyCodec(const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    m_converter.reset(ucnv_open(name, &status));
    if (U_FAILURE(status))
        m_converter.reset();
}

QString LegacyCodec::decode(QByteArrayView bytes) const
{
    // Half the int32_t range, so that the doubled length below still fits ICU's 32-bit counts.
    if (!m_converter || bytes.isEmpty() || bytes.size() > std::numeric_limits<int32_t>::max() / 2)
        return {};
    // A byte gives at most two UTF-16 units (a supplementary character from a four-byte sequence gives
    // two for four bytes); the second attempt has the length ICU asked for.
    QString out(bytes.size() * 2, Qt::Uninitialized);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Fresh for each attempt: ICU functions return at once when handed a failed status.
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = ucnv_toUChars(m_converter.get(), reinterpret_cast<UChar*>(out.data()),
                                             int32_t(out.size()), bytes.data(), int32_t(bytes.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(length);
            continue;
        }
        if (U_FAILURE(status))
            return {};
        // Two GBK bytes making one character get room for four units and are cut to one.
        out.truncate(length);
        return out;
    }
    return {};
}

QByteArray LegacyCodec::encode(QStringView text) const
{
    if (!m_converter || text.isEmpty() || text.size() > std::numeric_limits<int32_t>::max() / 8)
        return {};
    // Sized for the worst case, so encoding needs no second attempt.
    QByteArray out(UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(m_converter.get())),
                   Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(m_converter.get(), out.data(), int32_t(out.size()),
                                           reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()), &status);
    // A result that exactly fills the buffer gives only a missing-terminator warning, which passes
    // here.
    if (U_FAILURE(status))
        return {};
    out.truncate(length);
    return out;
}

} // namespace kestrova
