#include "textfile/LanguageTextFile.h"

#include "common/WholeFile.h"
#include "records/LineBreaks.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>

#include <new>

namespace {

const QString CannotOpen = QStringLiteral("The file is Invalid and cannot be used");
// Two spaces, exact on purpose: this message tells a file that opened but
// could not be read from one that did not open.
const QString CannotRead = QStringLiteral("The file is Invalid  and cannot be used");

constexpr char16_t CR = u'\r';
constexpr char16_t LF = u'\n';
constexpr char16_t TAB = u'\t';

// Big enough that a file of a few megabytes takes a handful of reads, small
// enough that the buffer is noise next to the table it fills.
constexpr qint64 ChunkSize = qint64(1) << 20;

// Turns UTF-16LE bytes, fed in pieces of any size, into lines, and each line
// holding a TAB into one (ID, text) pair for the sink. A line never exists
// twice in memory: the text is cut out of the line buffer in place, so a
// single line of hundreds of megabytes costs about its own size.
class LineSplitter
{
public:
    explicit LineSplitter(const StringSink &sink) : m_sink(sink) {}

    void feed(QByteArrayView bytes)
    {
        const qsizetype size = bytes.size();
        qsizetype pos = 0;
        if (m_hasOddByte && size > 0) {
            // A code unit split across two pieces.
            const char16_t unit = char16_t(quint8(m_oddByte) | (quint16(quint8(bytes[0])) << 8));
            m_hasOddByte = false;
            pos = 1;
            if (unit == CR || unit == LF)
                endLine();
            else
                m_line.append(QChar(unit));
        }
        const qsizetype units = (size - pos) / 2;
        const qsizetype end = pos + units * 2;
        qsizetype segmentStart = pos;
        for (qsizetype p = pos; p < end; p += 2) {
            const char16_t unit = char16_t(quint8(bytes[p]) | (quint16(quint8(bytes[p + 1])) << 8));
            if (unit == CR || unit == LF) {
                appendSegment(bytes, segmentStart, p);
                endLine();
                segmentStart = p + 2;
            }
        }
        appendSegment(bytes, segmentStart, end);
        if (end < size) {
            m_hasOddByte = true;
            m_oddByte = bytes[end];
        }
    }

    // A last line without a line end is still read. A single byte left over
    // at the very end is not a whole code unit: its high byte would be
    // undefined, so it is dropped rather than guessed at.
    void finish()
    {
        m_hasOddByte = false;
        endLine();
    }

private:
    void appendSegment(QByteArrayView bytes, qsizetype from, qsizetype to)
    {
        const qsizetype count = (to - from) / 2;
        if (count <= 0)
            return;
        const qsizetype old = m_line.size();
        m_line.resize(old + count);
        qFromLittleEndian<char16_t>(bytes.data() + from, count, m_line.data() + old);
    }

    void endLine()
    {
        if (m_line.isEmpty())
            return;
        const qsizetype tab = m_line.indexOf(QChar(TAB));
        if (tab < 0) {
            m_line.clear();
            return;
        }
        const QString id = m_line.left(tab);
        // Everything after the first TAB except the line's final character,
        // which a written file always makes the closing TAB.
        const qsizetype count = m_line.size() - tab - 2;
        if (count > 0) {
            m_line.chop(1);
            m_line.remove(0, tab + 1);
        } else {
            m_line.clear();
        }
        m_sink(id, m_line);
        m_line = QString();
    }

    const StringSink &m_sink;
    QString m_line;
    bool m_hasOddByte = false;
    char m_oddByte = 0;
};

void appendLine(QString &out, const QString &id, const QString &text)
{
    QString line;
    line.reserve(id.size() + text.size() + 2);
    line += id;
    line += QChar(TAB);
    line += text;
    line += QChar(TAB);
    out += LineBreaks::escapeCrLf(line);
    out += QChar(CR);
    out += QChar(LF);
}

} // namespace

void readLanguageTextBytes(QByteArrayView bytes, const StringSink &sink)
{
    LineSplitter splitter(sink);
    // The first two bytes are taken for the byte-order mark unseen.
    if (bytes.size() > 2)
        splitter.feed(bytes.sliced(2));
    splitter.finish();
}

TextReadResult readLanguageText(QIODevice &device, const StringSink &sink)
{
    char mark[2];
    if (device.read(mark, 2) < 0)
        return {Result::failure(CannotRead), false};

    // A failure from here on may leave some lines delivered: the caller
    // resets the workspace rather than keep half a language.
    try {
        LineSplitter splitter(sink);
        const qint64 size = device.isSequential() ? 0 : device.size();
        QByteArray chunk(qsizetype(qMin(ChunkSize, qMax<qint64>(size, 65536))), Qt::Uninitialized);
        for (;;) {
            const qint64 n = device.read(chunk.data(), chunk.size());
            if (n < 0)
                return {Result::failure(CannotRead), true};
            if (n == 0)
                break;
            splitter.feed(QByteArrayView(chunk).first(qsizetype(n)));
        }
        splitter.finish();
    } catch (const std::bad_alloc &) {
        return {Result::failure(CannotRead), true};
    }
    return {Result::success(), false};
}

TextReadResult readLanguageText(const QString &fileName, const StringSink &sink)
{
    if (QFileInfo(fileName).isDir())
        return {Result::failure(CannotOpen), false};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {Result::failure(CannotOpen), false};
    return readLanguageText(file, sink);
}

QByteArray buildLanguageText(const RecordTable &table, const QString &langId, const QString &langName)
{
    qsizetype estimate = 1 + 2 * 8 + langId.size() + langName.size();
    for (int row = 1; row <= table.RecordCount(); ++row) {
        const TranslationRecord &r = table.record(row);
        if (!r.dest.isEmpty())
            estimate += r.id.size() + r.dest.size() + 4;
    }
    QString out;
    out.reserve(estimate);
    out += QChar(0xFEFF);
    appendLine(out, RecordTable::ReservedLangId, langId);
    appendLine(out, RecordTable::ReservedLangName, langName);
    for (int row = 1; row <= table.RecordCount(); ++row) {
        const TranslationRecord &r = table.record(row);
        if (!r.dest.isEmpty())
            appendLine(out, r.id, r.dest);
    }
    QByteArray bytes(out.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(out.constData(), out.size(), bytes.data());
    return bytes;
}

Result writeLanguageText(QIODevice &device, const RecordTable &table, const QString &langId,
                         const QString &langName)
{
    const Result cannotSave = Result::failure(QStringLiteral("The file cannot be saved"));
    QByteArray bytes;
    try {
        bytes = buildLanguageText(table, langId, langName);
    } catch (const std::bad_alloc &) {
        return cannotSave;
    }
    if (device.write(bytes) != bytes.size())
        return cannotSave;
    return Result::success();
}

Result saveLanguageText(const QString &fileName, const RecordTable &table, const QString &langId,
                        const QString &langName)
{
    if (fileName.isEmpty())
        // The trailing space is part of the message, exact on purpose.
        return Result::failure(QStringLiteral("The file has no name. It cannot be saved. "));
    if (table.RecordCount() == 0)
        return Result::failure(QStringLiteral("No data to save"));

    QByteArray bytes;
    try {
        bytes = buildLanguageText(table, langId, langName);
    } catch (const std::bad_alloc &) {
        return Result::failure(QStringLiteral("The file cannot be saved"));
    }
    // The one checked whole-file write every save goes through; the message
    // stays the form's own, the system's words go into the reason.
    const WholeFileWrite w = writeWholeFileChecked(fileName, bytes);
    if (w.ok)
        return Result::success();
    const QString reason = QStringLiteral("\"%1\": %2").arg(QFileInfo(fileName).absoluteFilePath(), w.cause);
    return Result::failure(w.begun ? QStringLiteral("The file cannot be saved")
                                   : QStringLiteral("The file cannot be created"),
                           reason);
}

QList<int> markWrittenRecords(RecordTable &table)
{
    QList<int> changed;
    for (int row = 1; row <= table.RecordCount(); ++row) {
        if (table.CellText(row, ColDest).isEmpty() || table.GetMark(row) == MarkTranslated)
            continue;
        table.SetMark(row, MarkTranslated);
        changed << row;
    }
    return changed;
}
