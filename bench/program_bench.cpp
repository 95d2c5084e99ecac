// The real program on the Qt backend (offscreen), driven through its own widgets as a user would:
//   1. idle with the demonstration meter open (a simulator on a pseudo-terminal as COM1): CPU share;
//   2. a live run from that meter: CPU share while it waits for and shows the meter's frames; then the
//      same with "Corrected values" checked (temperature-salinity and proportional scattering correction
//      of every record on its way to the views);
//   3. one hour of the nine-wavelength meter (a data file) replayed through the XY graph, three times:
//      wall time, against `marsolt-cli dump` of the same file measured in the same run (the floor:
//      the least that reading the file takes).
// Usage: program_bench [SECONDS]   (SECONDS of each CPU measurement, default 10)
//        program_bench --tour DIR [SECONDS]
//   On a real display (run it under Xvfb), a tour for screenshots: the window idle, the configuration
//   editor, the self-check panel (its report saved as self-check.rpt), each of the six
//   views during a live run of SECONDS (default 20) fitted with the all-channels button, the XY
//   graph after a replay of the hour, the Corrections dialog, and the XY graph and the a/c spectrum
//   after the replay with corrected values; each picture is written to DIR (the screen, with ImageMagick's
//   `import -window root`, and the window itself as Qt draws it).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/program.h"
#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_platform.h"
#include "platform/system.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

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
  // A step is tried every `intervalMs`: kFastMs for a step that times something, else ten times a
  // second, or once after a measurement's whole length, so that the driver costs nothing worth
  // measuring.
  static constexpr int kFastMs = 1;
  static constexpr int kSlowMs = 100;
  void Add(Step step, int intervalMs = kSlowMs) { steps_.push_back({std::move(step), intervalMs}); }
  void Start() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start(kSlowMs);
  }

 private:
  void Tick() {
    // Nobody answers a message box in a benchmark: say what it said and close it.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
        std::fprintf(stderr, "program_bench: message \"%s\"\n", box->text().toUtf8().constData());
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

// Waits `seconds` of wall time from the first call.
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

Driver::Step Click(const QString& label) {
  return [label] {
    QPushButton* button = ButtonLabelled(label);
    if (!button) return false;
    button->click();
    return true;
  };
}

Driver::Step Choose(const QString& item) {
  return [item] {
    QAction* action = MenuAction(item);
    if (!action || !action->isEnabled()) return false;
    action->trigger();
    return true;
  };
}

Driver::Step AnswerFileDialog(const std::string& path) {
  return [path] {
    QFileDialog* dialog = OpenFileDialog();
    if (!dialog) return false;
    if (path.empty()) {
      dialog->reject();
    } else {
      // As a user types the name and presses Enter.
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (!name) return false;
      name->setText(QString::fromStdString(path));
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    }
    return true;
  };
}

// Measures the CPU share of the process over `seconds` of wall time. The driver stays asleep
// meanwhile: its end is tried once, when the time has passed.
void AddCpuMeasurement(Driver& driver, double seconds, double* share) {
  auto wall = std::make_shared<Clock::time_point>();
  auto cpu = std::make_shared<double>();
  driver.Add([=] {
    *wall = Clock::now();
    *cpu = CpuSeconds();
    return true;
  });
  driver.Add(
      [=] {
        *share = (CpuSeconds() - *cpu) / Since(*wall);
        return true;
      },
      static_cast<int>(seconds * 1000.0));
}

// Pictures of the screen and of the main window as `name`.png and `name`-window.png in `dir`.
Driver::Step Picture(const std::string& dir, const std::string& name) {
  return [=] {
    const std::string screen = dir + "/" + name + ".png";
    if (std::system(("import -window root '" + screen + "'").c_str()) != 0) {
      std::fprintf(stderr, "program_bench: import failed (ImageMagick, and a display?)\n");
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->isVisible() && top->windowTitle() == "Marsolt" && !qobject_cast<QDialog*>(top)) {
        top->grab().save(QString::fromStdString(dir + "/" + name + "-window.png"));
      }
    }
    std::printf("%s\n", screen.c_str());
    return true;
  };
}

void AddTour(Driver& driver, const std::string& dir, double seconds, const std::string& data) {
  std::filesystem::create_directories(dir);
  driver.Add(WaitFor(2.0));
  driver.Add(Picture(dir, "idle"));
  // The configuration editor (left with Cancel), then the meter's self-check with its report.
  driver.Add(Choose("&Edit configuration..."));
  driver.Add(WaitFor(1.5));
  driver.Add(Picture(dir, "edit-configuration"));
  driver.Add(Click("Cancel"));
  driver.Add(WaitFor(0.5));
  driver.Add(Click("Diagnostics"));  // starts the self-check, and puts it in the File menu
  driver.Add(WaitFor(seconds));
  driver.Add(Picture(dir, "self-check"));
  driver.Add(Click("Done"));
  driver.Add(AnswerFileDialog(dir + "/self-check.rpt"));
  driver.Add(WaitFor(1.0));
  const struct {
    const char* item;
    const char* name;
  } views[] = {{"&XY graph", "live-xy"},
               {"&Strip chart", "live-strip"},
               {"&Temperature graph", "live-temperature"},
               {"&Depth graph", "live-depth"},
               {"S&pectrum graph", "live-spectrum"},
               {"&a/c spectrum graph", "live-ac-spectrum"}};
  for (const auto& view : views) {
    driver.Add(Choose(view.item));
    driver.Add(WaitFor(0.5));
    driver.Add(Click("F1 to start"));
    driver.Add(WaitFor(seconds));
    driver.Add(Click("All channels"));
    driver.Add(WaitFor(1.0));
    driver.Add(Picture(dir, view.name));
    driver.Add(Click("F2 to stop"));
    driver.Add(AnswerFileDialog(""));
    driver.Add(WaitFor(0.5));
  }
  driver.Add(Choose("&XY graph"));
  driver.Add(Choose("Open &data file..."));
  driver.Add(AnswerFileDialog(data));
  driver.Add([] { return OpenFileDialog() == nullptr; });
  driver.Add(WaitFor(1.0));
  driver.Add(Click("F1 to start"));
  driver.Add([] { return static_cast<QtBackend&>(Ui()).PendingEvents() == 0; });
  driver.Add([] { return ButtonLabelled("F1 to start") != nullptr; });
  driver.Add(Click("All channels"));
  driver.Add(WaitFor(1.0));
  driver.Add(Picture(dir, "after-replay"));
  // The corrections: their dialog (left with Cancel), then the same replay and the a/c spectrum with
  // corrected values (the settings beside the data file ask for the meter's temperature and the
  // proportional scattering correction).
  driver.Add(Choose("C&orrections..."));
  driver.Add(WaitFor(1.0));
  driver.Add(Picture(dir, "corrections-dialog"));
  driver.Add(Click("Cancel"));
  driver.Add(WaitFor(0.5));
  driver.Add(Choose("&Corrected values"));
  for (const char* view : {"&XY graph", "&a/c spectrum graph"}) {
    driver.Add(Choose(view));
    driver.Add(WaitFor(0.5));
    driver.Add(Click("F1 to start"));
    driver.Add([] { return static_cast<QtBackend&>(Ui()).PendingEvents() == 0; });
    driver.Add([] { return ButtonLabelled("F1 to start") != nullptr; });
    driver.Add(Click("All channels"));
    driver.Add(WaitFor(1.0));
    driver.Add(Picture(dir, std::string("corrected-replay-") + (view[1] == 'X' ? "xy" : "ac-spectrum")));
  }
  driver.Add(Choose("&Corrected values"));
  driver.Add(Choose("&XY graph"));
  // The same replay again, so that the printed graph has its traces.
  driver.Add(WaitFor(0.5));
  driver.Add(Click("F1 to start"));
  driver.Add([] { return static_cast<QtBackend&>(Ui()).PendingEvents() == 0; });
  driver.Add([] { return ButtonLabelled("F1 to start") != nullptr; });
  driver.Add(Click("All channels"));
  driver.Add(WaitFor(1.0));
  // The acquisition set-up popup, then printing the graph: with no printer, to a PDF file.
  driver.Add(Choose("A&cquisition set-up..."));
  driver.Add(WaitFor(1.0));
  driver.Add(Picture(dir, "acquisition-setup"));
  driver.Add(Click("Cancel"));
  driver.Add(WaitFor(0.5));
  driver.Add(Choose("&Print..."));
  driver.Add(WaitFor(1.0));
  driver.Add(Picture(dir, "print-dialog"));
  driver.Add([dir] {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (!dialog) return false;
    dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog->printer()->setOutputFileName(QString::fromStdString(dir + "/graph.pdf"));
    static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    return true;
  });
  driver.Add(WaitFor(1.0));
  driver.Add(Choose("E&xit"));
}

// MARSOLT_BENCH_TOUR=recording: what keeping a recording looks like. A run, Stop, the save cancelled,
// a second run (the first recording set aside), Stop, a save into a folder that does not exist (its
// message is printed), the save offered again and taken; the program's folder listed at the end.
void AddRecordingTour(Driver& driver, const std::string& dir) {
  std::filesystem::create_directories(dir);
  driver.Add(WaitFor(1.5));
  driver.Add(Choose("&XY graph"));
  driver.Add(Click("F1 to start"));
  driver.Add(WaitFor(4.0));
  driver.Add(Picture(dir, "rec-running"));
  driver.Add(Click("F2 to stop"));
  driver.Add(WaitFor(1.0));
  driver.Add(Picture(dir, "rec-save-dialog"));
  driver.Add(AnswerFileDialog(""));
  driver.Add(WaitFor(0.5));
  driver.Add(Click("F1 to start"));
  driver.Add(WaitFor(3.0));
  driver.Add(Picture(dir, "rec-second-run"));
  driver.Add(Click("F2 to stop"));
  driver.Add(WaitFor(1.0));
  driver.Add(AnswerFileDialog(dir + "/no-folder/cast.dat"));
  driver.Add(WaitFor(1.5));
  driver.Add(Picture(dir, "rec-save-offered-again"));
  driver.Add(AnswerFileDialog(dir + "/cast.dat"));
  driver.Add(WaitFor(1.0));
  driver.Add(Picture(dir, "rec-after"));
  driver.Add([] { return std::system("ls -l Marsolt*.tmp") >= 0; });
  driver.Add(Choose("E&xit"));
}

// MARSOLT_BENCH_TOUR=live: a live run watched and left alone. The XY graph running, the strip chart
// chosen during the run, then the meter gone (its simulator ended): the banner over the graph.
void AddLiveTour(Driver& driver, const std::string& dir, pid_t simulator) {
  std::filesystem::create_directories(dir);
  driver.Add(WaitFor(1.5));
  driver.Add(Choose("&XY graph"));
  driver.Add(Click("F1 to start"));
  driver.Add(WaitFor(6.0));
  driver.Add(Picture(dir, "live-running-xy"));
  driver.Add(Choose("&Strip chart"));
  driver.Add(WaitFor(4.0));
  driver.Add(Picture(dir, "live-view-changed"));
  driver.Add([simulator] {
    kill(simulator, SIGTERM);
    return true;
  });
  driver.Add(WaitFor(4.0));
  driver.Add(Picture(dir, "live-no-data"));
  driver.Add(Click("F2 to stop"));
  driver.Add(AnswerFileDialog(""));
  driver.Add(WaitFor(0.5));
  driver.Add(Choose("E&xit"));
}

double TimeCommand(const std::string& command) {
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) return -1.0;
  return Since(start);
}

}  // namespace

int main(int argc, char** argv) {
  std::string tourDir;
  if (argc > 2 && std::string(argv[1]) == "--tour") {
    tourDir = std::filesystem::absolute(argv[2]).string();
    argv += 2;
    argc -= 2;
  } else {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  const double cpuSeconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : tourDir.empty() ? 10.0 : 20.0;
  const std::string cli = MARSOLT_BINARY_DIR "/marsolt-cli";
  const std::string resources = MARSOLT_SOURCE_DIR "/resources";

  char pattern[] = "/tmp/marsolt_program_bench_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::filesystem::path dir = pattern;
  std::filesystem::current_path(dir);  // the program's recording goes here
  std::filesystem::copy_file(resources + "/marsolt.uir", dir / "marsolt.uir");
  SetProjectDir(dir.string());
  // A copy of the configuration: the program keeps its display settings beside it.
  // MARSOLT_BENCH_DEVICE names another configuration of resources/ (the tour of another meter).
  const char* chosen = std::getenv("MARSOLT_BENCH_DEVICE");
  const std::string deviceName = chosen && *chosen ? chosen : "quorl_v2.dev";
  const std::string device = (dir / deviceName).string();
  std::filesystem::copy_file(resources + "/" + deviceName, device);

  const std::string raw = (dir / "hour.raw").string(), data = (dir / "hour.dat").string();
  const std::string make = Quoted(cli) + " simulate --device " + Quoted(device) + " --output " + Quoted(raw) +
                           " --frames 2160 --seed 7 && " + Quoted(cli) + " convert --device " + Quoted(device) +
                           " --raw " + Quoted(raw) + " --output " + Quoted(data) + " 2>/dev/null";
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "program_bench: cannot make the data file with %s\n", cli.c_str());
    return 1;
  }
  double dump = 1e9;
  for (int i = 0; i < 3; ++i) {
    const double t = TimeCommand(Quoted(cli) + " dump " + Quoted(data) + " > /dev/null");
    if (t < 0) return 1;
    dump = std::min(dump, t);
  }

  // The demonstration meter on a pseudo-terminal, reopened at start-up as COM1.
  const std::string tty = (dir / "meter-tty").string();
  const pid_t simulator = fork();
  if (simulator == 0) {
    execl(cli.c_str(), cli.c_str(), "simulate", "--device", device.c_str(), "--pty", tty.c_str(), "--seed", "1",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 100 && !std::filesystem::exists(tty); ++i) usleep(50'000);
  // Corrections as a user would set them, beside the meter's configuration and the data file: the meter's
  // own temperature, 35 PSU, calibrated at 20 degrees, proportional scattering correction; not shown
  // until "Corrected values" is checked.
  for (const std::string& file : {device, data}) {
    std::string settings = file.substr(0, file.rfind('.')) + ".COR";
    std::ofstream(settings) << "[Corrections]\nShow=0\nTemperature=meter\nSalinity=35\nReferenceTemperature=20\n"
                               "Scattering=proportional\n";
  }
  std::ofstream(dir / "Marsolt.ini") << "[General]\nDevice=" << device << "\nPort=COM1\nDataDirectory=" << dir.string()
                                     << "/\n[Ports]\nCOM1=" << tty << "\n";

  int qtArgc = 1;
  QtPlatform platform;
  if (platform.Start(qtArgc, argv, MENUBAR_FILE_EXIT) != 0) {
    std::fprintf(stderr, "program_bench: Qt cannot start\n");
    kill(simulator, SIGTERM);
    return 1;
  }

  double idleShare = -1.0, runShare = -1.0, correctedShare = -1.0, dataIdleShare = -1.0;
  std::vector<double> replays;
  auto replayStart = std::make_shared<Clock::time_point>();
  auto replayCpu = std::make_shared<double>(0.0);
  std::vector<double> replayCpus;
  Driver driver;
  driver.Add([] { return ButtonLabelled("F1 to start") != nullptr; });  // the meter is open
  if (!tourDir.empty()) {
    const char* tour = std::getenv("MARSOLT_BENCH_TOUR");
    if (tour && std::string(tour) == "recording") {
      AddRecordingTour(driver, tourDir);
    } else if (tour && std::string(tour) == "live") {
      AddLiveTour(driver, tourDir, simulator);
    } else {
      AddTour(driver, tourDir, cpuSeconds, data);
    }
    driver.Start();
    const int status = Program_Run();
    kill(simulator, SIGTERM);
    waitpid(simulator, nullptr, 0);
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return status;
  }
  driver.Add(WaitFor(2.0));
  AddCpuMeasurement(driver, cpuSeconds, &idleShare);
  driver.Add(Click("F1 to start"));
  driver.Add(WaitFor(3.0));
  AddCpuMeasurement(driver, cpuSeconds, &runShare);
  driver.Add(Click("F2 to stop"));
  driver.Add(AnswerFileDialog(""));  // the recording is not kept
  // The same live run with every record corrected on its way to the views.
  driver.Add(Choose("&Corrected values"));
  driver.Add(Click("F1 to start"));
  driver.Add(WaitFor(3.0));
  AddCpuMeasurement(driver, cpuSeconds, &correctedShare);
  driver.Add(Click("F2 to stop"));
  driver.Add(AnswerFileDialog(""));
  driver.Add(Choose("&Corrected values"));
  driver.Add(Choose("Open &data file..."));
  driver.Add(AnswerFileDialog(data));
  driver.Add([] { return OpenFileDialog() == nullptr; });
  driver.Add(WaitFor(1.0));
  for (int i = 0; i < 3; ++i) {
    driver.Add(
        [replayStart, replayCpu] {
          QPushButton* start = ButtonLabelled("F1 to start");
          if (!start) return false;
          *replayStart = Clock::now();
          *replayCpu = CpuSeconds();
          start->click();
          return true;
        },
        Driver::kFastMs);
    // The run starts as the program takes the click; while it lasts, Qt's events (and this driver)
    // may get no turn at all, so the stop face need not be seen.
    driver.Add([] { return static_cast<QtBackend&>(Ui()).PendingEvents() == 0; }, Driver::kFastMs);
    driver.Add(
        [replayStart, replayCpu, &replays, &replayCpus] {
          if (!ButtonLabelled("F1 to start")) return false;
          replays.push_back(Since(*replayStart));
          replayCpus.push_back(CpuSeconds() - *replayCpu);
          return true;
        },
        Driver::kFastMs);
  }
  AddCpuMeasurement(driver, cpuSeconds, &dataIdleShare);
  driver.Add(Choose("E&xit"));
  driver.Start();

  const int status = Program_Run();
  kill(simulator, SIGTERM);
  waitpid(simulator, nullptr, 0);

  std::printf("idle, demonstration meter open:   %5.2f %% of a core\n", 100.0 * idleShare);
  std::printf("live run of the demonstration:    %5.2f %% of a core\n", 100.0 * runShare);
  std::printf("the same, corrected values shown: %5.2f %% of a core (the correction: %+.2f points)\n",
              100.0 * correctedShare, 100.0 * (correctedShare - runShare));
  std::printf("idle, data file open:             %5.2f %% of a core\n", 100.0 * dataIdleShare);
  std::printf("floor: marsolt-cli dump of the hour (21,590 bins): %.3f s (best of 3)\n", dump);
  for (std::size_t i = 0; i < replays.size(); ++i) {
    std::printf("replay of the hour through the XY graph: %.3f s (CPU %.3f s), ratio to dump %.2f\n", replays[i],
                replayCpus[i], replays[i] / dump);
  }
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return status == 0 && replays.size() == 3 ? 0 : 1;
}
