/*
 * Turns the bytes of a PO file into a PoCatalog, or hands its entries one at a time to a callback,
 * reading them the way gettext reads them. A Lexer reads characters, joins backslash-newlines,
 * counts lines and yields tokens; it decodes characters by the charset the header entry names once
 * that entry has been read. A Parser keeps one token of lookahead, gathers comments into a pending
 * entry and builds each message from its keywords and strings, checking "#~" use and plural
 * indexes. Lexer and Parser write faults into the same catalog, where only the first is kept and
 * it ends the run. Duplicate keys are found afterwards, by sorting key hashes.
 */
#include "interchange/PoSyntax.h"

#include <QHash>

#include <cerrno>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <functional>
#include <tuple>
#include <cstring>
#include <string>

namespace {

// ---- characters ------------------------------------------------------------
//
// gettext reads a PO file one character at a time. Until the header entry
// has named a charset every byte is a character of its own and none is
// checked; from then on, for a charset it knows, each character is decoded
// and an undecodable one is a fault (except inside comments). A character is
// kept as where its bytes are, so it compares equal to an ASCII character
// only when it is that single byte.

struct Char
{
    qsizetype at = 0;
    int len = 0; // 0: end of input
    // Char holds only an offset, so the input pointer must be passed in; a multibyte character
    // never equals an ASCII one here.
    bool is(char c, const char *data) const { return len == 1 && data[at] == c; }
};

// The charset names gettext knows, in their canonical spelling, with the
// aliases it takes for them. Only these switch on checked decoding.
const char *canonicalCharset(const QByteArray &name)
{
    // Canonical names and their underscore aliases side by side; the match ignores case, so
    // "utf-8" returns the table's "UTF-8" and "iso_8859-1" returns "ISO_8859-1", which goes to
    // iconv_open as it is.
    static const char *const names[] = {
        "ASCII", "ANSI_X3.4-1968", "US-ASCII", "ISO-8859-1", "ISO_8859-1", "ISO-8859-2", "ISO_8859-2",
        "ISO-8859-3", "ISO_8859-3", "ISO-8859-4", "ISO_8859-4", "ISO-8859-5", "ISO_8859-5", "ISO-8859-6",
        "ISO_8859-6", "ISO-8859-7", "ISO_8859-7", "ISO-8859-8", "ISO_8859-8", "ISO-8859-9", "ISO_8859-9",
        "ISO-8859-13", "ISO_8859-13", "ISO-8859-14", "ISO_8859-14", "ISO-8859-15", "ISO_8859-15", "KOI8-R",
        "KOI8-U", "KOI8-T", "CP850", "CP866", "CP874", "CP932", "CP949", "CP950", "CP1250", "CP1251", "CP1252",
        "CP1253", "CP1254", "CP1255", "CP1256", "CP1257", "GB2312", "EUC-JP", "EUC-KR", "EUC-TW", "BIG5",
        "BIG5-HKSCS", "GBK", "GB18030", "SHIFT_JIS", "JOHAB", "TIS-620", "VISCII", "GEORGIAN-PS", "UTF-8"};
    for (const char *n : names)
        if (name.compare(QByteArrayView(n), Qt::CaseInsensitive) == 0) {
            // The ASCII aliases are one charset; the converter takes every
            // other spelling as it is.
            if (!qstricmp(n, "ANSI_X3.4-1968") || !qstricmp(n, "US-ASCII"))
                return "ASCII";
            return n;
        }
    // Unknown or empty names give null; useHeader then leaves the decoding as it was.
    return nullptr;
}

// Bytes: each byte is a character and none is checked; Ascii and Utf8 are checked by rawGet
// itself; Converter asks iconv where each character ends.
enum class Decoding { Bytes, Ascii, Utf8, Converter };

// Turns bytes into tokens. Holds one read position, a line count, up to two pushed-back
// characters, and the "#~" and "#|" flags, which last until the next line end. Its decoding faults
// go straight into the shared catalog.
class Lexer
{
public:
    // Keeps a pointer to the bytes, not a copy: the input must outlive the lexer and every token,
    // since plain strings are handed out as views of it.
    Lexer(QByteArrayView bytes, PoCatalog &out) : m_data(bytes.data()), m_size(bytes.size()), m_out(out) {}
    // Closes the converter only when useHeader opened one.
    ~Lexer()
    {
        if (m_converter != NoConverter)
            iconv_close(m_converter);
    }

    // Prev* kinds are keywords read after "#|", and PrevString is a string read there; Name is an
    // unknown keyword; Junk is any character that starts no token.
    enum Kind {
        End,
        Comment,
        Domain,
        Junk,
        Name,
        Number,
        Open,
        Close,
        String,
        PrevString,
        Msgctxt,
        Msgid,
        MsgidPlural,
        Msgstr,
        PrevMsgctxt,
        PrevMsgid,
        PrevMsgidPlural
    };

    // obsolete comes from a "#~" earlier on the token's line; line is the line count when the
    // token has been read; number is set for Number only.
    struct Token
    {
        Kind kind = End;
        bool obsolete = false;
        long long line = 0;
        QByteArray text; // strings and comments
        long number = 0;
    };

    // Sets the position outright; called once before the first token, to step over a byte-order
    // mark.
    void skip(qsizetype n) { m_pos = n; }
    long long line() const { return m_line; }

    // Switches the decoding as gettext does when it meets a header entry.
    void useHeader(const QByteArray &header)
    {
        // Only the first "charset=" counts, and its value runs to the next blank or line end:
        // "Content-Type: text/plain; charset=UTF-8\n" gives "UTF-8".
        const qsizetype at = header.indexOf("charset=");
        if (at < 0)
            return;
        qsizetype end = at + 8;
        while (end < header.size() && header[end] != ' ' && header[end] != '\t' && header[end] != '\n')
            ++end;
        const char *canon = canonicalCharset(header.mid(at + 8, end - at - 8));
        // An unknown charset leaves the current decoding and converter in place.
        if (!canon)
            return;
        // A later header (for example one per domain) closes the earlier converter before the new
        // choice.
        if (m_converter != NoConverter) {
            iconv_close(m_converter);
            m_converter = NoConverter;
        }
        if (!strcmp(canon, "UTF-8")) {
            m_decoding = Decoding::Utf8;
        } else if (!strcmp(canon, "ASCII")) {
            m_decoding = Decoding::Ascii;
        } else {
            // The C library's converter, as gettext's tools use it, so a
            // byte sequence is a character here exactly when it is there.
            m_converter = iconv_open("UTF-8", canon);
            // When iconv cannot open the charset, characters fall back to unchecked single bytes.
            m_decoding = m_converter == NoConverter ? Decoding::Bytes : Decoding::Converter;
        }
    }

    Token next();

private:
    // Only the first fault is recorded; later calls leave ok, line and message unchanged.
    void fault(const char *text, long long line)
    {
        if (m_out.ok) {
            m_out.ok = false;
            m_out.errorLine = line;
            m_out.error = QString::fromLatin1(text);
        }
    }
    void faultHere(const char *text) { fault(text, m_line); }

    // One character from the input (or the pushed-back ones), decoded as
    // the current charset says.
    void rawGet(Char &c);
    // A third pushed-back character would be dropped silently.
    void rawUnget(const Char &c)
    {
        // gettext keeps two pushed-back characters; the lexer never needs
        // more (a get always comes between two ungets of one character).
        if (m_pushed < 2)
            m_pushback[m_pushed++] = c;
    }
    // One character with backslash-newline joined away and lines counted.
    void get(Char &c);
    // End of input is never pushed back, since the position does not move past it anyway. Pushing
    // back a newline takes back the line get counted for it, so the count is right when it is read
    // again.
    void unget(const Char &c)
    {
        if (c.len == 0)
            return;
        if (c.is('\n', m_data))
            --m_line;
        rawUnget(c);
    }
    // Reads what follows a backslash inside a string and returns the byte it stands for.
    int controlSequence();

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    long long m_line = 1;
    Char m_pushback[2];
    int m_pushed = 0;
    // False while a comment is read, so decoding faults inside comments are not reported.
    bool m_signal = true;
    // Set by "#~"; cleared at each line end and after a comment token.
    bool m_obsolete = false;
    // Set by "#|" or "#~|" and cleared at each line end; it turns strings into PrevString and
    // keywords into the Prev* kinds.
    bool m_previous = false;
    Decoding m_decoding = Decoding::Bytes;
    // The value iconv_open returns on failure, also meaning that no converter is open.
    static inline const iconv_t NoConverter = iconv_t(-1);
    iconv_t m_converter = NoConverter;
    PoCatalog &m_out;
};

// Pushed-back characters come first, the last one pushed first. Otherwise one character is taken
// at m_pos and the position moves past it. A faulty byte still comes out as a one-byte character,
// so reading goes on and only the fault is recorded.
void Lexer::rawGet(Char &c)
{
    if (m_pushed > 0) {
        c = m_pushback[--m_pushed];
        return;
    }
    c.at = m_pos;
    // At the end c.at equals the size and len is 0.
    if (m_pos >= m_size) {
        c.len = 0;
        return;
    }
    const unsigned char b0 = static_cast<unsigned char>(m_data[m_pos]);
    // A byte below 0x80 is one character under Bytes, Ascii and Utf8; under Converter it is also
    // taken whole without asking iconv.
    if (m_decoding == Decoding::Bytes || b0 < 0x80) {
        c.len = 1;
        ++m_pos;
        return;
    }
    if (m_decoding == Decoding::Ascii) {
        if (m_signal)
            faultHere("invalid multibyte sequence");
        c.len = 1;
        ++m_pos;
        return;
    }
    if (m_decoding == Decoding::Utf8) {
        // A strict UTF-8 decoder: no overlong forms, no surrogates, nothing
        // past U+10FFFF. An incomplete character before a line end or the
        // end of the file is a fault of its own, as in gettext.
        int need = 0;
        // Bounds for the byte after the lead: after E0 it must be A0..BF (no overlong form), after
        // ED at most 9F (no surrogate), after F0 at least 90 (no overlong form), after F4 at most
        // 8F (nothing past U+10FFFF).
        unsigned lo = 0x80, hi = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 1;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            need = 2;
            if (b0 == 0xE0)
                lo = 0xA0;
            else if (b0 == 0xED)
                hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            need = 3;
            if (b0 == 0xF0)
                lo = 0x90;
            else if (b0 == 0xF4)
                hi = 0x8F;
        }
        // need stays 0 for leads 80..C1 and F5..FF: stray continuation bytes, overlong two-byte
        // leads and leads past U+10FFFF.
        if (need == 0) {
            if (m_signal)
                faultHere("invalid multibyte sequence");
            c.len = 1;
            ++m_pos;
            return;
        }
        qsizetype p = m_pos + 1;
        for (int i = 0; i < need; ++i, ++p) {
            // The bytes present are taken as one character, so E2 82 at the end of the file gives
            // one character of length 2.
            if (p >= m_size) {
                if (m_signal)
                    faultHere("incomplete multibyte sequence at end of file");
                c.len = int(p - m_pos);
                m_pos = p;
                return;
            }
            const unsigned char b = static_cast<unsigned char>(m_data[p]);
            // The newline is not consumed; it is read next as a line end of its own.
            if (b == '\n') {
                if (m_signal)
                    faultHere("incomplete multibyte sequence at end of line");
                c.len = int(p - m_pos);
                m_pos = p;
                return;
            }
            // Only the first continuation byte has the narrowed range. On a bad byte only the lead
            // is consumed, so E0 80 gives a fault for E0 and then 80 is read as a character of its
            // own.
            if (b < (i == 0 ? lo : 0x80) || b > (i == 0 ? hi : 0xBF)) {
                if (m_signal)
                    faultHere("invalid multibyte sequence");
                c.len = 1;
                ++m_pos;
                return;
            }
        }
        // E2 82 AC: need 2, so one character of 3 bytes.
        c.len = need + 1;
        m_pos = p;
        return;
    }
    // Another charset: one character as its converter sees it, fed one
    // more byte at a time as long as it says the character is incomplete.
    qsizetype count = 1;
    for (;;) {
        // iconv takes a non-const input pointer; the bytes are only read.
        char *in = const_cast<char *>(m_data + m_pos);
        size_t inLeft = size_t(count);
        // Receives the UTF-8 form of at most one character.
        char scratch[64];
        char *out = scratch;
        size_t outLeft = sizeof scratch;
        const size_t res = iconv(m_converter, &in, &inLeft, &out, &outLeft);
        // Any output means a whole character was converted, and used is how many input bytes it
        // took. The checks on the UTF-8 output's first two bytes reject anything above U+10FFFF,
        // as the UTF-8 decoder above does.
        if (outLeft < sizeof scratch) {
            const qsizetype used = count - qsizetype(inLeft);
            // Past U+10FFFF is no character, though the converter made one.
            const unsigned char lead = static_cast<unsigned char>(scratch[0]);
            if (lead > 0xF4 || (lead == 0xF4 && static_cast<unsigned char>(scratch[1]) > 0x8F))
                if (m_signal)
                    faultHere("invalid multibyte sequence");
            c.len = int(used);
            m_pos += used;
            return;
        }
        // Nothing written, yet iconv did not report an incomplete sequence (success or EILSEQ):
        // the bytes are no character, so one byte is stepped over with a fault. Only the
        // incomplete case goes on below.
        if (res != size_t(-1) || errno == EILSEQ) {
            if (m_signal)
                faultHere("invalid multibyte sequence");
            c.len = 1;
            ++m_pos;
            return;
        }
        // Incomplete: one more byte, unless the line or the file ends.
        if (count == 24) {
            c.len = 1;
            ++m_pos;
            return;
        }
        if (m_pos + count >= m_size) {
            if (m_signal)
                faultHere("incomplete multibyte sequence at end of file");
            c.len = int(count);
            m_pos += count;
            return;
        }
        if (m_data[m_pos + count] == '\n') {
            if (m_signal)
                faultHere("incomplete multibyte sequence at end of line");
            c.len = int(count);
            m_pos += count;
            return;
        }
        ++count;
    }
}

// A backslash directly followed by a newline is dropped and the loop reads on, with the line
// counted; a backslash followed by anything else returns the backslash and pushes that character
// back.
void Lexer::get(Char &c)
{
    for (;;) {
        rawGet(c);
        if (c.len == 0)
            return;
        if (c.is('\n', m_data)) {
            ++m_line;
            return;
        }
        if (!c.is('\\', m_data))
            return;
        Char c2;
        rawGet(c2);
        // A backslash at the very end of the input comes back as itself.
        if (c2.len == 0)
            return;
        if (!c2.is('\n', m_data)) {
            rawUnget(c2);
            return;
        }
        ++m_line; // backslash-newline: the line goes on
    }
}

// Octal takes at most three digits ("\101" gives 65, 'A'); "\x" takes every hex digit that follows
// and keeps the low 8 bits ("\x141" gives 0x41). The character after the last digit is pushed
// back.
int Lexer::controlSequence()
{
    Char c;
    get(c);
    if (c.len == 1) {
        const char ch = m_data[c.at];
        switch (ch) {
        case 'n':
            return '\n';
        case 't':
            return '\t';
        case 'b':
            return '\b';
        case 'r':
            return '\r';
        case 'f':
            return '\f';
        case 'v':
            return '\v';
        case 'a':
            return '\a';
        case '\\':
        case '"':
            return ch;
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
            unsigned val = 0;
            int count = 0;
            for (;;) {
                val = val * 8 + unsigned(m_data[c.at] - '0');
                if (++count == 3)
                    break;
                get(c);
                if (c.len == 1 && m_data[c.at] >= '0' && m_data[c.at] <= '7')
                    continue;
                unget(c);
                break;
            }
            return int(val & 0xFF);
        }
        case 'x': {
            get(c);
            // "\x" with no hex digit after it falls through to the fault below.
            if (c.len != 1 || !isxdigit(static_cast<unsigned char>(m_data[c.at])))
                break;
            unsigned val = 0;
            for (;;) {
                const char d = m_data[c.at];
                val = val * 16 + unsigned(d >= '0' && d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
                get(c);
                if (c.len == 1 && isxdigit(static_cast<unsigned char>(m_data[c.at])))
                    continue;
                unget(c);
                break;
            }
            return int(val & 0xFF);
        }
        default:
            break;
        }
    }
    // The unexpected character is pushed back so the string goes on with it, the fault is
    // recorded, and a space goes into the string for the sequence.
    unget(c);
    faultHere("invalid control sequence");
    return ' ';
}

// A byte that stands for itself inside a string in every charset: not the
// quote, backslash or line end, not NUL or EOT (which end or refuse a
// string), not part of a multibyte character.
constexpr std::array<bool, 256> PlainStringBytes = [] {
    // Bytes 0x80 and above stay false, so any multibyte character takes the slow path through get;
    // the table is built at compile time.
    std::array<bool, 256> t{};
    for (int b = 0; b < 0x80; ++b)
        t[size_t(b)] = b != '"' && b != '\\' && b != '\n' && b != '\0' && b != '\x04';
    return t;
}();

inline bool plainStringByte(char b)
{
    return PlainStringBytes[static_cast<unsigned char>(b)];
}

// First character of a keyword; later ones may also be digits.
bool identStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

// Returns one token. The loop goes round again after blanks, line ends and the "#~" and "#|"
// markers, which set flags rather than being tokens.
Lexer::Token Lexer::next()
{
    Token t;
    Char c;
    for (;;) {
        // Blanks and line ends are single ASCII bytes in every charset:
        // skipped in one go while nothing is pushed back.
        if (m_pushed == 0) {
            while (m_pos < m_size) {
                const char b = m_data[m_pos];
                if (b == ' ' || b == '\t' || b == '\r' || b == '\f' || b == '\v') {
                    ++m_pos;
                } else if (b == '\n') {
                    ++m_pos;
                    ++m_line;
                    m_obsolete = false;
                    m_previous = false;
                } else {
                    break;
                }
            }
        }
        get(c);
        if (c.len == 0) {
            t.kind = End;
            t.line = m_line;
            return t;
        }
        // A multibyte character outside strings and comments is Junk, which the parser takes as a
        // syntax error.
        if (c.len != 1) {
            t.kind = Junk;
            t.line = m_line;
            return t;
        }
        const char ch = m_data[c.at];
        switch (ch) {
        case '\n':
            m_obsolete = false;
            m_previous = false;
            continue;
        case ' ':
        case '\t':
        case '\r':
        case '\f':
        case '\v':
            continue;
        // "#~" marks the line obsolete and may be followed by "|" for previous; "#|" marks
        // previous. Either way the rest of the line is read as tokens, not as comment text.
        case '#': {
            get(c);
            if (c.is('~', m_data)) {
                m_obsolete = true;
                get(c);
                if (c.is('|', m_data))
                    m_previous = true;
                else
                    unget(c);
                continue;
            }
            if (c.is('|', m_data)) {
                m_previous = true;
                continue;
            }
            // The comment's text is everything after '#' up to the line end, multibyte characters
            // included; "#, fuzzy" gives ", fuzzy". The newline is consumed and counted inside the
            // loop.
            m_signal = false;
            QByteArray text;
            while (c.len != 0 && !c.is('\n', m_data)) {
                text.append(m_data + c.at, c.len);
                get(c);
            }
            t.kind = Comment;
            t.text = std::move(text);
            t.line = m_line;
            t.obsolete = m_obsolete;
            m_obsolete = false;
            m_signal = true;
            return t;
        }
        case '"': {
            QByteArray text;
            // The common string, plain ASCII up to its closing quote, is
            // handed out as a view of the input without a copy.
            if (m_pushed == 0 && m_decoding != Decoding::Converter) {
                qsizetype p = m_pos;
                while (p < m_size && plainStringByte(m_data[p]))
                    ++p;
                if (p < m_size && m_data[p] == '"') {
                    t.kind = m_previous ? PrevString : String;
                    t.text = QByteArray::fromRawData(m_data + m_pos, p - m_pos);
                    m_pos = p + 1;
                    t.line = m_line;
                    t.obsolete = m_obsolete;
                    return t;
                }
            }
            // The common run of plain characters is copied in one piece.
            for (;;) {
                if (m_pushed == 0 && m_decoding != Decoding::Converter) {
                    qsizetype p = m_pos;
                    while (p < m_size && plainStringByte(m_data[p]))
                        ++p;
                    if (p > m_pos) {
                        text.append(m_data + m_pos, p - m_pos);
                        m_pos = p;
                    }
                }
                get(c);
                // After an end-of-file or end-of-line fault, the string read so far is still
                // returned as a token; the run stops on the recorded fault.
                if (c.len == 0) {
                    faultHere("end-of-file within string");
                    break;
                }
                if (c.is('\n', m_data)) {
                    faultHere("end-of-line within string");
                    break;
                }
                if (c.is('"', m_data))
                    break;
                if (c.is('\\', m_data)) {
                    text.append(char(controlSequence()));
                    continue;
                }
                text.append(m_data + c.at, c.len);
            }
            // gettext keeps strings NUL-terminated: a NUL ends the string.
            if (const qsizetype nul = text.indexOf('\0'); nul >= 0)
                text.truncate(nul);
            // Checked after the NUL cut, so an EOT after a NUL is not reported.
            if (text.contains('\x04'))
                faultHere("context separator <EOT> within string");
            t.kind = m_previous ? PrevString : String;
            t.text = std::move(text);
            t.line = m_line;
            t.obsolete = m_obsolete;
            return t;
        }
        // Brackets appear only around the index in msgstr[N].
        case '[':
        case ']':
            t.kind = ch == '[' ? Open : Close;
            t.line = m_line;
            t.obsolete = m_obsolete;
            return t;
        default:
            break;
        }
        if (identStart(ch)) {
            std::string word;
            // A keyword's letters are read in one go; a backslash (which may
            // join the next line to the word) takes the careful way.
            if (m_pushed == 0 && m_pos == c.at + 1) {
                qsizetype q = m_pos;
                while (q < m_size && (identStart(m_data[q]) || (m_data[q] >= '0' && m_data[q] <= '9')))
                    ++q;
                word.assign(m_data + c.at, size_t(q - c.at - 1));
                m_pos = q;
                c.at = q - 1;
            }
            for (;;) {
                word += m_data[c.at];
                get(c);
                if (c.len == 1 && (identStart(m_data[c.at]) || (m_data[c.at] >= '0' && m_data[c.at] <= '9')))
                    continue;
                break;
            }
            // The character after the word is pushed back for the next token.
            unget(c);
            t.line = m_line;
            t.obsolete = m_obsolete;
            // After "#|" only msgid, msgid_plural and msgctxt are keywords; "msgstr" or "domain"
            // there is reported as unknown.
            if (!m_previous) {
                if (word == "domain")
                    t.kind = Domain;
                else if (word == "msgid")
                    t.kind = Msgid;
                else if (word == "msgid_plural")
                    t.kind = MsgidPlural;
                else if (word == "msgstr")
                    t.kind = Msgstr;
                else if (word == "msgctxt")
                    t.kind = Msgctxt;
                else
                    t.kind = Name;
            } else {
                if (word == "msgid")
                    t.kind = PrevMsgid;
                else if (word == "msgid_plural")
                    t.kind = PrevMsgidPlural;
                else if (word == "msgctxt")
                    t.kind = PrevMsgctxt;
                else
                    t.kind = Name;
            }
            // The unknown keyword is named in the fault; the Name token then ends the parse, with
            // this message kept as the first fault.
            if (t.kind == Name) {
                if (m_out.ok) {
                    m_out.ok = false;
                    m_out.errorLine = m_line;
                    m_out.error = QStringLiteral("keyword \"%1\" unknown").arg(QString::fromLatin1(word.data(), qsizetype(word.size())));
                }
            }
            return t;
        }
        // A run of digits, as in msgstr[12]; strtol turns it into a long.
        if (ch >= '0' && ch <= '9') {
            std::string digits;
            for (;;) {
                digits += m_data[c.at];
                get(c);
                if (c.len == 1 && m_data[c.at] >= '0' && m_data[c.at] <= '9')
                    continue;
                break;
            }
            unget(c);
            t.kind = Number;
            t.number = strtol(digits.c_str(), nullptr, 10);
            t.line = m_line;
            t.obsolete = m_obsolete;
            return t;
        }
        // Any other single character is Junk and nothing after it is consumed.
        t.kind = Junk;
        t.line = m_line;
        return t;
    }
}

// ---- grammar ---------------------------------------------------------------

quint64 entryKeyHash(const PoEntry &e);

// Keeps one token of lookahead in m_tok. Comments collect in m_pending until a message begins,
// which takes them. Entries go either to the catalog, with m_msgidLines kept in step, or to the
// take callback, with m_keyHashes kept in step.
class Parser
{
public:
    Parser(QByteArrayView bytes, PoCatalog &out) : m_lexer(bytes, out), m_out(out) {}

    // Entries go to take instead of into the catalog; only their keys'
    // hashes are kept, for the duplicate check.
    void streamTo(const std::function<bool(PoEntry &&)> &take) { m_take = &take; }

    // Reads entries until the end of input or the first fault, since the loop checks ok after each
    // step.
    void run(qsizetype start)
    {
        m_lexer.skip(start);
        // Domain index 0 is always "messages", whether or not an entry uses it.
        m_out.domains = {QByteArrayLiteral("messages")};
        advance();
        while (m_out.ok) {
            switch (m_tok.kind) {
            case Lexer::End:
                return;
            case Lexer::Comment:
                comment(m_tok.text);
                advance();
                break;
            // "domain" sets the domain of the entries that follow; a string must come after it.
            case Lexer::Domain:
                advance();
                if (!expect(Lexer::String))
                    return;
                m_domain = m_tok.text;
                advance();
                break;
            case Lexer::PrevMsgctxt:
            case Lexer::PrevMsgid:
            case Lexer::Msgctxt:
            case Lexer::Msgid:
                message();
                break;
            // A stray string, msgstr, msgid_plural, bracket, number or Junk at the start of an
            // entry is a syntax error.
            default:
                syntaxError();
                return;
            }
        }
    }

private:
    using Token = Lexer::Token;

    void advance() { m_tok = m_lexer.next(); }
    // Reported at the current token's line; the first fault stays.
    void syntaxError()
    {
        if (m_out.ok) {
            m_out.ok = false;
            m_out.errorLine = m_tok.line;
            m_out.error = QStringLiteral("syntax error");
        }
    }
    // Does not advance; the caller moves past the token it checked.
    bool expect(Lexer::Kind kind)
    {
        if (m_tok.kind == kind)
            return true;
        syntaxError();
        return false;
    }
    void fault(long long line, const QString &text)
    {
        if (m_out.ok) {
            m_out.ok = false;
            m_out.errorLine = line;
            m_out.error = text;
        }
    }
    // Every part of an entry is obsolete ("#~") or none is.
    void sameObsolete(bool first, const Token &t)
    {
        if (first != t.obsolete)
            fault(t.line, QStringLiteral("inconsistent use of #~"));
    }

    // One or more strings of the kind; the first decides obsolete.
    bool strings(Lexer::Kind kind, QByteArray &out, bool &obsolete, long long &line)
    {
        // Adjacent strings are joined: "a" "b" gives "ab". line is the first string's line.
        // Returns false once any fault is recorded, including an inconsistent "#~" among the
        // strings.
        if (!expect(kind))
            return false;
        obsolete = m_tok.obsolete;
        line = m_tok.line;
        out = std::move(m_tok.text);
        advance();
        while (m_out.ok && m_tok.kind == kind) {
            sameObsolete(obsolete, m_tok);
            out += m_tok.text;
            advance();
        }
        return m_out.ok;
    }

    // Sorts a comment by the character after '#': '.' extracted comment, ':' reference, ',' or '!'
    // flags, anything else a translator comment. The text is taken by value because it is cut at a
    // NUL.
    void comment(QByteArray text)
    {
        // gettext holds a comment as a C string: a NUL ends it.
        if (const qsizetype nul = text.indexOf('\0'); nul >= 0)
            text.truncate(nul);
        const char first = text.isEmpty() ? '\0' : text[0];
        auto afterSpace = [&](qsizetype from) {
            // Drops at most one space: "#. note" gives "note", "#.  x" gives " x".
            return text.mid(from < text.size() && text[from] == ' ' ? from + 1 : from);
        };
        if (first == '.') {
            m_pending.extractedComments.append(afterSpace(1));
        } else if (first == ':') {
            // The reference line is kept whole, trimmed and not split: "#: a.c:1 b.c:2" gives
            // "a.c:1 b.c:2".
            m_pending.references.append(text.mid(1).trimmed());
        } else if (first == ',' || first == '!') {
            // Flags are split on blanks and commas: "#, fuzzy, c-format" gives "fuzzy" and
            // "c-format"; "fuzzy" also sets the fuzzy field and stays in the list.
            static const char separators[] = "\n \t\r\f\v,";
            qsizetype i = 1;
            while (i < text.size()) {
                while (i < text.size() && strchr(separators, text[i]))
                    ++i;
                const qsizetype s = i;
                while (i < text.size() && !strchr(separators, text[i]))
                    ++i;
                if (i > s) {
                    const QByteArray flag = text.mid(s, i - s);
                    if (flag == "fuzzy")
                        m_pending.fuzzy = true;
                    m_pending.flags.append(flag);
                }
            }
        } else {
            // "# hello" gives "hello"; "#" alone gives an empty comment.
            m_pending.translatorComments.append(afterSpace(0));
        }
    }
    // Reads, in order: an optional previous part (#| msgctxt, #| msgid, #| msgid_plural), an
    // optional msgctxt, msgid, then msgstr or msgid_plural with msgstr[N] forms. Each part is
    // checked for matching "#~". On a fault it returns without storing, and run's loop then stops.
    void message()
    {
        // The pending comments belong to this entry; clearing them lets the next entry start
        // empty.
        PoEntry e = std::move(m_pending);
        m_pending = PoEntry();
        bool prevObsolete = false;
        bool hasPrev = false;
        if (m_tok.kind == Lexer::PrevMsgctxt || m_tok.kind == Lexer::PrevMsgid) {
            hasPrev = true;
            if (m_tok.kind == Lexer::PrevMsgctxt) {
                const Token intro = m_tok;
                advance();
                bool obs;
                long long l;
                if (!strings(Lexer::PrevString, e.previousMsgctxt, obs, l))
                    return;
                e.hasPreviousMsgctxt = true;
                if (!expect(Lexer::PrevMsgid))
                    return;
                // Carries only the previous context strings' "#~" state and line, so sameObsolete
                // reports a mismatch at their line.
                Token tmp;
                tmp.obsolete = obs;
                tmp.line = l;
                sameObsolete(intro.obsolete, tmp);
                sameObsolete(intro.obsolete, m_tok);
            }
            prevObsolete = m_tok.obsolete;
            advance();
            bool obs;
            long long l;
            if (!strings(Lexer::PrevString, e.previousMsgid, obs, l))
                return;
            e.hasPreviousMsgid = true;
            if (obs != prevObsolete)
                fault(l, QStringLiteral("inconsistent use of #~"));
            if (m_tok.kind == Lexer::PrevMsgidPlural) {
                const Token plural = m_tok;
                advance();
                if (!strings(Lexer::PrevString, e.previousMsgidPlural, obs, l))
                    return;
                e.hasPreviousMsgidPlural = true;
                if (obs != plural.obsolete)
                    fault(l, QStringLiteral("inconsistent use of #~"));
                sameObsolete(prevObsolete, plural);
            }
        }

        // msg_intro
        bool introObsolete;
        long long introLine; // the msgid keyword's line: where gettext places the entry
        // The msgctxt keyword's line when there is one, else the msgid's; stored as the entry's
        // line.
        long long entryLine;
        if (m_tok.kind == Lexer::Msgctxt) {
            const Token ctxt = m_tok;
            entryLine = ctxt.line;
            advance();
            bool obs;
            long long l;
            if (!strings(Lexer::String, e.msgctxt, obs, l))
                return;
            e.hasMsgctxt = true;
            if (!expect(Lexer::Msgid))
                return;
            if (obs != ctxt.obsolete)
                fault(l, QStringLiteral("inconsistent use of #~"));
            sameObsolete(ctxt.obsolete, m_tok);
            introObsolete = m_tok.obsolete;
            introLine = m_tok.line;
        } else if (m_tok.kind == Lexer::Msgid) {
            introObsolete = m_tok.obsolete;
            introLine = m_tok.line;
            entryLine = introLine;
        } else {
            syntaxError();
            return;
        }
        // The previous part must agree on "#~" with the msgid keyword.
        if (hasPrev && prevObsolete != introObsolete)
            fault(introLine, QStringLiteral("inconsistent use of #~"));
        advance();
        {
            bool obs;
            long long l;
            if (!strings(Lexer::String, e.msgid, obs, l))
                return;
            if (obs != introObsolete)
                fault(l, QStringLiteral("inconsistent use of #~"));
        }

        if (m_tok.kind == Lexer::Msgstr) {
            const Token kw = m_tok;
            advance();
            // msgstr followed by "[" without msgid_plural: the forms are still read, so a syntax
            // fault in them is reported first; otherwise the missing msgid_plural section is.
            if (m_tok.kind == Lexer::String) {
                sameObsolete(introObsolete, kw);
                bool obs;
                long long l;
                if (!strings(Lexer::String, e.msgstr, obs, l))
                    return;
                if (obs != introObsolete)
                    fault(l, QStringLiteral("inconsistent use of #~"));
            } else if (m_tok.kind == Lexer::Open) {
                if (!pluralForms(kw, e.msgstr))
                    return;
                fault(introLine, QStringLiteral("missing 'msgid_plural' section"));
                return;
            } else {
                syntaxError();
                return;
            }
        } else if (m_tok.kind == Lexer::MsgidPlural) {
            const Token kw = m_tok;
            advance();
            bool obs;
            long long l;
            if (!strings(Lexer::String, e.msgidPlural, obs, l))
                return;
            e.hasMsgidPlural = true;
            if (obs != kw.obsolete)
                fault(l, QStringLiteral("inconsistent use of #~"));
            sameObsolete(introObsolete, kw);
            // A msgid_plural must be followed by msgstr[N] forms.
            if (m_tok.kind != Lexer::Msgstr) {
                fault(introLine, QStringLiteral("missing 'msgstr[]' section"));
                return;
            }
            const Token first = m_tok;
            sameObsolete(introObsolete, first);
            advance();
            if (!pluralForms(first, e.msgstr))
                return;
        } else {
            // Without any msgstr the fault is placed at the msgid keyword's line.
            fault(introLine, QStringLiteral("missing 'msgstr' section"));
            return;
        }
        if (!m_out.ok)
            return;

        e.obsolete = introObsolete;
        e.line = entryLine;
        // The header is the entry with no context, an empty msgid and no "#~".
        const bool header = !e.hasMsgctxt && e.msgid.isEmpty() && !e.obsolete;
        if (header) {
            // The header's charset governs the characters after it; gettext
            // switches once the entry is complete, after the next token.
            const qsizetype nul = e.msgstr.indexOf('\0');
            m_lexer.useHeader(nul >= 0 ? e.msgstr.left(nul) : e.msgstr);
        }
        // Domains other than "messages" get indexes in order of first use: domains "a", "b", then
        // "a" again give 1, 2, 1.
        int domain = 0;
        if (m_domain != m_out.domains[0]) {
            const auto known = m_domainIndex.constFind(m_domain);
            if (known != m_domainIndex.constEnd()) {
                domain = *known;
            } else {
                domain = int(m_out.domains.size());
                m_out.domains.append(m_domain);
                m_domainIndex.insert(m_domain, domain);
            }
        }
        e.domain = domain;
        // When streaming, only the key's hash is kept; duplicates are then found by hash alone.
        if (m_take) {
            m_keyHashes.push_back(entryKeyHash(e));
            if (!(*m_take)(std::move(e)))
                m_out.ok = false; // declined: stops the run, no message needed
            return;
        }
        // Kept in step with entries, so a duplicate can be reported at its msgid keyword's line.
        m_msgidLines.push_back(introLine);
        m_out.entries.push_back(std::move(e));
    }

    // "msgstr[N] strings..." one or more times, the current token being the
    // first "[" after the first msgstr keyword; forms are kept NUL-ended.
    bool pluralForms(const Token &firstKeyword, QByteArray &out)
    {
        // The expected index, counting from 0. msgstr[0] "a" msgstr[1] "b" gives "a\0b\0".
        // msgstr[1] first gives "first plural form has nonzero index"; [0] then [2] gives "plural
        // form has wrong index", at that keyword's line.
        long counter = 0;
        Token kw = firstKeyword;
        for (;;) {
            if (!expect(Lexer::Open))
                return false;
            const Token open = m_tok;
            advance();
            if (!expect(Lexer::Number))
                return false;
            const Token number = m_tok;
            advance();
            if (!expect(Lexer::Close))
                return false;
            const Token close = m_tok;
            advance();
            QByteArray form;
            bool obs;
            long long l;
            if (!strings(Lexer::String, form, obs, l))
                return false;
            // Every msgstr keyword must match the first one on "#~", and its bracket, number and
            // strings must match that keyword.
            sameObsolete(firstKeyword.obsolete, kw);
            sameObsolete(kw.obsolete, open);
            sameObsolete(kw.obsolete, number);
            sameObsolete(kw.obsolete, close);
            if (obs != kw.obsolete)
                fault(l, QStringLiteral("inconsistent use of #~"));
            if (number.number != counter)
                fault(kw.line, counter == 0 ? QStringLiteral("first plural form has nonzero index")
                                            : QStringLiteral("plural form has wrong index"));
            ++counter;
            out += form;
            out += '\0';
            // Stops at the first token that is not msgstr, leaving it current for the caller.
            if (!m_out.ok || m_tok.kind != Lexer::Msgstr)
                return m_out.ok;
            kw = m_tok;
            advance();
        }
    }

    Lexer m_lexer;
    PoCatalog &m_out;
    Token m_tok;
    // Comments read since the last entry, waiting for the next message.
    PoEntry m_pending;
    // The current domain's name, changed by each "domain" keyword.
    QByteArray m_domain = QByteArrayLiteral("messages");
    QHash<QByteArray, int> m_domainIndex;
    // Points to the caller's function, which must outlive run; null means entries go into the
    // catalog.
    const std::function<bool(PoEntry &&)> *m_take = nullptr;
public:
    std::vector<long long> m_msgidLines; // per entry, where gettext reports it
    std::vector<quint64> m_keyHashes;    // per entry handed out
};

// 64-bit FNV-1a over an entry's key (domain, context or none, msgid).
quint64 entryKeyHash(const PoEntry &e)
{
    // The FNV-1a 64-bit offset basis, and below it the FNV prime.
    quint64 h = 1469598103934665603ull;
    auto mix = [&h](const char *p, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i) {
            h ^= static_cast<unsigned char>(p[i]);
            h *= 1099511628211ull;
        }
    };
    // The context flag keeps an entry without msgctxt apart from one with an empty msgctxt. The
    // EOT byte between context and msgid keeps context "ab" with msgid "c" apart from "a" with
    // "bc".
    const char head[2] = {char(e.domain & 0x7F), char(e.hasMsgctxt ? 1 : 0)};
    mix(head, 2);
    quint64 d = quint64(e.domain);
    mix(reinterpret_cast<const char *>(&d), sizeof d);
    mix(e.msgctxt.constData(), e.msgctxt.size());
    mix("\x04", 1);
    mix(e.msgid.constData(), e.msgid.size());
    return h;
}

// The exact comparison used where two hashes are equal.
bool sameKey(const PoEntry &a, const PoEntry &b)
{
    return a.domain == b.domain && a.hasMsgctxt == b.hasMsgctxt && a.msgctxt == b.msgctxt && a.msgid == b.msgid;
}

} // namespace

// On any fault the catalog has no entries, ok is false, and errorLine and error describe the first
// fault.
PoCatalog parsePoSyntax(QByteArrayView bytes)
{
    PoCatalog out;
    // A byte-order mark is stepped over; line numbers still start at 1 on the next byte.
    const qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // Room for the entries of a typical file up front (an entry rarely
    // takes fewer than 128 bytes), in proportion to the input.
    out.entries.reserve(size_t(bytes.size() / 128) + 1);
    Parser parser(bytes, out);
    parser.run(start);
    // An entry whose context and msgid an earlier one of its domain has is
    // the "duplicate message definition" gettext reports; every entry read
    // lies before any other fault, so the first duplicate comes first.
    std::vector<std::pair<quint64, quint32>> keys;
    keys.reserve(out.entries.size());
    for (size_t i = 0; i < out.entries.size(); ++i)
        keys.emplace_back(entryKeyHash(out.entries[i]), quint32(i));
    // Equal keys end up side by side: by hash, then (only where hashes
    // meet) by the key itself, then in file order.
    std::sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        const PoEntry &x = out.entries[a.second], &y = out.entries[b.second];
        if (!sameKey(x, y))
            return std::make_tuple(x.domain, x.hasMsgctxt, std::cref(x.msgctxt), std::cref(x.msgid))
                < std::make_tuple(y.domain, y.hasMsgctxt, std::cref(y.msgctxt), std::cref(y.msgid));
        // Among equal keys the lower index sorts first, so in each run of equal keys every later
        // entry sits next to an earlier one.
        return a.second < b.second;
    });
    // The smallest index of any entry with an earlier equal key. With entries 0 "a", 1 "b", 2 "a",
    // 3 "b", the runs give 2 and 3, so entry 2 is reported.
    size_t firstDuplicate = out.entries.size();
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i].first == keys[i - 1].first
            && sameKey(out.entries[keys[i].second], out.entries[keys[i - 1].second]))
            firstDuplicate = std::min<size_t>(firstDuplicate, keys[i].second);
    if (firstDuplicate < out.entries.size()) {
        out.ok = false;
        out.errorLine = parser.m_msgidLines[firstDuplicate];
        out.error = QStringLiteral("duplicate message definition");
    }
    // A parse fault or a duplicate leaves no entries in the result.
    if (!out.ok)
        out.entries.clear();
    return out;
}

// Hands entries to take as they are parsed. Returns false on a parse fault, when take declines an
// entry, or when two entries' key hashes are equal; entries already taken are then to be dropped.
// The fault's message is not returned.
bool streamPoEntries(QByteArrayView bytes, const std::function<bool(PoEntry &&)> &take)
{
    // Receives only the fault state; its entries stay empty.
    PoCatalog status;
    const qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    Parser parser(bytes, status);
    parser.streamTo(take);
    parser.run(start);
    if (!status.ok)
        return false;
    std::vector<quint64> &hashes = parser.m_keyHashes;
    // After sorting, equal hashes lie side by side, so any adjacent pair means a repeated key.
    std::sort(hashes.begin(), hashes.end());
    return std::adjacent_find(hashes.begin(), hashes.end()) == hashes.end();
}
