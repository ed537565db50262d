// A coast-down of the simulated rig from 3000 to 600 rpm through a resonance at each bearing,
// recorded and analysed in the "Run-up / coast-down" window opened from the charts window as the
// operator would: shotcoast OUTDIR writes coast.png (the window), coast-main.png and
// coast-charts.png (the buttons that open it), and the window's exports coast_bd.jpg,
// coast_pl.jpg and coast.csv. Run it under Xvfb in an empty directory (tools/coast-shot.sh).
#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include "app/ui/AppWindows.h"
#include "balancing/core/BalancingState.h"
#include "platform/Services.h"
#include "tools/ShotKit.h"

using namespace vintor;
using namespace shot;

namespace {

// The save dialog answers with a fixed name; the shell opens nothing.
class FixedName final : public Dialogs {
 public:
  QString name;
  void Warning(const QString& m) override { Fail("warning: " + m); }
  void Message(const QString&, const QString& t) override { Fail(t); }
  void Error(const QString& t) override { Fail("error: " + t); }
  QString AskSaveFileName() override { return name; }
};
class NoViewer final : public Shell {
 public:
  bool Open(const QString&) override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  if (!Begin(argc, argv, "shotcoast")) return 2;
  Write(QStringLiteral("SimE154.cfg"),
        "pace = 0\nrpm = 3000\nrpm_end = 600\nramp_time = 30\nramp_shape = coast\n"
        "resonance1 = 1500\ndamping1 = 0.03\nresonance2 = 2250\ndamping2 = 0.06\n");

  AppWindows app;
  FixedName dialogs;
  dialogs.name = QDir(g_out).filePath(QStringLiteral("coast"));
  NoViewer shell;
  Svc().dialogs = &dialogs;
  Svc().shell = &shell;
  // The service speed of a balancing job done before: 2400 rpm, close above the second mode.
  Runs().LastRunRPM = 2400;

  app.Main().show();
  QTimer::singleShot(300, [&] {
    Save(&app.Main(), QStringLiteral("coast-main.png"));
    app.Main().Button4->click();
    Pause(300);
    Save(&app.Izm2(), QStringLiteral("coast-charts.png"));
    app.Izm2().ButtonCoast->click();
    Pause(300);
    FormCoast& w = app.Coast();
    w.ComboDuration->setCurrentText(QStringLiteral("30"));
    w.ButtonRunClick();
    Pause(400);
    Save(&w, QStringLiteral("coast.png"));
    w.ButtonSaveClick();
    w.ButtonListClick();
    QCoreApplication::quit();
  });
  QCoreApplication::exec();
  return Finish();
}
