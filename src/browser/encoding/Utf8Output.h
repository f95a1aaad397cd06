#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <cstring>

namespace kestrova::encoding {

// What a decoder writes: code points as UTF-8, into room reserved up front. No decoder of the standard
// writes more than three bytes of UTF-8 for each byte it reads (U+FFFD for a byte in error is the most),
// plus one U+FFFD at the end of the input.
class Utf8Output
{
public:
    explicit Utf8Output(qsizetype inputBytes)
    {
        m_bytes.resize(3 * inputBytes + 3);
        m_at = m_bytes.data();
    }

    void ascii(char byte) { *m_at++ = byte; }
    void ascii(QByteArrayView run)
    {
        std::memcpy(m_at, run.data(), size_t(run.size()));
        m_at += run.size();
    }
    void codePoint(char32_t c)
    {
        if (c < 0x80) {
            *m_at++ = char(c);
        } else if (c < 0x800) {
            *m_at++ = char(0xC0 | (c >> 6));
            *m_at++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *m_at++ = char(0xE0 | (c >> 12));
            *m_at++ = char(0x80 | ((c >> 6) & 0x3F));
            *m_at++ = char(0x80 | (c & 0x3F));
        } else {
            *m_at++ = char(0xF0 | (c >> 18));
            *m_at++ = char(0x80 | ((c >> 12) & 0x3F));
            *m_at++ = char(0x80 | ((c >> 6) & 0x3F));
            *m_at++ = char(0x80 | (c & 0x3F));
        }
    }
    // Copies the run of ASCII bytes that starts at `from` (most of a page's markup is ASCII) and returns
    // where it ends.
    qsizetype asciiRun(QByteArrayView bytes, qsizetype from);
    // A decoder's error, in the replacement mode every page is decoded in.
    void error() { codePoint(0xFFFD); }

    QByteArray finish() &&
    {
        m_bytes.truncate(m_at - m_bytes.data());
        return std::move(m_bytes);
    }

private:
    QByteArray m_bytes;
    char* m_at = nullptr;
};

// How many bytes from `from` on are ASCII.
inline qsizetype asciiRunLength(QByteArrayView bytes, qsizetype from)
{
    qsizetype i = from;
    const qsizetype size = bytes.size();
    for (; i + 8 <= size; i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, bytes.data() + i, 8);
        if (eight & 0x8080808080808080ULL)
            break;
    }
    while (i < size && uchar(bytes[i]) < 0x80)
        ++i;
    return i - from;
}

inline qsizetype Utf8Output::asciiRun(QByteArrayView bytes, qsizetype from)
{
    const qsizetype run = asciiRunLength(bytes, from);
    ascii(bytes.sliced(from, run));
    return from + run;
}

} // namespace kestrova::encoding
