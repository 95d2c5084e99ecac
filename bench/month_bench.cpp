// A whole cruise on screen: a month of the nine-wavelength meter (6 records a second for 30 days:
// 15.5 million bins of 18 traces) replayed through the XY graph of the real program on the Qt backend
// (offscreen), against `marsolt-cli dump` of the same file measured in the same run (the floor: reading
// the file, as the replay does, and writing its lines). Printed:
//   - the dump of the month: wall and CPU time;
//   - the replay through the XY graph: wall and CPU time, and the ratios to the dump; and the same
//     replay with no trace shown, so that the XY graph draws nothing: what the rest of the program's
//     work for each bin costs;
//   - full redraws of the XY graph (nothing drawn before reused) with the whole month on screen, with
//     an hour of it (old, and the newest), and with a minute of it;
//   - the peak memory of the program (resident set), and what the graph's chains hold.
// The month is made first (not kept): the records of an hour of the simulated meter, repeated with a
// slow daily swing, a drift over the month and a spike (a particle) every six hours, written by the
// meter's own data-file writer. Record times step 10 ms a record, as the simulated meter's counter
// does: a record's time is a 32-bit count of milliseconds, which a month at the meter's real pace
// would overflow.
//
// usage: month_bench [DAYS]                  (DAYS of the meter, 30 unless told)
//        month_bench --pictures DIR [DAYS]   on a real display (Xvfb): after the figures, pictures of
//                                            the window with the whole month, an hour and a minute
//                                            (old and newest) in DIR
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "core/device_types.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "files/quorl_file.h"
#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_graph.h"
#include "platform/qt/qt_panel_window.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_plot_set.h"
#include "platform/system.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kBinsPerDay = 6L * 86400;
constexpr double kMinutesPerBin = 10.0 / 60000.0;  // 10 ms a record

std::string Quoted(const std::string& text) { return "'" + text + "'"; }
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs a shell command; its wall and CPU time (of the command and its children).
bool TimeCommand(const std::string& command, double* wall, double* cpu) {
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return false;
  *wall = Since(start);
  *cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Writes `days` of the meter that `device` configures into `month` with the meter's data-file
// writer, from the records of `hour` (recorded from the capture `raw`). Returns the bins written, or -1.
long WriteMonth(const std::string& device, const std::string& raw, const std::string& hour, const std::string& month,
                double days) {
  std::unique_ptr<Source> source;
  if (NewSource(source, SOURCE_FILE, hour, "") != SUCCESS || source->Open() != SUCCESS) return -1;
  std::vector<std::unique_ptr<SourceLine>> records;
  for (;;) {
    auto line = SourceLine_New(source->GetTraceCount());
    const int status = source->Read(*line);
    if (status == ERR_NO_DATA) continue;
    if (status != SUCCESS) break;
    records.push_back(std::move(line));
  }
  if (records.empty()) return -1;
  std::unique_ptr<DataFile> file;
  // The meter (replaying the hour's capture) writes its configuration into the file's header, as in
  // a recording.
  std::unique_ptr<Source> meter;
  if (NewMeter(meter, device, raw) != SUCCESS || meter->Open() != SUCCESS || QuorlFile::New(file, month) != SUCCESS ||
      file->OpenWrite(meter.get()) != SUCCESS) {
    return -1;
  }
  const long bins = static_cast<long>(days * kBinsPerDay);
  const long spikeEvery = kBinsPerDay / 4;
  auto record = SourceLine_New(source->GetTraceCount());
  if (!record) return -1;
  SourceLine& out = *record;
  for (long k = 0; k < bins; ++k) {
    SourceLine_Copy(*records[static_cast<std::size_t>(k) % records.size()], out);
    out.time = static_cast<int32_t>(k * 10);
    const double day = 2 * M_PI * static_cast<double>(k) / kBinsPerDay;
    const double drift = 0.05 * static_cast<double>(k) / static_cast<double>(bins);
    for (int i = 0; i < out.count; ++i) {
      double& v = out.values[static_cast<std::size_t>(i)];
      v += 0.03 * std::sin(day + 0.3 * i) + drift;
      // A particle: one record of one trace far above the rest.
      if (k % spikeEvery == spikeEvery / 2 && i == static_cast<int>(k / spikeEvery % out.count)) v += 1.5;
    }
    if (file->WriteData(out) != SUCCESS) return -1;
  }
  if (file->Close() != SUCCESS) return -1;
  return bins;
}

QPushButton* ButtonLabelled(const QString& text) {
  for (QWidget* w : QApplication::allWidgets()) {
    auto* button = qobject_cast<QPushButton*>(w);
    if (button && button->isVisible() && button->text() == text) return button;
  }
  return nullptr;
}

QAction* MenuAction(const QString& text) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    for (QAction* action : top->findChildren<QAction*>()) {
      if (action->text() == text) return action;
    }
  }
  return nullptr;
}

QFileDialog* OpenFileDialog() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

// A script of steps, each tried on every tick until it says it is done.
class Driver {
 public:
  using Step = std::function<bool()>;
  static constexpr int kFastMs = 1, kSlowMs = 100;
  void Add(Step step, int intervalMs = kSlowMs) { steps_.push_back({std::move(step), intervalMs}); }
  void Start() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start(kSlowMs);
  }

 private:
  void Tick() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
        std::fprintf(stderr, "month_bench: message \"%s\"\n", box->text().toUtf8().constData());
        box->reject();
      }
    }
    if (next_ < steps_.size() && steps_[next_].step()) ++next_;
    if (next_ < steps_.size()) timer_.setInterval(steps_[next_].intervalMs);
  }
  struct Entry {
    Step step;
    int intervalMs;
  };
  std::vector<Entry> steps_;
  std::size_t next_ = 0;
  QTimer timer_;
};

Driver::Step Choose(const QString& item) {
  return [item] {
    QAction* action = MenuAction(item);
    if (!action || !action->isEnabled()) return false;
    action->trigger();
    return true;
  };
}

Driver::Step WaitFor(double seconds) {
  auto start = std::make_shared<Clock::time_point>();
  auto started = std::make_shared<bool>(false);
  return [=] {
    if (!*started) {
      *started = true;
      *start = Clock::now();
    }
    return Since(*start) >= seconds;
  };
}

QtGraph* XYGraph() {
  QtPanelWindow* window = static_cast<QtBackend&>(Ui()).PanelWindow(MainPanelID);
  return window ? window->findChild<QtGraph*>("PANEL_GRAPH_XY") : nullptr;
}

// Shows y from `low` to `high` (minutes) and the x of all the data.
void Show(QtGraph* graph, double low, double high) {
  plot_rules::DataBounds x, y;
  graph->Plots()->DataRange(&x, &y);
  if (x.found) graph->xAxis->setRange(x.min - 0.02 * (x.max - x.min), x.max + 0.02 * (x.max - x.min));
  graph->yAxis->setRange(low, high);
}

// Median of five full redraws of y from `low` to `high`: each moves the range a little, so that
// nothing drawn before can be reused.
double FullRedraw(QtGraph* graph, double low, double high) {
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    const double nudge = (high - low) * 1e-4 * (i + 1);
    Show(graph, low + nudge, high + nudge);
    const auto start = Clock::now();
    graph->replot(QCustomPlot::rpImmediateRefresh);
    times.push_back(Since(start));
  }
  std::sort(times.begin(), times.end());
  return times[2];
}

struct Zoom {
  const char* name;
  double low, high;  // minutes
  double seconds = 0.0;
};

}  // namespace

int main(int argc, char** argv) {
  std::string pictures;
  if (argc > 2 && std::string(argv[1]) == "--pictures") {
    pictures = std::filesystem::absolute(argv[2]).string();
    std::filesystem::create_directories(pictures);
    argv += 2;
    argc -= 2;
  } else {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  const double days = argc > 1 ? std::max(0.01, std::atof(argv[1])) : 30.0;
  const std::string cli = MARSOLT_BINARY_DIR "/marsolt-cli";
  const std::string resources = MARSOLT_SOURCE_DIR "/resources";

  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/marsolt_month_bench_XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const std::filesystem::path dir = pattern;
  std::filesystem::current_path(dir);
  std::filesystem::copy_file(resources + "/marsolt.uir", dir / "marsolt.uir");
  SetProjectDir(dir.string());
  const std::string device = (dir / "quorl_v2.dev").string();
  std::filesystem::copy_file(resources + "/quorl_v2.dev", device);
  auto cleanUp = [&] {
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
  };

  // The month, made by a child so that none of its memory counts here.
  const std::string raw = (dir / "hour.raw").string(), hour = (dir / "hour.dat").string();
  const std::string month = (dir / "month.dat").string();
  const std::string makeHour = Quoted(cli) + " simulate --device " + Quoted(device) + " --output " + Quoted(raw) +
                               " --frames 2160 --seed 7 && " + Quoted(cli) + " convert --device " + Quoted(device) +
                               " --raw " + Quoted(raw) + " --output " + Quoted(hour) + " 2>/dev/null";
  if (std::system(makeHour.c_str()) != 0) {
    std::fprintf(stderr, "month_bench: cannot make the hour with %s\n", cli.c_str());
    cleanUp();
    return 1;
  }
  const auto made = Clock::now();
  const pid_t writer = fork();
  if (writer == 0) _exit(WriteMonth(device, raw, hour, month, days) > 0 ? 0 : 1);
  int writerStatus = 0;
  if (writer < 0 || waitpid(writer, &writerStatus, 0) != writer || !WIFEXITED(writerStatus) ||
      WEXITSTATUS(writerStatus) != 0) {
    std::fprintf(stderr, "month_bench: cannot write the month\n");
    cleanUp();
    return 1;
  }
  const long bins = static_cast<long>(days * kBinsPerDay);
  std::printf("the month: %.1f days, %ld bins of 18 traces, %.2f GB, written in %.1f s\n", days, bins,
              static_cast<double>(std::filesystem::file_size(month)) / 1e9, Since(made));
  std::fflush(stdout);

  double dumpWall = 0.0, dumpCpu = 0.0;
  if (!TimeCommand(Quoted(cli) + " dump " + Quoted(month) + " > /dev/null", &dumpWall, &dumpCpu)) {
    std::fprintf(stderr, "month_bench: marsolt-cli dump failed\n");
    cleanUp();
    return 1;
  }
  std::printf("floor: marsolt-cli dump of the month: %.2f s (CPU %.2f s)\n", dumpWall, dumpCpu);
  std::fflush(stdout);

  std::ofstream(dir / "Marsolt.ini") << "[General]\nDataDirectory=" << dir.string() << "/\n";
  int qtArgc = 1;
  QtPlatform platform;
  if (platform.Start(qtArgc, argv, MENUBAR_FILE_EXIT) != 0) {
    std::fprintf(stderr, "month_bench: Qt cannot start\n");
    cleanUp();
    return 1;
  }

  double replayWall = -1.0, replayCpu = -1.0, bareWall = -1.0, bareCpu = -1.0;
  auto start = std::make_shared<Clock::time_point>();
  auto startCpu = std::make_shared<double>(0.0);
  const double lastMinute = (bins - 1) * kMinutesPerBin;
  const double hourWidth = kBinsPerDay / 24 * kMinutesPerBin, minuteWidth = kBinsPerDay / 1440 * kMinutesPerBin;
  std::vector<Zoom> zooms = {
      {"the whole month", -0.01 * lastMinute, 1.01 * lastMinute},
      {"an hour in the middle of the month", lastMinute / 2, lastMinute / 2 + hourWidth},
      {"the newest hour", lastMinute - hourWidth, lastMinute},
      {"a minute in the middle of the month", lastMinute / 2, lastMinute / 2 + minuteWidth},
      {"the newest minute", lastMinute - minuteWidth, lastMinute},
  };
  std::size_t chainBytes = 0;
  int keptLevel = 0;

  Driver driver;
  driver.Add([] { return MenuAction("Open &data file...") != nullptr; });
  driver.Add(Choose("Open &data file..."));
  driver.Add([&] {
    QFileDialog* dialog = OpenFileDialog();
    auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (!name) return false;
    name->setText(QString::fromStdString(month));
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    return true;
  });
  driver.Add([] { return OpenFileDialog() == nullptr && ButtonLabelled("F1 to start") != nullptr; });
  driver.Add(Choose("&XY graph"));
  driver.Add(WaitFor(1.0));
  driver.Add(
      [start, startCpu] {
        QPushButton* button = ButtonLabelled("F1 to start");
        if (!button) return false;
        *start = Clock::now();
        *startCpu = CpuSeconds();
        button->click();
        return true;
      },
      Driver::kFastMs);
  driver.Add([] { return static_cast<QtBackend&>(Ui()).PendingEvents() == 0; }, Driver::kFastMs);
  driver.Add(
      [&, start, startCpu] {
        if (!ButtonLabelled("F1 to start")) return false;
        replayWall = Since(*start);
        replayCpu = CpuSeconds() - *startCpu;
        return true;
      },
      Driver::kFastMs);
  driver.Add([&] {
    QtGraph* graph = XYGraph();
    if (!graph) return true;
    for (Zoom& zoom : zooms) zoom.seconds = FullRedraw(graph, zoom.low, zoom.high);
    chainBytes = graph->Plots()->Chains().Bytes();
    keptLevel = graph->Plots()->Chains().KeptLevel();
    return true;
  });
  if (!pictures.empty()) {
    for (std::size_t i = 0; i < zooms.size(); ++i) {
      driver.Add([&, i] {
        if (QtGraph* graph = XYGraph()) {
          Show(graph, zooms[i].low, zooms[i].high);
          graph->replot();
        }
        return true;
      });
      driver.Add(WaitFor(1.0));
      driver.Add([&, i] {
        const std::string name = pictures + "/month-" + std::to_string(i + 1);
        if (std::system(("import -window root '" + name + ".png'").c_str()) != 0) {
          std::fprintf(stderr, "month_bench: import failed (ImageMagick, and a display?)\n");
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
          if (top->isVisible() && top->windowTitle() == "Marsolt")
            top->grab().save(QString::fromStdString(name + "-window.png"));
        }
        std::printf("%s.png: %s\n", name.c_str(), zooms[i].name);
        return true;
      });
    }
  }
  // The same replay with no trace shown: the program's own work for each bin, the XY graph drawing
  // nothing.
  auto press = [](const char* label) {
    return [label] {
      QPushButton* button = ButtonLabelled(label);
      if (!button) return false;
      button->click();
      return true;
    };
  };
  driver.Add(Choose("A&cquisition set-up..."));
  driver.Add(press("Select none"));
  driver.Add(press("OK"));
  driver.Add(WaitFor(1.0));
  driver.Add(
      [start, startCpu] {
        QPushButton* button = ButtonLabelled("F1 to start");
        if (!button) return false;
        *start = Clock::now();
        *startCpu = CpuSeconds();
        button->click();
        return true;
      },
      Driver::kFastMs);
  driver.Add([] { return static_cast<QtBackend&>(Ui()).PendingEvents() == 0; }, Driver::kFastMs);
  driver.Add(
      [&, start, startCpu] {
        if (!ButtonLabelled("F1 to start")) return false;
        bareWall = Since(*start);
        bareCpu = CpuSeconds() - *startCpu;
        return true;
      },
      Driver::kFastMs);
  driver.Add(Choose("E&xit"));
  driver.Start();
  const int status = Program_Run();

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("replay of the month through the XY graph: %.2f s (CPU %.2f s), ratio to dump %.2f (CPU %.2f)\n",
              replayWall, replayCpu, replayWall / dumpWall, replayCpu / dumpCpu);
  std::printf(
      "the same replay with no trace shown (the XY graph draws nothing): %.2f s (CPU %.2f s), ratio to dump "
      "%.2f (CPU %.2f)\n",
      bareWall, bareCpu, bareWall / dumpWall, bareCpu / dumpCpu);
  for (const Zoom& zoom : zooms) {
    std::printf("full redraw of the XY graph, %s: %.1f ms\n", zoom.name, 1e3 * zoom.seconds);
  }
  std::printf("peak memory of the program: %.0f MB (the graph's chains: %.0f MB, every span kept from level %d)\n",
              usage.ru_maxrss / 1024.0, static_cast<double>(chainBytes) / (1 << 20), keptLevel);
  cleanUp();
  return status == 0 && replayWall > 0 ? 0 : 1;
}
