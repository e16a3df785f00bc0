// The program with its search logic, driven through a search of 10,000 hits, a detail load, and
// both at once, against the service in QUVARIN_SERVICE_BASE (window_probe serves one). Measures
// the longest gap between event-loop iterations in each phase and the peak memory, and prints
// "name <number> ms|MB" lines on stdout, then "done". With the argument "idle" it only starts,
// for the start-up figures. With "soak SEED ACTIONS KEYWORDS PAGES" (comma-separated keywords to
// search for and page paths under the service's base) it runs a seeded random mix of searches and
// detail loads, overlapping or not, and prints its resident memory at rest before the first one
// and 30 s after the last one has ended.

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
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

double StatusMb(const char* field)
{
    const std::string name = field;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(name, 0) == 0)
            return std::stod(line.substr(name.size())) / 1024.0;
    }
    return 0;
}

double PeakRssMb()
{
    return StatusMb("VmHWM:");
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
            // A search supersedes a detail load under way, so the page is chosen after it starts.
            {"ui_gap_search_and_detail",
             [this] {
                 const text::Text address = controls_.GetCell(ControlId::超级列表框1, 1, 2);
                 Search();
                 controls_.WriteContent(ControlId::跳转地址, address);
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

std::vector<std::string> SplitAtCommas(const std::string& list)
{
    std::vector<std::string> items;
    std::stringstream stream(list);
    for (std::string item; std::getline(stream, item, ',');) {
        if (!item.empty())
            items.push_back(item);
    }
    return items;
}

struct SoakPlan
{
    unsigned seed = 1;
    int actions = 0;
    std::vector<std::string> keywords;
    std::vector<std::string> pages; // paths under the service's base
};

// The seeded soak: each action is a search or a detail load started through the window's own
// events; the next one follows after a random pause, half the time only once all work has ended,
// otherwise while the last one may still run (and is superseded or runs beside it).
class SoakScenario : public QObject
{
public:
    SoakScenario(search::Controls& controls, search::SearchClient& client, SoakPlan plan, std::string base)
        : controls_(controls), client_(client), plan_(std::move(plan)), base_(std::move(base)), random_(plan_.seed)
    {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
    }

    void Start()
    {
        phase_ = Phase::Settling;
        Poll();
    }

private:
    enum class Phase { Settling, Acting, Ending, Resting };
    using Duration = std::chrono::milliseconds;

    bool Idle()
    {
        app::MainWindow* window = FindWindow();
        return client_.WaitIdle(Duration(0)) && (window == nullptr || window->BusyCount() == 0);
    }

    void Poll(Duration after = Duration(20)) { timer_.start(after); }

    void Step()
    {
        switch (phase_) {
        case Phase::Settling:
            // The start-up work has ended (the counter host stays silent, so no worker waits on
            // it for long): the level everything is compared with.
            if (!Idle())
                return Poll();
            if (!settledOnce_) {
                settledOnce_ = true;
                return Poll(Duration(2000));
            }
            Print("soak_idle", StatusMb("VmRSS:"), "MB");
            phase_ = Phase::Acting;
            return Poll(Duration(0));
        case Phase::Acting:
            if (waitForIdle_ && !Idle())
                return Poll();
            if (done_ == plan_.actions) {
                phase_ = Phase::Ending;
                return Poll();
            }
            Act();
            return;
        case Phase::Ending:
            if (!Idle())
                return Poll();
            Print("soak_peak", PeakRssMb(), "MB");
            Print("soak_settled", StatusMb("VmRSS:"), "MB");
            phase_ = Phase::Resting;
            return Poll(Duration(30000));
        case Phase::Resting:
            Print("soak_rest", StatusMb("VmRSS:"), "MB");
            std::printf("done\n");
            std::fflush(stdout);
            if (app::MainWindow* window = FindWindow())
                window->close();
            return;
        }
    }

    void Act()
    {
        ++done_;
        const bool detail = !plan_.pages.empty() && (plan_.keywords.empty() || Chance(0.4));
        if (detail) {
            const std::string& page = plan_.pages[Pick(plan_.pages.size())];
            controls_.WriteContent(ControlId::跳转地址, base_ + page);
        } else {
            controls_.WriteContent(ControlId::编辑框1, plan_.keywords[Pick(plan_.keywords.size())]);
            client_.OnSearchClicked();
        }
        waitForIdle_ = Chance(0.5);
        Poll(Duration(std::uniform_int_distribution<int>(0, 800)(random_)));
    }

    bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }
    std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

    search::Controls& controls_;
    search::SearchClient& client_;
    SoakPlan plan_;
    std::string base_;
    std::mt19937 random_;
    QTimer timer_;
    Phase phase_ = Phase::Settling;
    bool settledOnce_ = false;
    bool waitForIdle_ = false;
    int done_ = 0;
};

// The search logic as the program wires it, with the scenario started once the window is up.
class DrivenHandlers : public search::SearchClient
{
public:
    enum class Mode { Idle, Phases, Soak };

    DrivenHandlers(search::Controls& controls, const search::Settings& settings, app::ProgramState& state, Mode mode,
                   const SoakPlan& plan)
        : SearchClient(controls, settings, state.CounterPageText, state.AttachSkin), mode_(mode),
          scenario_(controls, *this), soak_(controls, *this, plan, settings.serviceBase)
    {
    }

    void OnMainWindowCreated() override
    {
        SearchClient::OnMainWindowCreated();
        if (mode_ == Mode::Phases)
            QTimer::singleShot(500, &scenario_, [this] { scenario_.Start(); });
        else if (mode_ == Mode::Soak)
            soak_.Start();
    }

private:
    Mode mode_;
    Scenario scenario_;
    SoakScenario soak_;
};

} // namespace

int main(int argc, char** argv)
{
    using Mode = DrivenHandlers::Mode;
    Mode mode = Mode::Phases;
    SoakPlan plan;
    if (argc > 1 && std::strcmp(argv[1], "idle") == 0) {
        mode = Mode::Idle;
    } else if (argc > 5 && std::strcmp(argv[1], "soak") == 0) {
        mode = Mode::Soak;
        plan.seed = static_cast<unsigned>(std::stoul(argv[2]));
        plan.actions = std::stoi(argv[3]);
        plan.keywords = SplitAtCommas(argv[4]);
        plan.pages = SplitAtCommas(argv[5]);
    }
    // The window takes no arguments of its own.
    argc = 1;
    // Started as the program starts, skin included: without it the style paints the group boxes
    // from a picture, whose reading loads every image plugin before the first paint.
    app::SetProgramIdentity();
    return app::RunInstalledProgram(
        argc, argv,
        [mode, &plan](search::Controls& controls, app::ProgramState& state, const search::Settings& settings) {
            return std::make_unique<DrivenHandlers>(controls, settings, state, mode, plan);
        });
}
