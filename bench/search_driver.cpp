// The program with its search logic, driven through a search of 10,000 hits, a detail load, and
// both at once, against the service in QUVARIN_SERVICE_BASE (window_probe serves one). Measures
// the longest gap between event-loop iterations in each phase and the peak memory, and prints
// "name <number> ms|MB" lines on stdout, then "done". With the argument "idle" it only starts,
// for the start-up figures.

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/installed_program.h"
#include "app/main_window.h"
#include "app/program_identity.h"
#include "app/startup.h"
#include "search/search_client.h"
#include "search/settings.h"
#include "text/codepage.h"

namespace {

using Clock = std::chrono::steady_clock;
using search::ControlId;

double PeakRssMb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

void Print(const std::string& name, double value, const char* unit)
{
    std::printf("%s %.2f %s\n", name.c_str(), value, unit);
    std::fflush(stdout);
}

app::MainWindow* FindWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<app::MainWindow*>(widget))
            return window;
    }
    return nullptr;
}

// The phases, one after the other. Each starts work through the window's own events and ends when
// the window is no longer busy and its lists hold what the phase asked for. A zero timer ticks on
// every event-loop iteration; the longest time between two ticks is the phase's gap.
class Scenario : public QObject
{
public:
    explicit Scenario(search::Controls& controls, search::EventHandlers& handlers)
        : controls_(controls), handlers_(handlers)
    {
        ticker_.setInterval(0);
        connect(&ticker_, &QTimer::timeout, this, [this] { Tick(); });
    }

    void Start()
    {
        // Start-up has settled: its workers ran into the silent counter host.
        Print("rss_idle_with_search", PeakRssMb(), "MB");
        phases_ = {
            {"ui_gap_search", [this] { Search(); }, [this] { return HitsShown(); }},
            {"ui_gap_detail", [this] { LoadDetail(0); }, [this] { return LinksShown(); }},
            {"ui_gap_search_and_detail",
             [this] {
                 LoadDetail(1);
                 Search();
             },
             [this] { return HitsShown() && LinksShown(); }},
        };
        Begin();
    }

private:
    struct Phase
    {
        std::string name;
        std::function<void()> start;
        std::function<bool()> finished;
    };

    void Search()
    {
        controls_.WriteContent(ControlId::编辑框1, text::Utf8ToGbk("\xE7\x94\xB5\xE5\xBD\xB1"));
        handlers_.OnSearchClicked();
    }

    // Writing the address is the window's event that loads the page.
    void LoadDetail(int hit)
    {
        controls_.WriteContent(ControlId::跳转地址, controls_.GetCell(ControlId::超级列表框1, hit, 2));
    }

    bool HitsShown() { return !controls_.GetCell(ControlId::超级列表框1, 9999, 0).empty(); }
    bool LinksShown() { return !controls_.GetCell(ControlId::超级列表框2, 0, 0).empty(); }

    void Begin()
    {
        const Phase& phase = phases_[current_];
        longest_ = {};
        begun_ = Clock::now();
        phase.start();
        last_ = Clock::now();
        ticker_.start();
    }

    void Tick()
    {
        const Clock::time_point now = Clock::now();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
        const Phase& phase = phases_[current_];
        app::MainWindow* window = FindWindow();
        const bool busy = window != nullptr && window->BusyCount() > 0;
        if (!busy && phase.finished()) {
            ticker_.stop();
            Print(phase.name, std::chrono::duration<double, std::milli>(longest_).count(), "ms");
            worst_ = std::max(worst_, longest_);
            if (current_ == 0)
                Print("rss_after_search", PeakRssMb(), "MB");
            if (++current_ < phases_.size()) {
                Begin();
                return;
            }
            Print("ui_longest_gap", std::chrono::duration<double, std::milli>(worst_).count(), "ms");
            Print("rss_after_search_and_detail", PeakRssMb(), "MB");
            Finish();
            return;
        }
        if (now - begun_ > std::chrono::seconds(30)) {
            std::fprintf(stderr, "search_driver: %s did not finish\n", phase.name.c_str());
            ticker_.stop();
            Finish();
        }
    }

    void Finish()
    {
        std::printf("done\n");
        std::fflush(stdout);
        if (app::MainWindow* window = FindWindow())
            window->close();
    }

    search::Controls& controls_;
    search::EventHandlers& handlers_;
    QTimer ticker_;
    std::vector<Phase> phases_;
    std::size_t current_ = 0;
    Clock::time_point begun_;
    Clock::time_point last_;
    Clock::duration longest_{};
    Clock::duration worst_{};
};

// The search logic as the program wires it, with the scenario started once the window is up.
class DrivenHandlers : public search::SearchClient
{
public:
    DrivenHandlers(search::Controls& controls, search::Settings settings, app::ProgramState& state, bool drive)
        : SearchClient(controls, std::move(settings), state.CounterPageText, state.AttachSkin), drive_(drive),
          scenario_(controls, *this)
    {
    }

    void OnMainWindowCreated() override
    {
        SearchClient::OnMainWindowCreated();
        if (drive_)
            QTimer::singleShot(500, &scenario_, [this] { scenario_.Start(); });
    }

private:
    bool drive_;
    Scenario scenario_;
};

} // namespace

int main(int argc, char** argv)
{
    const bool drive = !(argc > 1 && std::strcmp(argv[1], "idle") == 0);
    // Started as the program starts, skin included: without it the style paints the group boxes
    // from a picture, whose reading loads every image plugin before the first paint.
    app::SetProgramIdentity();
    return app::RunInstalledProgram(
        argc, argv, [drive](search::Controls& controls, app::ProgramState& state, const search::Settings& settings) {
            return std::make_unique<DrivenHandlers>(controls, settings, state, drive);
        });
}
