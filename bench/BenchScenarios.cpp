/*
 * Builds the benchmark inputs for each table size and registers the timed scenarios over them.
 * addSize generates a module, writes its source and destination as DLL and text files into a
 * temporary folder, and reads every source with every destination back through a
 * TranslationSession, storing the inputs under their ID count only when all of it matches the
 * generated merged table. registerAll then sets the operation list and registers every size's core
 * scenarios before any size's window scenarios. The lambdas keep raw pointers into m_sizes, so
 * those entries must stay alive until the benchmarks have run.
 */
#include "bench/BenchScenarios.h"

#include "checks/TranslationChecks.h"
#include "langdll/LanguageDllReader.h"
#include "langdll/LanguageDllWriter.h"
#include "records/LineBreaks.h"
#include "records/Navigation.h"
#include "session/TranslationSession.h"
#include "textfile/LanguageTextFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "bench/Stopwatch.h"

#include <benchmark/benchmark.h>

namespace {

// QSaveFile puts the bytes at the path only when commit succeeds. A failed open, a short write
// (caught by the size comparison) or a failed commit returns false and leaves nothing committed.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The byte readers have no session operation: they fill a bare table.
StringSink sinkInto(RecordTable &table, bool isSource)
{
    // The lambda keeps a reference to table, so it must not outlive the table. The scenarios
    // create both inside one loop iteration.
    return [&table, isSource](const QString &id, const QString &text) {
        table.AddLanguageString(isSource, id, text);
    };
}


// The merged table with what the checks look for: one record in eight
// carries placeholders, a mnemonic, a backslash escape and a line break in
// both texts, and one in four of those lost its %s in translation. Returns
// the number of findings the checks must report: those seeded and those the
// generated texts already had.
int seedCheckFaults(RecordTable &table)
{
    using namespace TranslationChecks;
    // Starts from the findings the unmodified table already gives, so the total stays exact even
    // when the generated texts are not free of findings.
    int faults = int(checkTable(table, CheckSet::all()).size());
    // Rows are 1-based, so this visits rows 8, 16, 24 and so on. A table of fewer than 8 records
    // gets nothing seeded.
    for (int row = 8; row <= table.RecordCount(); row += 8) {
        TranslationRecord &r = table.record(row);
        // Only a translated record that passes every check is seeded, so a seeded fault never adds
        // to an existing finding and is counted once.
        bool clean = !r.dest.isEmpty();
        for (const Check check : AllChecks)
            clean = clean && runCheck(check, r.source, r.dest).isEmpty();
        if (!clean)
            continue;
        // The backslashes are doubled in C++, so the record text holds literal backslash
        // sequences. Source and a non-faulty destination get the identical tail, so their
        // placeholders, mnemonic and escapes match.
        const QString tail = QStringLiteral(" %s (%1!d! of %2)\\t&More:\\r\\n");
        r.source = QStringLiteral("%d ") + r.source + tail;
        // row / 8 numbers the visited rows, and every fourth is faulty. Row 32 gives 4 % 4 == 0,
        // so it is faulty and its destination drops the " %s". Row 8 gives 1 % 4 == 1 and keeps
        // the full tail. Each faulty record adds exactly one to the expected count.
        const bool fault = (row / 8) % 4 == 0;
        r.dest = QStringLiteral("%d ") + r.dest + (fault ? QStringLiteral(" (%1!d! of %2)\\t&Mehr:\\r\\n") : tail);
        faults += fault ? 1 : 0;
    }
    return faults;
}

// Linear scan from row 1 for the first source holding the marker. It returns -1 when no record
// holds it, so a find scenario expecting -1 would never match a real row.
int needleRow(const RecordTable &table)
{
    for (int row = 1; row <= table.RecordCount(); ++row)
        if (table.record(row).source.contains(QStringLiteral("Needle#4711")))
            return row;
    return -1;
}

} // namespace

QString Scenarios::addSize(int ids)
{
    // Heap-allocated so the SizeInputs keeps one fixed address, which the registered lambdas
    // capture as a pointer.
    auto in = std::make_unique<SizeInputs>();
    in->ids = ids;
    in->module = BenchData::generate(ids);
    // QTemporaryDir creates its folder on construction. On failure, the early return discards the
    // inputs, and this size never enters m_sizes.
    if (!in->dir.isValid())
        return QStringLiteral("no temporary folder");
    const QDir d(in->dir.path());
    in->sourceDll = d.filePath(QStringLiteral("source.dll"));
    in->sourceText = d.filePath(QStringLiteral("source.txt"));
    in->destDll = d.filePath(QStringLiteral("dest.dll"));
    in->destText = d.filePath(QStringLiteral("dest.txt"));
    if (!writeFile(in->sourceDll, in->module.sourceDll()) || !writeFile(in->sourceText, in->module.sourceText())
        || !writeFile(in->destDll, in->module.destDll()) || !writeFile(in->destText, in->module.destText()))
        return QStringLiteral("cannot write the inputs");

    // The merged table is both the reference for the checks below and the starting table of most
    // write, search and check scenarios.
    in->merged = in->module.mergedTable();
    in->expectedRecords = in->merged.RecordCount();
    in->expectedEmpty = in->merged.CountEmptyDestinations();

    // The readers must deliver exactly the generated module, or every figure
    // below would measure something else.
    for (const QString &path : {in->sourceDll, in->sourceText}) {
        // One session per source. Both destinations are merged into it in turn, so the second
        // comparison passes only if a merge leaves no trace of the one before.
        TranslationSession session;
        const Result r = session.OpenSource(path);
        if (!r.ok)
            return path + QStringLiteral(": ") + r.message;
        // A reference into the session, so the comparison below sees the table as each merge left
        // it.
        const RecordTable &table = session.Records;
        if (table.RecordCount() != in->expectedRecords)
            return QStringLiteral("%1: %2 records read, %3 expected")
                .arg(path)
                .arg(table.RecordCount())
                .arg(in->expectedRecords);
        for (const QString &path2 : {in->destDll, in->destText}) {
            const Result r2 = session.MergeDestination(path2);
            if (!r2.ok)
                return path2 + QStringLiteral(": ") + r2.message;
            // Records are compared by position. The readers must therefore keep the generated
            // order as well as the texts, and the error names the first record that differs by its
            // id.
            for (int row = 1; row <= table.RecordCount(); ++row)
                if (table.record(row).source != in->merged.record(row).source
                    || table.record(row).dest != in->merged.record(row).dest)
                    return QStringLiteral("%1 then %2: record %3 differs from the generated one")
                        .arg(path, path2, table.record(row).id);
        }
    }
    // Stored only after every source and destination pair matched. Any earlier return drops the
    // inputs and removes their temporary folder with them.
    m_sizes[ids] = std::move(in);
    return {};
}

void Scenarios::registerAll(int repetitions)
{
    // Each key is the name registerScenario receives below, with "/<ids>" appended. The third
    // value is targetMs, the time limit at 65,536 IDs.
    m_operations = {
        {"read_dll_file", "read DLL file -> table (source)", 30},
        {"read_dll_bytes", "read DLL bytes -> table (source)", 30},
        {"read_text_file", "read text file -> table (source)", 30},
        {"read_text_bytes", "read text bytes -> table (source)", 30},
        {"merge_dll_file", "merge destination DLL file", 30},
        {"merge_text_file", "merge destination text file", 30},
        {"write_dll_bytes", "write DLL -> bytes", 30},
        {"write_dll_file", "write DLL -> file", 30},
        {"write_text_bytes", "write text -> bytes", 30},
        {"write_text_file", "write text -> file", 30},
        {"write_po_file", "write PO -> file", 150},
        {"write_xliff_file", "write XLIFF -> file", 150},
        {"read_po_source", "read PO file -> table (source)", 150},
        {"read_xliff_source", "read XLIFF file -> table (source)", 150},
        {"merge_po_file", "merge destination PO file", 150},
        {"merge_xliff_file", "merge destination XLIFF file", 150},
        {"auto_fill", "auto-fill (90 % translated)", 20},
        {"find_keystroke", "find keystroke, needle near the end", 10},
        {"find_after_edit", "find keystroke after a translation is edited", 10},
        {"next_empty", "next empty, only the last is empty", 20},
        {"store_move_on", "store and move on (core part)", 5},
        {"check_table", "check every translated record (all checks)", 100},
    };
    // All core scenarios of every size are registered before any window scenario.
    for (auto &[ids, in] : m_sizes)
        registerCore(*in, repetitions);
    for (auto &[ids, in] : m_sizes)
        registerWindow(*in, repetitions);
}

void Scenarios::registerCore(SizeInputs &in, int reps)
{
    const int ids = in.ids;
    // The lambdas capture this pointer instead of copying the module, paths and tables, which all
    // stay owned by m_sizes.
    SizeInputs *p = &in;

    registerScenario("read_dll_file", ids, reps, [p](benchmark::State &state) {
        Stopwatch watch(state);
        for (auto _ : state) {
            // The session is created before start and destroyed after stop, so neither its
            // construction nor its teardown is timed.
            auto session = std::make_unique<TranslationSession>();
            watch.start();
            const bool read = bool(session->OpenSource(p->sourceDll, FileForms::languageDll()));
            watch.stop();
            if (!read) {
                state.SkipWithError("the read failed");
                break;
            }
        }
    });
    // A copy of the source DLL bytes travels with the lambda, so this scenario times parsing
    // without file I/O. The path is passed only as the name of the module.
    const QByteArray dllBytes = in.module.sourceDll();
    registerScenario("read_dll_bytes", ids, reps, [p, dllBytes](benchmark::State &state) {
        Stopwatch watch(state);
        for (auto _ : state) {
            auto table = std::make_unique<RecordTable>();
            watch.start();
            const bool read = bool(readLanguageDllBytes(dllBytes, p->sourceDll, sinkInto(*table, true)));
            watch.stop();
            if (!read) {
                state.SkipWithError("the read failed");
                break;
            }
        }
    });
    registerScenario("read_text_file", ids, reps, [p](benchmark::State &state) {
        Stopwatch watch(state);
        for (auto _ : state) {
            auto session = std::make_unique<TranslationSession>();
            watch.start();
            const bool read = bool(session->OpenSource(p->sourceText, FileForms::languageText()));
            watch.stop();
            if (!read) {
                state.SkipWithError("the read failed");
                break;
            }
        }
    });
    const QByteArray textBytes = in.module.sourceText();
    registerScenario("read_text_bytes", ids, reps, [textBytes](benchmark::State &state) {
        Stopwatch watch(state);
        for (auto _ : state) {
            auto table = std::make_unique<RecordTable>();
            watch.start();
            readLanguageTextBytes(textBytes, sinkInto(*table, true));
            watch.stop();
        }
    });

    // A merge empties every destination first, so it repeats on one table.
    registerScenario("merge_dll_file", ids, reps, [p](benchmark::State &state) {
        TranslationSession session;
        // Every iteration merges the same destination onto this one table. That works because a
        // merge replaces the destinations rather than adding to them.
        session.Records = p->module.sourceTable();
        Stopwatch watch(state);
        for (auto _ : state) {
            watch.start();
            const bool merged = bool(session.MergeDestination(p->destDll, FileForms::languageDll()));
            watch.stop();
            if (!merged) {
                state.SkipWithError("the merge failed");
                break;
            }
        }
        // Checked once after the loop against the empty count addSize took from the merged table.
        // A merge that fills a different set of records fails the whole benchmark.
        if (session.EmptyDestCount != p->expectedEmpty)
            state.SkipWithError("the merge left another number of empty records");
    });
    registerScenario("merge_text_file", ids, reps, [p](benchmark::State &state) {
        TranslationSession session;
        session.Records = p->module.sourceTable();
        Stopwatch watch(state);
        for (auto _ : state) {
            watch.start();
            const bool merged = bool(session.MergeDestination(p->destText, FileForms::languageText()));
            watch.stop();
            if (!merged) {
                state.SkipWithError("the merge failed");
                break;
            }
        }
        if (session.EmptyDestCount != p->expectedEmpty)
            state.SkipWithError("the merge left another number of empty records");
    });

    registerScenario("write_dll_bytes", ids, reps, [p](benchmark::State &state) {
        Stopwatch watch(state);
        for (auto _ : state) {
            watch.start();
            // The image is built in memory only. DoNotOptimize keeps the bytes observable so the
            // build cannot be dropped.
            DllImage image = buildLanguageDll(p->merged, BenchData::DestLangId, BenchData::DestLangName);
            benchmark::DoNotOptimize(image.bytes.data());
            watch.stop();
            if (!image.result.ok)
                state.SkipWithError(qPrintable(image.result.message));
        }
    });
    registerScenario("write_dll_file", ids, reps, [p](benchmark::State &state) {
        // Every iteration overwrites the same file in this size's temporary folder.
        const QString out = QDir(p->dir.path()).filePath(QStringLiteral("written.dll"));
        TranslationSession session;
        session.Records = p->merged;
        // The write takes the destination language ID and name from the session.
        session.Language = {BenchData::DestLangId, BenchData::DestLangName};
        Stopwatch watch(state);
        for (auto _ : state) {
            watch.start();
            const Result r = session.Write(out, FileForms::languageDll()).result;
            watch.stop();
            if (!r.ok)
                state.SkipWithError(qPrintable(r.message));
        }
    });
    registerScenario("write_text_bytes", ids, reps, [p](benchmark::State &state) {
        Stopwatch watch(state);
        for (auto _ : state) {
            watch.start();
            QByteArray bytes = buildLanguageText(p->merged, BenchData::DestLangId, BenchData::DestLangName);
            benchmark::DoNotOptimize(bytes.data());
            watch.stop();
        }
    });
    registerScenario("write_text_file", ids, reps, [p](benchmark::State &state) {
        const QString out = QDir(p->dir.path()).filePath(QStringLiteral("written.txt"));
        TranslationSession session;
        session.Records = p->merged;
        session.Language = {BenchData::DestLangId, BenchData::DestLangName};
        Stopwatch watch(state);
        for (auto _ : state) {
            watch.start();
            const Result r = session.Write(out, FileForms::languageText()).result;
            watch.stop();
            if (!r.ok)
                state.SkipWithError(qPrintable(r.message));
        }
    });

    // PO and XLIFF, exported from the merged table and imported back: as a
    // source, and as a destination merged onto the source table; all through
    // the session and its file forms, as qentra-lang does.
    struct Interchange
    {
        // Benchmark keys for the timed write, the read as a source and the merge, then the file
        // name under the size's temporary folder.
        const char *write, *readSource, *merge, *file;
        const FileForm &form;
    };
    for (const Interchange &x : {Interchange{"write_po_file", "read_po_source", "merge_po_file", "written.po",
                                             FileForms::gettextPo()},
                                 Interchange{"write_xliff_file", "read_xliff_source", "merge_xliff_file",
                                             "written.xlf", FileForms::xliff()}}) {
        // A pointer to the form object itself, not to x, which ends with the loop. The lambdas
        // copy this pointer and use it after the loop.
        const FileForm *form = &x.form;
        const QString out = QDir(p->dir.path()).filePath(QString::fromLatin1(x.file));
        registerScenario(x.write, ids, reps, [p, out, form](benchmark::State &state) {
            TranslationSession session;
            session.Records = p->merged;
            session.Language = {BenchData::DestLangId, BenchData::DestLangName};
            // Only the timed write sets SourceFileName; the import files written below do not.
            session.SourceFileName = p->sourceDll;
            Stopwatch watch(state);
            for (auto _ : state) {
                watch.start();
                const Result r = session.Write(out, *form).result;
                watch.stop();
                if (!r.ok)
                    state.SkipWithError(qPrintable(r.message));
            }
        });
        // The read and merge scenarios load their own import file, written once here. The repeated
        // timed write of out therefore never changes their input.
        const QString in = QDir(p->dir.path()).filePath(QStringLiteral("import-") + QString::fromLatin1(x.file));
        {
            TranslationSession writer;
            writer.Records = p->merged;
            writer.Language = {BenchData::DestLangId, BenchData::DestLangName};
            writer.Write(in, *form);
        }
        registerScenario(x.readSource, ids, reps, [p, in, form](benchmark::State &state) {
            Stopwatch watch(state);
            for (auto _ : state) {
                auto session = std::make_unique<TranslationSession>();
                watch.start();
                const Result r = session->OpenSource(in, *form);
                watch.stop();
                if (!r.ok || session->RecordCount() != p->expectedRecords)
                    state.SkipWithError("the import did not give every record");
            }
        });
        registerScenario(x.merge, ids, reps, [p, in, form](benchmark::State &state) {
            TranslationSession session;
            // Starts from the source table alone, as the DLL and text merges do, so the empty
            // count after the loop is comparable.
            session.Records = p->module.sourceTable();
            Stopwatch watch(state);
            for (auto _ : state) {
                watch.start();
                const bool merged = bool(session.MergeDestination(in, *form));
                watch.stop();
                if (!merged) {
                    state.SkipWithError("the merge failed");
                    break;
                }
            }
            if (session.EmptyDestCount != p->expectedEmpty)
                state.SkipWithError("the merge left another number of empty records");
        });
    }

    registerScenario("auto_fill", ids, reps, [p](benchmark::State &state) {
        TranslationSession session;
        session.Records = p->merged;
        RecordTable &table = session.Records;
        Stopwatch watch(state);
        for (auto _ : state) {
            watch.start();
            // AutoFill returns the rows it filled. Clearing their destination and mark after stop
            // restores the table, so every iteration fills the same rows.
            const QList<int> rows = session.AutoFill();
            watch.stop();
            // An empty result would time a no-op, so the benchmark stops instead.
            if (rows.isEmpty()) {
                state.SkipWithError("auto-fill found nothing to fill");
                break;
            }
            for (int row : rows) {
                table.record(row).dest.clear();
                table.record(row).mark = MarkNone;
            }
        }
    });

    registerScenario("find_keystroke", ids, reps, [p](benchmark::State &state) {
        // The row to expect is found once, untimed, by the plain scan over the same table.
        const int expected = needleRow(p->merged);
        Stopwatch watch(state);
        for (auto _ : state) {
            watch.start();
            const std::optional<int> row = FindRecordRow(p->merged, 1, UpperCased(BenchData::FindNeedle), false);
            watch.stop();
            if (row.value_or(-1) != expected) {
                state.SkipWithError("the needle was not found where it is");
                break;
            }
        }
    });

    // The translator's loop: a translation typed (one row's destination
    // edited), then a search.
    auto edited = std::make_shared<RecordTable>(in.merged);
    registerScenario("find_after_edit", ids, reps, [edited](benchmark::State &state) {
        const int expected = needleRow(*edited);
        const QString needle = UpperCased(BenchData::FindNeedle);
        FindRecordRow(*edited, 1, needle, false); // the keys exist, as after any first search
        Stopwatch watch(state);
        int row = 1;
        for (auto _ : state) {
            // Cycles row through 1 to expected - 1, always above the needle. With expected = 100,
            // row runs 2, 3, …, 99, then 1, 2 again, so the needle row itself is never
            // overwritten.
            row = row % (expected - 1) + 1;
            watch.start();
            // The edit is timed together with the search, as one step of the translator's loop.
            // The text changes with the row.
            edited->SetCellText(row, ColDest, QStringLiteral("Übersetzung %1").arg(row));
            const std::optional<int> found = FindRecordRow(*edited, 1, needle, false);
            watch.stop();
            if (found.value_or(-1) != expected) {
                state.SkipWithError("the needle was not found where it is");
                break;
            }
        }
    });

    // Every record translated but the last one.
    auto lastEmpty = std::make_shared<RecordTable>(in.merged);
    // Every destination becomes "x" except the last, which is emptied. A search for the next empty
    // record from row 1 must therefore walk the whole table.
    for (int row = 1; row <= lastEmpty->RecordCount(); ++row)
        lastEmpty->record(row).dest = row == lastEmpty->RecordCount() ? QString() : QStringLiteral("x");
    registerScenario("next_empty", ids, reps, [lastEmpty](benchmark::State &state) {
        const int last = lastEmpty->RecordCount();
        Stopwatch watch(state);
        for (auto _ : state) {
            watch.start();
            const std::optional<int> row = NextEmptyRow(*lastEmpty, 1);
            watch.stop();
            if (row.value_or(-1) != last) {
                state.SkipWithError("next empty did not reach the last record");
                break;
            }
        }
    });

    // A separate copy, because seeding rewrites source and destination texts.
    auto checked = std::make_shared<RecordTable>(in.merged);
    const int seededFaults = seedCheckFaults(*checked);
    registerScenario("check_table", ids, reps, [checked, seededFaults](benchmark::State &state) {
        Stopwatch watch(state);
        for (auto _ : state) {
            watch.start();
            const std::vector<TranslationChecks::Finding> findings =
                TranslationChecks::checkTable(*checked, TranslationChecks::CheckSet::all());
            watch.stop();
            if (int(findings.size()) != seededFaults) {
                state.SkipWithError("the checks found another number of faults than expected");
                break;
            }
        }
    });

    // What F2 does without the widgets: the memo's text stored in the first
    // record, then the search for the next empty one, which is the last.
    registerScenario("store_move_on", ids, reps, [lastEmpty](benchmark::State &state) {
        // Each run copies the shared table so lastEmpty stays as built. Row 1 is emptied so the
        // store below fills it.
        RecordTable table = *lastEmpty;
        table.record(1).dest.clear();
        const QString memo = QStringLiteral("Übersetzung\nzweite Zeile");
        const int last = table.RecordCount();
        Stopwatch watch(state);
        for (auto _ : state) {
            watch.start();
            table.record(1).dest = LineBreaks::fromMemo(memo);
            table.record(1).mark = MarkTranslated;
            // The search starts at row 1, just filled, so the first empty record it can reach is
            // the last one.
            const std::optional<int> row = NextEmptyRow(table, 1);
            watch.stop();
            if (row.value_or(-1) != last) {
                state.SkipWithError("store and move on did not reach the last record");
                break;
            }
            // Undone after stop, so every iteration stores into an empty row 1 again.
            table.record(1).dest.clear();
            table.record(1).mark = MarkNone;
        }
    });
}
