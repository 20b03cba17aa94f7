// Any bytes as a file of any form the registry knows: the first byte picks
// the form and which of its extensions the file name ends in, the rest is
// the file. A form added to the registry is fuzzed here without a line of
// its own. Opened as a source and merged as a destination through the
// session, and scanned as qentra-lang dump does; whatever the bytes, the
// session's counts must describe its table afterwards.
#include "FuzzSupport.h"
#include "session/FileForms.h"
#include "session/TranslationSession.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    FuzzBytes recipe(data, size);
    const QList<FileForm> &forms = FileForms::all();
    const std::uint8_t pick = recipe.u8();
    const FileForm &form = forms.at(pick % forms.size());
    const QString ext = form.extensions.at((pick / forms.size()) % form.extensions.size());
    const QString path = dir.filePath(QStringLiteral("input") + ext);
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const qsizetype rest = size > 0 ? qsizetype(size - 1) : 0;
        FUZZ_CHECK(file.write(reinterpret_cast<const char *>(data) + (size - std::size_t(rest)), rest) == rest);
    }

    qsizetype scanned = 0;
    const Result scan = form.scan(path, [&](const QString &, const QString &) { ++scanned; });
    FUZZ_CHECK(scan || !scan.message.isEmpty(), form.name);

    TranslationSession session;
    if (session.OpenSource(path, form)) {
        FUZZ_CHECK(session.SourceCount == session.RecordCount(), form.name);
        FUZZ_CHECK(session.EmptyDestCount == session.RecordCount(), form.name);
    } else {
        FUZZ_CHECK(session.SourceCount == 0 && session.EmptyDestCount == 0, form.name);
    }

    // The same bytes merged onto a small source of their own.
    TranslationSession merged;
    for (int id = 0; id < 4; ++id)
        merged.Records.AddLanguageString(true, QString::number(id), QStringLiteral("text"));
    merged.SourceCount = merged.EmptyDestCount = merged.RecordCount();
    const int records = merged.RecordCount();
    if (merged.MergeDestination(path, form))
        FUZZ_CHECK(merged.EmptyDestCount == merged.Records.CountEmptyDestinations(), form.name);
    else
        FUZZ_CHECK(merged.EmptyDestCount == records || merged.RecordCount() == 0, form.name);
    FUZZ_CHECK(merged.RecordCount() == records || merged.RecordCount() == 0, form.name);
    return 0;
}
