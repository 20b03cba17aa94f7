#pragma once
#include <QLatin1String>
#include <QStringView>
#include <cstdio>
#include <vector>

// Lines of "ID, TAB, text" in UTF-8, converted straight into one large
// buffer and written out in blocks: what a dump prints, without a string or a
// write per line. Each text is converted on its own, exactly as
// QString::toUtf8 converts it (an unpaired surrogate becomes '?'), so the
// bytes are those of converting line by line.
class Utf8Lines
{
public:
    // InBlocks writes each full block as it fills; AtEnd holds every line
    // until flush, for a reader that may still fail after its first lines.
    enum class Writes { InBlocks, AtEnd };
    explicit Utf8Lines(std::FILE *out, Writes writes = Writes::InBlocks);
    ~Utf8Lines();
    Utf8Lines(const Utf8Lines &) = delete;
    Utf8Lines &operator=(const Utf8Lines &) = delete;

    void line(int id, QStringView text);
    void line(QStringView id, QStringView text);

    // One line in pieces, for a reader that learns where its text's line
    // breaks are while converting it, so the text is looked at once:
    // startLine writes the ID and the TAB and makes room for pieces of at
    // most four bytes per unit of a text of textUnits units, the pieces
    // follow, endLine writes the LF. Each piece is converted on its own: a
    // surrogate at a piece's end has no partner.
    void startLine(int id, qsizetype textUnits);
    // Converts the text up to its first NUL, LF or CR, and returns how many
    // units that is.
    qsizetype appendUpToBreak(QStringView text);
    void append(QStringView text);
    // Bytes that are their own UTF-8 (ASCII), copied as they are.
    void appendAscii(QLatin1String ascii);
    void endLine();

    // How texts are converted, for every Utf8Lines of the program: with the
    // widest vectors the processor has (the default: AVX-512 where it also
    // compresses byte lanes, VBMI2), or with the 128-bit ones every x86-64
    // processor has. Both give the same bytes; the choice is there so both
    // can be held to that.
    enum class Conversion { Widest, Narrow };
    static void setConversion(Conversion conversion);

    // Writes what is buffered; false once any write has failed.
    bool flush();
    // Drops what is buffered and writes nothing more.
    void discard();

private:
    void makeRoom(qsizetype bytes);

    // The last ID written as a line start, in decimal: a dump gives its IDs
    // mostly in order, and the next one is this one counted up by one.
    int m_lastId = -1;
    char m_idDigits[12] = {};
    int m_idLength = 0;

    std::FILE *m_out;
    Writes m_writes;
    std::vector<char> m_buffer;
    qsizetype m_used = 0;
    bool m_failed = false;
};
