#pragma once
#include "common/Result.h"
#include "common/StringSink.h"
#include "records/RecordTable.h"
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <optional>

class Utf8Lines;

// Reads the string tables of a language DLL without running anything of it.
// Strings go to the sink as (decimal ID, text with line breaks escaped), in
// ascending block order and slot order; empty entries are skipped.
// Failure (not a usable PE image): "Can't load language DLL: " + fileName.
Result readLanguageDll(const QString &fileName, const StringSink &sink);

// The same on bytes already in memory; nameForMessage goes into the message.
Result readLanguageDllBytes(QByteArrayView image, const QString &nameForMessage, const StringSink &sink);

// The same strings for callers that only pass them on: the ID as a number
// and the text as a view that is valid during the call only, so reading
// makes no string of its own per entry.
using StringViewSink = std::function<void(int id, QStringView text)>;
Result readLanguageDllViews(const QString &fileName, const StringViewSink &sink);
Result readLanguageDllBytesViews(QByteArrayView image, const QString &nameForMessage, const StringViewSink &sink);

// The same strings as lines of out (its line(id, text) of each view), each
// converted as its end and line breaks are found, so a text is looked at
// once. A failed read adds no line.
Result readLanguageDllLines(const QString &fileName, Utf8Lines &out);
Result readLanguageDllBytesLines(QByteArrayView image, const QString &nameForMessage, Utf8Lines &out);

// A module read into the table the way the window opens it: as the source
// (one record per string, 7000 and 7001 skipped) or as the destination (all
// destination texts emptied first, then filled; 7000 and 7001 into boxes),
// by AddLanguageString's rules. The same strings as readLanguageDll, with no
// string made for an ID or for a text the table does not keep.
// boxChanged, when given, hears of each box the module sets at the moment
// it is set, while the rest of the module is still unread.
using BoxChanged = std::function<void(AddOutcome::Kind which, const QString &text)>;
Result readLanguageDllInto(const QString &fileName, bool isSource, RecordTable &table, LanguageBoxes &boxes,
                           const BoxChanged &boxChanged = {});

// The raw RT_STRING blocks the reader would decode: block number, the language
// it picked for the block and the block's bytes (clamped to the file). Empty
// when the bytes are not a usable image.
struct StringBlock
{
    int block = 0;
    std::uint16_t language = 0;
    QByteArray data;
};
std::optional<QList<StringBlock>> readStringBlocks(QByteArrayView image);

// The same blocks as views into the image instead of copies, for callers that
// need to know where the reader found each block. False when the bytes are
// not a usable image.
bool forEachStringBlock(QByteArrayView image,
                        const std::function<void(int block, std::uint16_t language, QByteArrayView bytes)> &fn);

// Where the reader finds the end of a text or its next line break: the
// first NUL or LF from `from` on, or count when there is none. The
// processor's widest way (AVX-512 where it has it), the AVX2 way (the
// portable one where it lacks AVX2), and the portable one they must agree
// with.
namespace DllTextScan {
qsizetype firstNulOrLf(const char16_t *units, qsizetype from, qsizetype count);
qsizetype firstNulOrLfAvx2(const char16_t *units, qsizetype from, qsizetype count);
qsizetype firstNulOrLfPortable(const char16_t *units, qsizetype from, qsizetype count);
} // namespace DllTextScan
