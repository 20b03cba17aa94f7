// Any bytes into the PO reader and the XLIFF reader, through a file as the
// program reads them. A read either fails with a message that
// names the file, or gives a document that, written again in its own form
// (unless the writer refuses it with a message), reads back the same. The
// streamed read of a source agrees with the whole read wherever it answers.
#include "FuzzSupport.h"
#include "interchange/PoFile.h"
#include "interchange/XliffFile.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QString describe(const InterchangeDocument &d)
{
    QString out = QStringLiteral("id=%1(%2) name=%3(%4)")
                      .arg(d.languageId)
                      .arg(d.hasLanguageId)
                      .arg(d.languageName)
                      .arg(d.hasLanguageName);
    for (const InterchangeUnit &u : d.units)
        out += QStringLiteral(" [%1|%2|%3|%4|prev %5|%6|# %7|#. %8|#: %9|#, %10]")
                   .arg(u.id, u.source, u.target)
                   .arg(u.needsReview)
                   .arg(u.previousId, u.previousSource, u.translatorComments.join(u'/'), u.extractedComments.join(u'/'),
                        u.references.join(u'/'), u.otherFlags.join(u'/'));
    for (const InterchangeUnit &u : d.obsoleteUnits)
        out += QStringLiteral(" ~[%1|%2|%3|%4]").arg(u.id, u.source, u.target).arg(u.needsReview);
    for (const auto &f : d.otherHeaderFields)
        out += QStringLiteral(" {%1: %2}").arg(f.first, f.second);
    return out;
}

// What a PO file carries beside the texts comes back too.
bool sameExtras(const InterchangeUnit &x, const InterchangeUnit &y)
{
    return x.previousSource == y.previousSource && x.previousSource.isNull() == y.previousSource.isNull()
        && x.previousId == y.previousId && x.previousId.isNull() == y.previousId.isNull()
        && x.translatorComments == y.translatorComments && x.extractedComments == y.extractedComments
        && x.references == y.references && x.otherFlags == y.otherFlags;
}

bool same(const InterchangeDocument &a, const InterchangeDocument &b, bool po)
{
    if (a.languageId != b.languageId || a.hasLanguageId != b.hasLanguageId || a.languageName != b.languageName
        || a.hasLanguageName != b.hasLanguageName || a.units.size() != b.units.size())
        return false;
    for (qsizetype i = 0; i < a.units.size(); ++i) {
        const InterchangeUnit &x = a.units[i], &y = b.units[i];
        const bool review = !x.target.isEmpty() && x.needsReview;
        if (x.id != y.id || x.source != y.source || x.target != y.target || review != y.needsReview)
            return false;
        if (po && !sameExtras(x, y))
            return false;
    }
    if (!po)
        return true;
    if (a.otherHeaderFields != b.otherHeaderFields || a.headerComments != b.headerComments
        || a.obsoleteUnits.size() != b.obsoleteUnits.size())
        return false;
    for (qsizetype i = 0; i < a.obsoleteUnits.size(); ++i) {
        const InterchangeUnit &x = a.obsoleteUnits[i], &y = b.obsoleteUnits[i];
        if (x.id != y.id || x.source != y.source || x.target != y.target || x.needsReview != y.needsReview
            || !sameExtras(x, y) || x.pluralSource != y.pluralSource || x.pluralSource.isNull() != y.pluralSource.isNull()
            || x.pluralTargets != y.pluralTargets)
            return false;
    }
    return true;
}

// Where the streamed read of a source takes a file, the whole read takes it
// too and gives the same IDs and source texts in the same order.
void checkStreamed(bool po, const QString &path, const InterchangeRead &read)
{
    QStringList streamed;
    const auto take = [&streamed](InterchangeUnit &&u) { streamed << u.id << u.source; };
    if (!(po ? readPoUnits(path, take) : readXliffUnits(path, take)))
        return;
    FUZZ_CHECK(read.result, QStringLiteral("taken by the streamed read only; the whole read says ") + read.result.message);
    QStringList whole;
    for (const InterchangeUnit &u : read.document.units)
        whole << u.id << u.source;
    FUZZ_CHECK(streamed == whole, QStringLiteral("streamed [%1]\n  whole [%2]").arg(streamed.join(u'|'), whole.join(u'|')));
}

void check(bool po, const QString &path)
{
    const InterchangeRead read = po ? readPoFile(path) : readXliffFile(path);
    checkStreamed(po, path, read);
    if (!read.result) {
        FUZZ_CHECK(read.result.message.startsWith(path) && read.document.units.isEmpty(), read.result.message);
        return;
    }
    const QString again = path + QStringLiteral(".again");
    const Result saved = po ? savePoFile(again, read.document) : saveXliffFile(again, read.document);
    if (!saved) {
        FUZZ_CHECK(!saved.message.isEmpty());
        return;
    }
    const InterchangeRead back = po ? readPoFile(again) : readXliffFile(again);
    FUZZ_CHECK(back.result, back.result.message);
    FUZZ_CHECK(same(read.document, back.document, po),
               QStringLiteral("first %1\n  again %2").arg(describe(read.document), describe(back.document)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const bool po : {true, false}) {
        const QString path = dir.filePath(po ? QStringLiteral("in.po") : QStringLiteral("in.xlf"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return 0;
        f.close();
        check(po, path);
    }
    return 0;
}
