// From showing a window on the library to the first input it handles: a key
// posted as soon as the window system has activated the window waits behind
// everything the window does on being shown (opening the library, the grid's
// first screen, the first paint), as the operator's first key would.
#include "bench/BenchLibrary.h"
#include "bench/BenchStudios.h"
#include "library_search/engine/SearchEngine.h"
#include "library_search/ui/TGrpListForm.h"
#include "library_search/ui/TSearchEngineForm.h"
#include "platform/dbase/Cursor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTableView>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <optional>
#include <string>

namespace {

using namespace kelvo;

constexpr int kTimeoutMs = 60000;

// Posts the key when the window is first activated and notes when the
// window receives it.
class FirstInput final : public QObject
{
public:
    explicit FirstInput(QWidget* window) : m_window(window) { window->installEventFilter(this); }

    // Shows the window (and activates it, as the programs do) and waits
    // until the key arrived; milliseconds, or -1 when it never did.
    double showAndWait(const std::function<void()>& show)
    {
        m_clock.start();
        show();
        return bench::runUntil([this] { return m_handledMs >= 0; }, kTimeoutMs) ? m_handledMs : -1;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate && !m_posted) {
            m_posted = true;
            QCoreApplication::postEvent(
                m_window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier));
        } else if (event->type() == QEvent::KeyPress && m_posted && m_handledMs < 0 &&
                   static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift) {
            m_handledMs = double(m_clock.nsecsElapsed()) / 1e6;
        }
        return false;
    }

private:
    QWidget* m_window;
    QElapsedTimer m_clock;
    bool m_posted = false;
    double m_handledMs = -1;
};

void report(benchmark::State& state, double ms)
{
    if (ms < 0)
        state.SkipWithError("the window never handled the key");
    else
        state.SetIterationTime(ms / 1000.0);
}

void quillonShown(benchmark::State& state, std::uint32_t rows)
{
    bench::BenchSuite suite;
    suite.useLibrary(rows);
    int gridRows = 0;
    for (auto _ : state) {
        bench::QuillonStudio studio(suite.root());
        FirstInput input(&studio.form);
        // As the program shows it: without a window manager the window may
        // never be activated, so the activation is queued too.
        report(state, input.showAndWait([&] {
            studio.form.show();
            studio.form.activateWindow();
            QTimer::singleShot(0, &studio.form, &quillon::TCartForm::FormActivate);
        }));
        gridRows =
            studio.form.findChild<QTableView*>(QStringLiteral("DBGridTitles"))->model()->rowCount();
        studio.engine.close();
    }
    state.counters["rows"] = rows;
    state.counters["grid_rows"] = gridRows;
    state.counters["rss_anon_MiB"] = bench::anonymousMiB();
}

void searchFormShown(benchmark::State& state, std::uint32_t rows)
{
    SystemClock clock;
    for (auto _ : state) {
        // The host program holds its library open before it shows the form.
        auto session = bench::benchSession(clock);
        dbase::Cursor library(*session, QString(), bench::benchLibrary(rows).table);
        library.setIndexName(QStringLiteral("ARTIST"));
        library.open();
        // Shelfmark's form, whose main window lists the whole library.
        SearchEngine engine(searchSettings(StudioProgram::Shelfmark), library,
                            [] { return QString(); });
        QWidget host;
        DeferredDialogs dialogs;
        TGrpListForm printedList(*session, clock);
        TSearchEngineForm form(engine, &printedList, dialogs, &host);
        FirstInput input(&form);
        report(state, input.showAndWait([&] {
            form.show();
            form.activateWindow();
        }));
    }
    state.counters["rows"] = rows;
    state.counters["rss_anon_MiB"] = bench::anonymousMiB();
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen, on the paced fake sink, unless the caller chose otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("KELVO_AUDIO_SINK"))
        qputenv("KELVO_AUDIO_SINK", "fakesink sync=true");
    QApplication app(argc, argv);
    constexpr int kShows = 3;
    for (const std::uint32_t rows : bench::libraryRowCounts()) {
        const std::string size = "/" + std::to_string(rows);
        benchmark::RegisterBenchmark(("BM_QuillonShownToFirstInput" + size).c_str(), quillonShown,
                                     rows)
            ->Iterations(kShows)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_SearchFormShownToFirstInput" + size).c_str(),
                                     searchFormShown, rows)
            ->Iterations(kShows)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
