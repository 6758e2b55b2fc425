// Start-up to the first painted window: the real MainWindow against a bare
// QMainWindow of the same size and title, both in one run.
//
// Each sample is a fresh process (this program again, with --child), because
// what start-up pays once per process (the font configuration and list, the
// style, the glyph and text caches) is already paid for a second window. The child makes its
// QApplication, starts the clock, builds the window, shows it on the
// offscreen platform and stops the clock when the event loop has delivered
// the first paint. Then it builds a second window the same way: "warm", what
// the window itself costs once the process-wide caches are full.
//
// MainWindow gets no ports (nothing serial is touched) and a temporary
// folder as its home, so it starts from the default settings and in demo mode.
//
// The launch figures add what every Qt program pays before its window
// exists, from the parent's spawn to the child's first paint: loading the
// program and its libraries, and making the QApplication. That is the wait
// a user sees after starting the program.
//
//   bench_app [--benchmark_...]   ratio_launch_ms = main / bare, spawn to
//                                 first paint;
//                                 ratio_ms = main / bare, cold, wall clock;
//                                 ratio_to_text_ms = main / (bare + one label);
//                                 ratio_cpu_ms the same in CPU time; warm_...
//                                 the second window
//   bench_app --child main|bare|text [cold]
//                                 one sample: "<cold_us> <warm_us> <cold_cpu_us>
//                                 <warm_cpu_us> <painted_at_us>" (monotonic)
//
// A profile of the first window alone:
//   QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind
//     --toggle-collect='*time_to_first_paint*' bench_app --child main cold
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"

extern char** environ;

namespace kaldo {
namespace {

// Notes the first paint of any widget.
class PaintWatch : public QObject {
 public:
  bool painted = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return QObject::eventFilter(watched, event);
  }
};

std::unique_ptr<QMainWindow> make_window(const std::string& kind) {
  if (kind == "main") {
    MainWindow::Options options;
    options.port_lister = [] { return std::vector<std::string>{}; };
    return std::make_unique<MainWindow>(options);
  }
  auto window = std::make_unique<QMainWindow>();
  window->setWindowTitle(QString::fromUtf8(APP_NAME));
  window->resize(1420, 900);
  // "text": the same window with one line of text, what any window that
  // draws a letter pays for the font system on top of the bare one.
  if (kind == "text") window->setCentralWidget(new QLabel(QString::fromUtf8(APP_NAME)));
  return window;
}

// Microseconds of the process's CPU time (all threads).
qint64 cpu_us() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<qint64>(t.tv_sec) * 1'000'000 + t.tv_nsec / 1000;
}

// Microseconds on the monotonic clock, the same in parent and child.
qint64 monotonic_us() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<qint64>(t.tv_sec) * 1'000'000 + t.tv_nsec / 1000;
}

struct Took {
  qint64 wall_us = 0;
  qint64 cpu_us = 0;
  qint64 painted_at_us = 0;
};

// From constructing the window to its first paint: the event pass that
// delivers the first paint event paints every widget of the window and
// flushes it before it returns. The window stays in `keep`, so that its
// destruction is not part of the figure (nor of a profile of this function).
Took time_to_first_paint(const std::string& kind, std::unique_ptr<QMainWindow>& keep) {
  PaintWatch watch;
  qApp->installEventFilter(&watch);
  QElapsedTimer clock;
  const qint64 cpu0 = cpu_us();
  clock.start();
  keep = make_window(kind);
  keep->show();
  while (!watch.painted) QApplication::processEvents(QEventLoop::AllEvents, 5);
  const Took took{clock.nsecsElapsed() / 1000, cpu_us() - cpu0, monotonic_us()};
  qApp->removeEventFilter(&watch);
  return took;
}

// `cold` alone skips the second window (for a profile of the first).
int child(int argc, char** argv, const std::string& kind, bool cold_only) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(APP_NAME);
  std::unique_ptr<QMainWindow> first, second;
  const Took cold = time_to_first_paint(kind, first);
  const Took warm = cold_only ? Took{} : time_to_first_paint(kind, second);
  std::printf("%lld %lld %lld %lld %lld\n", static_cast<long long>(cold.wall_us),
              static_cast<long long>(warm.wall_us), static_cast<long long>(cold.cpu_us),
              static_cast<long long>(warm.cpu_us), static_cast<long long>(cold.painted_at_us));
  return 0;
}

std::string self_path;

struct Sample {
  double cold_ms = 0;
  double warm_ms = 0;
  double cold_cpu_ms = 0;
  double warm_cpu_ms = 0;
  double launch_ms = 0;
};

// One child run; nothing when it failed.
std::optional<Sample> run_child(const std::string& kind) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args{self_path, "--child", kind};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const qint64 launched_at = monotonic_us();
  const int spawned =
      ::posix_spawn(&pid, self_path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(out[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  ::waitpid(pid, &status, 0);
  long long us[5] = {};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(text.c_str(), "%lld %lld %lld %lld %lld", &us[0], &us[1], &us[2], &us[3],
                  &us[4]) != 5) {
    return std::nullopt;
  }
  return Sample{us[0] / 1000.0, us[1] / 1000.0, us[2] / 1000.0, us[3] / 1000.0,
                (us[4] - launched_at) / 1000.0};
}

// Each iteration runs a bare and a main child, in turn, so that both see the
// same machine. The time is the main window's cold start-up. The CPU times
// are the process's: on a busy machine they vary less than the wall clock.
void StartupToFirstPaint(benchmark::State& state) {
  std::vector<Sample> bare, text, main;
  for (auto _ : state) {
    const auto b = run_child("bare");
    const auto t = run_child("text");
    const auto m = run_child("main");
    if (!b || !t || !m) {
      state.SkipWithError("a child failed");
      return;
    }
    bare.push_back(*b);
    text.push_back(*t);
    main.push_back(*m);
    state.SetIterationTime(m->cold_ms / 1000.0);
  }
  // Medians: a busy machine stalls a child now and then.
  const auto median = [](const std::vector<Sample>& samples, double Sample::*field) {
    std::vector<double> v;
    for (const Sample& s : samples) v.push_back(s.*field);
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  const auto report = [&](const std::string& name, double Sample::*field) {
    const double b = median(bare, field), m = median(main, field);
    state.counters["bare_" + name] = b;
    state.counters["main_" + name] = m;
    state.counters["ratio_" + name] = m / b;
    if (name == "ms" || name == "cpu_ms" || name == "launch_ms") {
      const double t = median(text, field);
      state.counters["text_" + name] = t;
      state.counters["ratio_to_text_" + name] = m / t;
    }
  };
  report("launch_ms", &Sample::launch_ms);
  report("ms", &Sample::cold_ms);
  report("cpu_ms", &Sample::cold_cpu_ms);
  report("warm_ms", &Sample::warm_ms);
  report("warm_cpu_ms", &Sample::warm_cpu_ms);
}
BENCHMARK(StartupToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
}  // namespace kaldo

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
    return kaldo::child(argc, argv, argv[2], argc >= 4 && std::strcmp(argv[3], "cold") == 0);
  }
  // Every child: no display, and a home of its own that nothing else uses.
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  const std::string root = home.path().toStdString();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("LOCALAPPDATA", (root + "/local").c_str(), 1);
  ::setenv("USERPROFILE", (root + "/profile").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
  char path[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  kaldo::self_path = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : argv[0];

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
