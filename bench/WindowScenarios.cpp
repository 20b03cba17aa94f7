// The window scenarios: the real main window on the offscreen platform, its
// commands called as the menu would call them, the file dialog answered
// through the dialog seam. Each timing runs from the dialog's answer (or the
// key) until the event queue is empty, so the first record is shown and
// painted when the clock stops.
#include "bench/BenchScenarios.h"

#include "widgets/DialogSeam.h"
#include "app/unMain.h"
#include "records/Navigation.h"
#include "widgets/RecordGrid.h"
#include "widgets/RecordModel.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include "bench/Stopwatch.h"

#include <benchmark/benchmark.h>

namespace {

// A single processEvents pass, called after each command so that queued updates are handled before
// the clock stops or a check reads the window.
void settle()
{
    QCoreApplication::processEvents();
}

// Test mode is set and the record of dialogs cleared before the window is built, so its dialogs go
// through the seam from the start.
std::unique_ptr<TfrmMain> shownWindow()
{
    DialogSeam::setTestMode(true);
    DialogSeam::clearShown();
    auto w = std::make_unique<TfrmMain>();
    w->show();
    settle();
    return w;
}

// Runs one open command on the seam's answer; false (and the reason on the
// benchmark) when the window reported anything.
bool open(benchmark::State &state, TfrmMain &w, void (TfrmMain::*command)(QObject *), const QString &path)
{
    DialogSeam::clearShown();
    DialogSeam::setNextFileName(path);
    (w.*command)(nullptr);
    settle();
    // An OpenFile entry is the seam answering the file dialog itself; any other entry last in the
    // list is a message the window showed, and its text becomes the error. Only the last entry is
    // examined.
    if (!DialogSeam::shown().isEmpty() && DialogSeam::shown().back().kind != DialogSeam::Kind::OpenFile) {
        state.SkipWithError(qPrintable(DialogSeam::shown().back().text));
        return false;
    }
    return true;
}

// The window with the source opened and the destination merged, or null
// (and the reason on the benchmark) when the window does not hold them.
std::unique_ptr<TfrmMain> mergedWindow(benchmark::State &state, SizeInputs *p)
{
    auto w = shownWindow();
    if (!open(state, *w, &TfrmMain::pmi_OpenSourceFromDLLClick, p->sourceDll)
        || !open(state, *w, &TfrmMain::pmi_OpenDestFromDLLClick, p->destDll))
        return nullptr;
    // Besides raising no message, the window must hold exactly the expected numbers of records and
    // of empty destinations.
    if (w->RecordCount() != p->expectedRecords || w->Records.CountEmptyDestinations() != p->expectedEmpty) {
        state.SkipWithError("the window does not hold the opened module");
        return nullptr;
    }
    return w;
}

void openTimed(benchmark::State &state, SizeInputs *p, bool source, bool dll)
{
    // source picks the source or destination command, dll the DLL or text file. For a destination,
    // the source DLL is opened first without timing. Every iteration re-runs the same command on
    // the same window, so iterations after the first open over a table already loaded.
    auto w = shownWindow();
    if (!source && !open(state, *w, &TfrmMain::pmi_OpenSourceFromDLLClick, p->sourceDll))
        return;
    const auto command = source ? (dll ? &TfrmMain::pmi_OpenSourceFromDLLClick : &TfrmMain::pmi_OpenSourceFromTextClick)
                                : (dll ? &TfrmMain::pmi_OpenDestFromDLLClick : &TfrmMain::pmi_OpenDestFromTextClick);
    const QString path = source ? (dll ? p->sourceDll : p->sourceText) : (dll ? p->destDll : p->destText);
    Stopwatch watch(state);
    for (auto _ : state) {
        DialogSeam::clearShown();
        // The seam's answer is set before the clock starts, so only the command and settling are
        // timed.
        DialogSeam::setNextFileName(path);
        watch.start();
        (w.get()->*command)(nullptr);
        settle();
        watch.stop();
        if (!DialogSeam::shown().isEmpty() && DialogSeam::shown().back().kind != DialogSeam::Kind::OpenFile) {
            state.SkipWithError(qPrintable(DialogSeam::shown().back().text));
            return;
        }
    }
    // Checked once after the loop. Record count and SourceCount must match; destinations must also
    // match EmptyDestCount. Row 1 must be current except after a destination DLL merge, where the
    // current row is not checked.
    if (w->RecordCount() != p->expectedRecords || w->SourceCount != p->expectedRecords)
        state.SkipWithError("the window holds another number of records");
    else if (!source && w->EmptyDestCount != p->expectedEmpty)
        state.SkipWithError("the window counts another number of empty records");
    else if (w->CurrentRow() != 1 && (source || !dll))
        state.SkipWithError("the first record is not shown");
}

// A window holding the merged module, every record translated except the
// first and the last; the first is current.
std::unique_ptr<TfrmMain> windowWithTwoEmpty(benchmark::State &state, SizeInputs *p)
{
    auto w = mergedWindow(state, p);
    if (!w)
        return nullptr;
    const int last = w->RecordCount();
    // Rows run from 1 to RecordCount. With 100 records, rows 1 and 100 are emptied and unmarked,
    // and every empty destination among rows 2 to 99 gets "x" marked translated; rows already
    // translated are left alone.
    for (int row = 1; row <= last; ++row) {
        if (row == 1 || row == last) {
            w->Session.SetCellText(row, ColDest, QString());
            w->Session.SetMark(row, MarkNone);
        } else if (w->Records.record(row).dest.isEmpty()) {
            w->Session.SetCellText(row, ColDest, QStringLiteral("x"));
            w->Session.SetMark(row, MarkTranslated);
        }
    }
    w->SelectRow(1);
    settle();
    return w;
}

} // namespace

void Scenarios::registerWindow(SizeInputs &in, int reps)
{
    // The operation list is filled once per process, although registerWindow runs again for each
    // SizeInputs; the scenarios themselves are registered on every call.
    static bool listed = false;
    if (!listed) {
        listed = true;
        m_operations.push_back({"win_open_source_dll", "window: open source DLL, first record shown", 150});
        m_operations.push_back({"win_open_source_text", "window: open source text, first record shown", 150});
        m_operations.push_back({"win_open_dest_dll", "window: open destination DLL (merge)", 150});
        m_operations.push_back({"win_open_dest_text", "window: open destination text (merge)", 150});
        m_operations.push_back({"win_store_move_on", "window: F2 store and move on to the last", 5});
        m_operations.push_back({"win_next_empty", "window: F3 next empty, only the last", 20});
        m_operations.push_back({"win_find_keystroke", "window: find keystroke, needle near the end", 10});
        m_operations.push_back({"win_auto_fill", "window: auto-fill (90 % translated)", 20});
        m_operations.push_back({"win_repaint_grid", "window: repaint the grid's screen of records", 5});
    }
    const int ids = in.ids;
    // The lambdas keep this pointer, so in must outlive the benchmark run.
    SizeInputs *p = &in;

    registerScenario("win_open_source_dll", ids, reps, [p](benchmark::State &s) { openTimed(s, p, true, true); });
    registerScenario("win_open_source_text", ids, reps, [p](benchmark::State &s) { openTimed(s, p, true, false); });
    registerScenario("win_open_dest_dll", ids, reps, [p](benchmark::State &s) { openTimed(s, p, false, true); });
    registerScenario("win_open_dest_text", ids, reps, [p](benchmark::State &s) { openTimed(s, p, false, false); });

    registerScenario("win_store_move_on", ids, reps, [p](benchmark::State &state) {
        auto w = windowWithTwoEmpty(state, p);
        if (!w)
            return;
        const int last = w->RecordCount();
        Stopwatch watch(state);
        // Each iteration types a two-line translation outside the clock and times F2. It then
        // requires the last row to be current and record 1 to hold a destination. Record 1 is then
        // emptied, unmarked and selected again, so every iteration starts from the same state.
        for (auto _ : state) {
            w->memTranslation->setPlainText(QStringLiteral("Übersetzung\nzweite Zeile"));
            settle();
            watch.start();
            w->Action_Save_Next_EmptyExecute(nullptr);
            settle();
            watch.stop();
            if (w->CurrentRow() != last || w->Records.record(1).dest.isEmpty()) {
                state.SkipWithError("F2 did not store the first record and move to the last");
                return;
            }
            w->Session.SetCellText(1, ColDest, QString());
            w->Session.SetMark(1, MarkNone);
            w->SelectRow(1);
            settle();
        }
    });

    registerScenario("win_next_empty", ids, reps, [p](benchmark::State &state) {
        auto w = windowWithTwoEmpty(state, p);
        if (!w)
            return;
        // Only the last record is empty.
        w->Session.SetCellText(1, ColDest, QStringLiteral("x"));
        // F3 from row 1 must land on the last row; row 1 is reselected outside the clock for the
        // next iteration.
        const int last = w->RecordCount();
        Stopwatch watch(state);
        for (auto _ : state) {
            watch.start();
            w->Action_Next_EmptyExecute(nullptr);
            settle();
            watch.stop();
            if (w->CurrentRow() != last) {
                state.SkipWithError("F3 did not reach the last record");
                return;
            }
            w->SelectRow(1);
            settle();
        }
    });

    registerScenario("win_find_keystroke", ids, reps, [p](benchmark::State &state) {
        auto w = mergedWindow(state, p);
        if (!w)
            return;
        // expected is the first row matching the upper-cased needle, or stays -1 when no row
        // matches.
        int expected = -1;
        for (int row = 1; row <= w->RecordCount() && expected < 0; ++row)
            if (RowMatches(w->Records, row, UpperCased(BenchData::FindNeedle)))
                expected = row;
        // The needle is split: all but its last character is set beforehand with signals blocked,
        // and the last is inserted under the clock. For "ABCD", "ABC" is set and "D" typed, so
        // only the final search is timed.
        const QString typed = BenchData::FindNeedle.chopped(1);
        const QString last = BenchData::FindNeedle.right(1);
        Stopwatch watch(state);
        for (auto _ : state) {
            {
                // The letters typed before, without their searches.
                const QSignalBlocker blocker(w->Edit_Find);
                w->Edit_Find->setText(typed);
            }
            // Reselecting row 1 each time makes the search travel from the top to expected again.
            w->SelectRow(1);
            settle();
            watch.start();
            w->Edit_Find->insert(last);
            settle();
            watch.stop();
            if (w->CurrentRow() != expected) {
                state.SkipWithError("the keystroke did not select the record with the needle");
                return;
            }
        }
    });

    // What every jump to a far record costs on top of its search: a screen
    // of cells never drawn before.
    registerScenario("win_repaint_grid", ids, reps, [p](benchmark::State &state) {
        auto w = mergedWindow(state, p);
        if (!w)
            return;
        // far is the middle row; with 10,000 records it is row 5,000. repaint() paints at once, so
        // no settle is needed inside the clock.
        const int far = w->RecordCount() / 2;
        w->SelectRow(far);
        settle();
        QWidget *cells = w->sgData->viewport();
        Stopwatch watch(state);
        for (auto _ : state) {
            watch.start();
            cells->repaint();
            watch.stop();
        }
        if (w->CurrentRow() != far || !cells->isVisible())
            state.SkipWithError("the grid does not show the record chosen");
    });

    registerScenario("win_auto_fill", ids, reps, [p](benchmark::State &state) {
        auto w = mergedWindow(state, p);
        if (!w)
            return;
        // The empty rows are collected once before the loop. Each iteration times the auto-fill,
        // counts how many of those rows received a destination, then empties and unmarks them all
        // again. This keeps the next iteration's empty rows the same; nothing filled counts as an
        // error.
        std::vector<int> emptyRows;
        for (int row = 1; row <= w->RecordCount(); ++row)
            if (w->Records.record(row).dest.isEmpty())
                emptyRows.push_back(row);
        Stopwatch watch(state);
        for (auto _ : state) {
            watch.start();
            w->AutoFillTheSameRecords1Click(nullptr);
            settle();
            watch.stop();
            int filled = 0;
            for (int row : emptyRows) {
                filled += w->Records.record(row).dest.isEmpty() ? 0 : 1;
                w->Session.SetCellText(row, ColDest, QString());
                w->Session.SetMark(row, MarkNone);
            }
            settle();
            if (filled == 0) {
                state.SkipWithError("auto-fill filled nothing");
                return;
            }
        }
    });
}

// The peak-memory child of mode "window": the window opens the source DLL,
// then merges the destination DLL, as a translator would.
int windowPeakMemoryChild(const QDir &dir, void (*report)(const char *))
{
    // Unlike open(), messages from the window are not checked here. Only an empty table after the
    // source step fails, returning 1 before "source" and "merged" are printed; the merge's outcome
    // is not checked.
    auto w = shownWindow();
    report("start");
    DialogSeam::setNextFileName(dir.filePath(QStringLiteral("source.dll")));
    w->pmi_OpenSourceFromDLLClick(nullptr);
    settle();
    if (w->RecordCount() == 0)
        return 1;
    report("source");
    DialogSeam::setNextFileName(dir.filePath(QStringLiteral("dest.dll")));
    w->pmi_OpenDestFromDLLClick(nullptr);
    settle();
    report("merged");
    return 0;
}
