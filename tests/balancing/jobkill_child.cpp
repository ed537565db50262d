// The program through its composition root, balancing the simulated rig in two planes by keys,
// for test_jobkill: started in an empty working directory it runs the whole job; started where
// a job was left unfinished it resumes it (the question answered "Resume") and finishes it.
// Every run measures a recording fixed by the run's step (the rig's seed is set per step), so
// a run made again gives the same values.
//
// VINTOR_KILL=EVENT:N:DELAY_US ends the program with SIGKILL DELAY_US microseconds after the
// N-th EVENT: "measure" (a run's measurement starts), "write" (a journal write starts), "run"
// (a run and its follow-up actions are done). With DELAY_US 0 it ends right there.
//
// Prints on stdout: "counts measures=M writes=W runs=R measure_us=U", then "warning ..." for
// every message the operator got, "resumed 0|1", and "journal " + the final journal's bytes.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/ui/AppWindows.h"
#include "balancing/core/JobJournal.h"
#include "measurement/MeasCycle.h"
#include "measurement/MeasState.h"
#include "platform/Services.h"
#include "platform/SimAdc.h"
#include "tests/support/TestFakes.h"

using namespace vintor;

namespace {

// The kill point and what has happened so far.
struct Killer {
  QString event;
  int n = 0;
  int delayUs = 0;
  int count[3] = {0, 0, 0};  // measure, write, run
  bool armed = false;

  void Note(int kind, const char* name) {
    if (++count[kind] != n || event != QLatin1String(name)) return;
    if (delayUs == 0) ::kill(::getpid(), SIGKILL);
    armed = true;
    // The program goes on meanwhile: the kill lands wherever it is then.
    std::thread([us = delayUs] {
      std::this_thread::sleep_for(std::chrono::microseconds(us));
      ::kill(::getpid(), SIGKILL);
    }).detach();
  }
};

// Answers the resume question with "Resume"; every other message is printed.
class ScriptDialogs final : public Dialogs {
 public:
  bool asked = false;
  void Warning(const QString& m) override { Print("warning " + m); }
  void Message(const QString& c, const QString& t) override { Print("warning " + c + " " + t); }
  void Error(const QString& t) override { Print("warning " + t); }
  bool AskResume(const QString&) override {
    asked = true;
    return true;
  }
  static void Print(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
  }
};

QString g_rigFile;

// The rotor for the run of `step`: the trial mass on its plane for a trial run, a correction
// near the rig's own for the check run; the seed is the step's.
void SetRig(int step) {
  QString masses;
  if (step == kRun1) masses = "masses1 = 3@0\n";
  if (step == kRun2) masses = "masses2 = 3@0\n";
  if (step == kRunC) masses = "masses1 = 2.5@160\nmasses2 = 2.1@190\n";
  QFile f(g_rigFile);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  f.write(QStringLiteral("pace = 0\nrpm = 1480\nrpm_wander = 0.3\nch1_noise = 0.05\n"
                         "ch2_noise = 0.05\nseed = %1\n")
              .arg(100 + step)
              .toUtf8() +
          masses.toUtf8());
  f.close();
  // Recordings count from here: each run draws its own.
  DefaultSimAdc().SetConfigFile(g_rigFile);
}

bool CheckRunDone(const RunForm& w) {
  for (const JournalRun& r : w.JobRuns())
    if (r.step == kRunC && r.success) return true;
  return false;
}

// The job from where it stands: initial data if the run window is not up, then each step until
// a check run is done, then F10.
void Drive(AppWindows& app) {
  FormB20& initial = app.B20();
  RunForm& w = app.B21();
  if (!w.isVisible()) {
    initial.RadioGroup1->Item(1)->click();
    for (QLineEdit* e : {initial.EditM1, initial.EditM2, initial.EditD1, initial.EditD2}) {
      e->setText(e == initial.EditM1 || e == initial.EditM2 ? "3" : "100");
    }
    QTest::keyClick(&initial, Qt::Key_F9);
  }
  for (int guard = 0; guard < 12 && w.isVisible() && !CheckRunDone(w); ++guard) {
    SetRig(w.Sequence().State().RunStep);
    QTest::keyClick(&w, Qt::Key_F9);
  }
  QTest::keyClick(&w, Qt::Key_F10);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  g_rigFile = QDir::current().filePath("SimE154.cfg");
  SetRig(kRun0);
  QFile sensors(QDir::current().filePath("Kavero.cfg"));
  if (!sensors.exists() && sensors.open(QIODevice::WriteOnly))
    sensors.write("20\r\n20\r\n0\r\n0\r\n100\r\n");
  sensors.close();
  Killer killer;
  const QStringList spec = qEnvironmentVariable("VINTOR_KILL").split(':');
  if (spec.size() == 3) {
    killer.event = spec[0];
    killer.n = spec[1].toInt();
    killer.delayUs = spec[2].toInt();
  }

  AppWindows app;
  ScriptDialogs dialogs;
  test::FixedClock clock;
  Svc().dialogs = &dialogs;
  Svc().clock = &clock;
  DefaultSimAdc().SetConfigFile(g_rigFile);
  Meas().AverNumText = "16";  // shorter recordings; the meter's box is never shown

  qint64 measureNs = 0;
  QElapsedTimer timer;
  app.B21().measure = [&] {
    killer.Note(0, "measure");
    timer.start();
    MeasCycle();
    measureNs += timer.nsecsElapsed();
  };
  JobKeeper& keeper = app.Keeper(true);
  keeper.beforeWrite = [&] { killer.Note(1, "write"); };
  app.B21().onRunRecorded = [&](int, bool) { killer.Note(2, "run"); };
  // Each correction window is looked at and closed, as the operator does.
  struct CloseOnShow : QObject {
    CorrectionForm* w;
    explicit CloseOnShow(CorrectionForm* form) : w(form) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Show)
        QTimer::singleShot(0, w, [this] { QTest::keyClick(w, Qt::Key_F10); });
      return false;
    }
  } closer(&app.B22());
  // A fresh job starts once the initial-data window is up; a resumed one once it stands where
  // it stopped.
  const JournalRead before = ReadJournal(QDir::current().filePath("Job2.json"));
  const bool resuming = before.Ok() && !before.journal.finished;
  keeper.onResumed = [&] { Drive(app); };
  struct DriveOnShow : QObject {
    std::function<void()> drive;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Show) QTimer::singleShot(0, drive);
      return false;
    }
  } starter;
  if (!resuming) {
    starter.drive = [&] { Drive(app); };
    app.B20().installEventFilter(&starter);
  }

  app.Main().show();
  QTimer::singleShot(0, [&] {
    app.Main().PageControl1->setCurrentIndex(1);
    QTest::keyClick(&app.Main(), Qt::Key_F7);
    // A kill on its way lands before the program could end of its own accord.
    while (killer.armed) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::printf("counts measures=%d writes=%d runs=%d measure_us=%lld\n", killer.count[0],
                killer.count[1], killer.count[2],
                static_cast<long long>(measureNs / 1000 / std::max(killer.count[0], 1)));
    std::printf("resumed %d\n", dialogs.asked ? 1 : 0);
    std::fflush(stdout);
    keeper.Flush();
    QFile journal(QDir::current().filePath("Job2.json"));
    if (journal.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = journal.readAll();
      std::fwrite("journal ", 1, 8, stdout);
      std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    }
    std::fflush(stdout);
    QCoreApplication::quit();
  });
  return QApplication::exec();
}
