/*
 * Converts between ISO-2022-JP bytes and code points, where escape sequences choose the character
 * set of the bytes after them. The decoder is a state machine that runs over the whole input in
 * one call. The encoder keeps its character set from one call to the next, so a text needs one
 * encoder for all its code points, in order, and then finish.
 */
#include "browser/encoding/Codecs.h"

#include "browser/encoding/IndexLookup.h"

namespace kestrova::encoding {

namespace {

// The first four states are character sets, waiting for a character or an escape. The other three
// are places inside a two-byte character or an escape, and outputState never holds them.
enum class DecoderState { Ascii, Roman, Katakana, LeadByte, TrailByte, EscapeStart, Escape };

} // namespace

// The standard's decoder, state for state; `i` stays where a byte is to be read again ("prepended").
void decodeIso2022Jp(QByteArrayView bytes, Utf8Output& out)
{
    DecoderState state = DecoderState::Ascii;
    // The character set of the last complete escape, to which a broken escape returns.
    DecoderState outputState = DecoderState::Ascii;
    // Holds the first byte of a two-byte character, or the byte after 0x1B while in an escape.
    uchar lead = 0;
    // Set by an escape, unset by a character: two escapes in a row are an error.
    bool output = false;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0;;) {
        // The end is handled as one more step instead of ending the loop, so that a character or
        // escape cut short still gives its U+FFFD. The state then goes back to a character set,
        // which returns.
        const bool end = i == size;
        const uchar byte = end ? 0 : uchar(bytes[i]);
        switch (state) {
        case DecoderState::Ascii:
        case DecoderState::Roman:
        case DecoderState::Katakana:
        case DecoderState::LeadByte:
            if (end)
                return;
            ++i;
            if (byte == 0x1B) {
                state = DecoderState::EscapeStart;
                continue;
            }
            // An escape has already left by the continue above, so the flag survives until that
            // escape is complete. A byte that decodes to an error clears it as well.
            output = false;
            if (state == DecoderState::Katakana) {
                // Byte 0x31 gives 0xFF61 + 0x10, which is U+FF71.
                if (byte >= 0x21 && byte <= 0x5F)
                    out.codePoint(0xFF61 - 0x21 + byte);
                else
                    out.error();
            } else if (state == DecoderState::LeadByte) {
                if (byte >= 0x21 && byte <= 0x7E) {
                    lead = byte;
                    state = DecoderState::TrailByte;
                } else {
                    out.error();
                }
            } else if (byte >= 0x80 || byte == 0x0E || byte == 0x0F) {
                out.error();
            } else if (state == DecoderState::Roman && byte == 0x5C) {
                out.codePoint(0x00A5);
            } else if (state == DecoderState::Roman && byte == 0x7E) {
                out.codePoint(0x203E);
            } else {
                out.ascii(char(byte));
            }
            continue;
        case DecoderState::TrailByte:
            // Whole or broken, the character is over and a new lead comes next; only an escape
            // below changes this.
            state = DecoderState::LeadByte;
            if (end) {
                out.error();
                continue;
            }
            ++i;
            if (byte == 0x1B) {
                state = DecoderState::EscapeStart;
                // The error is for the lead left without its second byte. The escape itself is
                // still followed.
                out.error();
            } else if (byte >= 0x21 && byte <= 0x7E) {
                // 30 21 is 15 * 94 + 0, pointer 1410.
                if (const char32_t c = index::jis0208CodePoint((lead - 0x21) * 94 + byte - 0x21))
                    out.codePoint(c);
                else
                    out.error();
            } else {
                out.error();
            }
            continue;
        case DecoderState::EscapeStart:
            if (!end && (byte == 0x24 || byte == 0x28)) {
                lead = byte;
                state = DecoderState::Escape;
                ++i;
                continue;
            }
            // Only the 0x1B is used up. i has not moved, so this byte is read again in the
            // restored character set.
            output = false;
            state = outputState;
            out.error();
            continue;
        case DecoderState::Escape: {
            const uchar escapeLead = lead;
            lead = 0;
            std::optional<DecoderState> next;
            if (!end && escapeLead == 0x28 && byte == 0x42)
                next = DecoderState::Ascii;
            else if (!end && escapeLead == 0x28 && byte == 0x4A)
                next = DecoderState::Roman;
            else if (!end && escapeLead == 0x28 && byte == 0x49)
                next = DecoderState::Katakana;
            else if (!end && escapeLead == 0x24 && (byte == 0x40 || byte == 0x42))
                next = DecoderState::LeadByte;
            if (next) {
                ++i;
                state = outputState = *next;
                // output is still set only if no character came since the last escape. The new
                // character set applies all the same.
                if (output)
                    out.error();
                output = true;
                continue;
            }
            // The escape's lead and this byte are read again.
            --i;
            // After the step back, i is at the byte that followed 0x1B: in ASCII, 1B 28 41 gives
            // U+FFFD and then "(A".
            output = false;
            state = outputState;
            out.error();
            continue;
        }
        }
    }
}

// The test for control characters is inside the loop because it does not apply in Jis0208: such a
// code point first causes the escape to ASCII and is refused on the next turn.
EncodeError Iso2022JpEncoder::encode(char32_t c, QByteArray& out)
{
    // Each escape below is followed by the same code point again, in the new state.
    for (;;) {
        // An escape of the text's own would switch what follows to another character set.
        if (m_state != State::Jis0208 && (c == 0x0E || c == 0x0F || c == 0x1B))
            return char32_t(0xFFFD);
        if (m_state == State::Ascii && c < 0x80) {
            out.append(char(c));
            return std::nullopt;
        }
        // Roman differs from ASCII only at 0x5C and 0x7E. Letters after a yen sign need no escape,
        // but a backslash has to go back to ASCII, as its byte would read as the yen sign.
        if (m_state == State::Roman && ((c < 0x80 && c != 0x5C && c != 0x7E) || c == 0x00A5 || c == 0x203E)) {
            out.append(c == 0x00A5 ? '\x5C' : c == 0x203E ? '\x7E' : char(c));
            return std::nullopt;
        }
        if (c < 0x80) {
            m_state = State::Ascii;
            out.append("\x1B\x28\x42");
            continue;
        }
        if (c == 0x00A5 || c == 0x203E) {
            m_state = State::Roman;
            out.append("\x1B\x28\x4A");
            continue;
        }
        char32_t character = c == 0x2212 ? 0xFF0D : c;
        // No escape to the katakana set is ever written. Half-width katakana are replaced through
        // the table first, so decoding the result does not give the same code points back.
        if (character >= 0xFF61 && character <= 0xFF9F)
            character = index::iso2022JpKatakanaCodePoint(int(character - 0xFF61));
        const int pointer = index::jis0208Pointer(character);
        if (pointer < 0) {
            // The error's character reference is written in ASCII.
            if (m_state == State::Jis0208) {
                m_state = State::Ascii;
                out.append("\x1B\x28\x42");
                continue;
            }
            return character;
        }
        if (m_state != State::Jis0208) {
            m_state = State::Jis0208;
            out.append("\x1B\x24\x42");
            continue;
        }
        // Same rows of 94 as in EUC-JP, but starting at 0x21: pointer 1410 is written as 30 21.
        out.append(char(pointer / 94 + 0x21)).append(char(pointer % 94 + 0x21));
        return std::nullopt;
    }
}

void Iso2022JpEncoder::finish(QByteArray& out)
{
    if (m_state != State::Ascii) {
        // With the state reset, a second call appends nothing, and the encoder can start another
        // text.
        m_state = State::Ascii;
        out.append("\x1B\x28\x42");
    }
}

} // namespace kestrova::encoding
