// 10,000 hits handed from a worker into the results list of the real main window, until the list
// has painted them: as one batch, and as one blocking cross-thread call per cell.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/report_list.h"
#include "app/window_controls.h"
#include "input_files.h"
#include "shown_window.h"
#include "text/codepage.h"
#include "textaccess/json_document.h"

namespace {

using search::ControlId;

// The rows a search makes of the answer: type, name, address.
std::vector<search::Row> HitRows()
{
    textaccess::JsonDocument da;
    da.Load(text::Utf8ToGbk(bench::InputFile("search_answer.json")));
    const int n = da.GetArraySize("result.list");
    std::vector<search::Row> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::string prefix = "result.list[" + std::to_string(i) + "]";
        rows.push_back(
            {da.GetText(prefix + ".tags[0].title"), da.GetText(prefix + ".title"), da.GetText(prefix + ".link")});
    }
    return rows;
}

// Runs `work` on a worker while this (the UI) thread serves its calls; returns when the worker is done.
template <typename Work>
void FromWorker(Work work)
{
    std::atomic<bool> done = false;
    std::thread worker([&] {
        work();
        done = true;
        // Wakes the loop below if it is waiting for events.
        QMetaObject::invokeMethod(
            qApp, [] {}, Qt::QueuedConnection);
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    worker.join();
}

// Lets the view lay out what it was given, then paints the list on the window system.
void Paint(app::ReportListView& list)
{
    QCoreApplication::processEvents();
    list.repaint();
}

class ListFill
{
public:
    ListFill() : window_(QUrl()), rows_(HitRows()) { bench::ShowUntilExposed(window_); }

    void Batch(benchmark::State& state)
    {
        auto& controls = window_.Controls();
        Measure(state, [&] { controls.AppendRows(ControlId::超级列表框1, rows_); });
    }

    // As the search hands its rows over: one block on the UI thread that clears the list and
    // appends, so that rows of an older search cannot slip in between.
    void BatchInUiBlock(benchmark::State& state)
    {
        auto& controls = window_.Controls();
        // The search's rows are its worker's own, made by the parse and moved into the list.
        std::vector<search::Row> rows;
        Measure(
            state,
            [&] {
                controls.RunOnUiThread([&] {
                    controls.DeleteAllRows(ControlId::超级列表框1);
                    controls.AppendRows(ControlId::超级列表框1, std::move(rows));
                });
            },
            [&] { rows = rows_; });
    }

    void PerCell(benchmark::State& state)
    {
        auto& controls = window_.Controls();
        Measure(state, [&] {
            for (const search::Row& row : rows_) {
                const int index = controls.AppendRow(ControlId::超级列表框1);
                for (int column = 0; column < 3; ++column)
                    controls.SetCell(ControlId::超级列表框1, index, column, row[static_cast<std::size_t>(column)]);
            }
        });
    }

    // Times `fill`, run on a worker, from an empty list until the rows are painted; `prepare`
    // runs untimed before each.
    template <typename Fill, typename Prepare = void (*)()>
    void Measure(
        benchmark::State& state, const Fill& fill, const Prepare& prepare = [] {})
    {
        app::ReportListView& list = *window_.List(ControlId::超级列表框1);
        for (auto _ : state) {
            state.PauseTiming();
            Clear(list);
            prepare();
            state.ResumeTiming();
            FromWorker(fill);
            Paint(list);
        }
        Check(state, list);
    }

private:
    void Clear(app::ReportListView& list)
    {
        list.Model()->Clear();
        Paint(list);
    }

    void Check(benchmark::State& state, app::ReportListView& list)
    {
        if (list.Model()->rowCount() != static_cast<int>(rows_.size()))
            state.SkipWithError("the list did not get every row");
    }

    app::MainWindow window_;
    std::vector<search::Row> rows_;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    ListFill fill;
    benchmark::RegisterBenchmark("RowsBatch", [&](benchmark::State& state) {
        fill.Batch(state);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RowsBatchInUiBlock", [&](benchmark::State& state) {
        fill.BatchInUiBlock(state);
    })->Unit(benchmark::kMillisecond);
    // Tens of seconds for one pass: the window repaints between the calls. Once is enough.
    benchmark::RegisterBenchmark("RowsPerCellCalls", [&](benchmark::State& state) { fill.PerCell(state); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
