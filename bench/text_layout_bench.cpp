// What the UI thread spends on texts a service chooses: 3,000 hits (fewer of the longest texts)
// whose three cells all hold one kind of hostile text (colour flags, skin tones, ZWJ families, keycaps, a letter with
// 100,000 combining marks, plain Chinese), listed until painted, redrawn, scrolled a page, hovered for a tooltip; and
// the name label written and painted. Each is one row of the benchmark table, to be read against the 16 ms of one
// frame.
#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <string>
#include <vector>

#include "app/control_names.h"
#include "app/main_window.h"
#include "app/report_list.h"
#include "app/window_controls.h"
#include "shown_window.h"

namespace {

using search::ControlId;

struct Kind
{
    const char* name;
    QString text;
};

QString Repeated(const QString& unit, int count)
{
    QString result;
    result.reserve(unit.size() * count);
    for (int i = 0; i < count; ++i)
        result += unit;
    return result;
}

std::vector<Kind> Kinds()
{
    return {
        {"flags_1000", Repeated(QString::fromUtf8("\U0001F1E8\U0001F1F3"), 1000)},
        {"skin_tones_1000", Repeated(QString::fromUtf8("\U0001F44D\U0001F3FD"), 1000)},
        {"zwj_families_500",
         Repeated(QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"), 500)},
        {"keycaps_1000", Repeated(QString::fromUtf8("1\uFE0F\u20E3"), 1000)},
        {"combining_marks_100000", QStringLiteral("a") + QString(100000, QChar(0x0301))},
        {"chinese_4000", QString(4000, QChar(0x957F))},
    };
}

void ProcessEvents()
{
    QCoreApplication::processEvents();
}

class TheWindow
{
public:
    static TheWindow& Get()
    {
        if (!Slot())
            Slot().reset(new TheWindow);
        return *Slot();
    }
    // Widgets must go before the application object: main ends the window first.
    static void Close() { Slot().reset(); }

    app::MainWindow& Main() { return window_; }
    app::ReportListView& Hits() { return *window_.List(ControlId::超级列表框1); }

    // 3,000 hits whose cells all hold `text`, as a search's worker makes them; fewer of a long
    // text (64 MB of cells, at least a hundred hits: several pages of the list).
    static std::vector<search::Row> Rows(const QString& text)
    {
        const text::Text cell = app::ToText(text);
        const std::size_t count = std::clamp<std::size_t>((std::size_t{64} << 20) / (3 * cell.size() + 1), 100, 3000);
        return std::vector<search::Row>(count, {cell, cell, cell});
    }

    void Clear() { window_.Controls().DeleteAllRows(ControlId::超级列表框1); }
    void Append(std::vector<search::Row> rows)
    {
        window_.Controls().AppendRows(ControlId::超级列表框1, std::move(rows));
    }

    void Fill(const QString& text)
    {
        Clear();
        Append(Rows(text));
    }

private:
    TheWindow() : window_(QUrl()) { bench::ShowUntilExposed(window_); }
    static std::unique_ptr<TheWindow>& Slot()
    {
        static std::unique_ptr<TheWindow> window;
        return window;
    }

    app::MainWindow window_;
};

// Listing: the rows handed over, until the list has painted them.
void List(benchmark::State& state, QString text)
{
    TheWindow& window = TheWindow::Get();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<search::Row> rows = TheWindow::Rows(text);
        window.Clear();
        ProcessEvents();
        window.Hits().viewport()->repaint();
        state.ResumeTiming();
        // The list lays the rows out and paints them as the event loop goes on.
        window.Append(std::move(rows));
        ProcessEvents();
    }
}

void Redraw(benchmark::State& state, QString text)
{
    TheWindow& window = TheWindow::Get();
    window.Fill(text);
    ProcessEvents();
    window.Hits().viewport()->repaint();
    for (auto _ : state)
        window.Hits().viewport()->repaint();
}

// A page further down: rows never painted before.
void ScrollPage(benchmark::State& state, QString text)
{
    TheWindow& window = TheWindow::Get();
    window.Fill(text);
    ProcessEvents();
    QScrollBar* bar = window.Hits().verticalScrollBar();
    for (auto _ : state) {
        state.PauseTiming();
        if (bar->value() + 2 * bar->pageStep() > bar->maximum())
            bar->setValue(0);
        ProcessEvents();
        window.Hits().viewport()->repaint();
        state.ResumeTiming();
        bar->setValue(bar->value() + bar->pageStep());
        ProcessEvents();
    }
}

// The tooltip event over a name cell until the tooltip has been shown and painted.
void Hover(benchmark::State& state, QString text)
{
    TheWindow& window = TheWindow::Get();
    window.Fill(text);
    ProcessEvents();
    app::ReportListView& hits = window.Hits();
    const QPoint at = hits.visualRect(hits.model()->index(1, 1)).center();
    for (auto _ : state) {
        QHelpEvent help(QEvent::ToolTip, at, hits.viewport()->mapToGlobal(at));
        QApplication::sendEvent(hits.viewport(), &help);
        ProcessEvents();
        state.PauseTiming();
        // Another tip between, so each hover lays its tip out afresh.
        QToolTip::showText(hits.viewport()->mapToGlobal(at), QStringLiteral("x"), hits.viewport());
        ProcessEvents();
        state.ResumeTiming();
    }
}

// The name label written by the detail load (the text converted on its worker) and painted.
void Label(benchmark::State& state, QString text)
{
    TheWindow& window = TheWindow::Get();
    const text::Text caption = app::ToText(text);
    QLabel* name = window.Main().Label(ControlId::透明1);
    for (auto _ : state) {
        window.Main().Controls().WriteCaption(ControlId::透明1, caption);
        name->repaint();
        state.PauseTiming();
        window.Main().Controls().WriteCaption(ControlId::透明1, {});
        name->repaint();
        state.ResumeTiming();
    }
}

// The whole window repainted with every list and label holding the text.
void Window(benchmark::State& state, QString text)
{
    TheWindow& window = TheWindow::Get();
    app::MainWindow& main = window.Main();
    const text::Text value = app::ToText(text);
    window.Fill(text);
    for (ControlId list : {ControlId::超级列表框2, ControlId::超级列表框3}) {
        main.Controls().DeleteAllRows(list);
        main.Controls().AppendRows(list, std::vector<search::Row>(100, {value, value}));
    }
    for (ControlId label : {ControlId::透明1, ControlId::透明2, ControlId::透明标签2, ControlId::透明标签3,
                            ControlId::透明标签4, ControlId::透明标签1})
        main.Controls().WriteCaption(label, value);
    ProcessEvents();
    main.repaint();
    for (auto _ : state)
        main.repaint();
    for (ControlId list : {ControlId::超级列表框2, ControlId::超级列表框3})
        main.Controls().DeleteAllRows(list);
    for (ControlId label : {ControlId::透明1, ControlId::透明2, ControlId::透明标签2, ControlId::透明标签3,
                            ControlId::透明标签4, ControlId::透明标签1})
        main.Controls().WriteCaption(label, {});
}

void Register()
{
    for (const Kind& kind : Kinds()) {
        const std::string name = kind.name;
        benchmark::RegisterBenchmark(("TextLayout/list/" + name).c_str(), List, kind.text)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("TextLayout/redraw/" + name).c_str(), Redraw, kind.text)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("TextLayout/scroll/" + name).c_str(), ScrollPage, kind.text)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("TextLayout/hover/" + name).c_str(), Hover, kind.text)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("TextLayout/label/" + name).c_str(), Label, kind.text)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("TextLayout/window/" + name).c_str(), Window, kind.text)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TheWindow::Close();
    return 0;
}
