// Takes a two-plane multi-speed job through the program's own windows on the simulated module
// (the window sets the rig's speed for each measurement; trial and correction masses go on
// through SimE154.cfg) and saves pictures: shotmultispeed OUTDIR. Run it under Xvfb in an empty
// directory (tools/multispeed-shot.sh). The rig has unbalance between the planes and a bending
// mode at 1800 rpm, between the upper two speeds. "shotmultispeed OUTDIR manual" writes the
// manual's picture, wt-multispeed.png, alone.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include "app/ui/AppWindows.h"
#include "platform/SimRig.h"
#include "tools/ShotKit.h"

using namespace vintor;
using namespace shot;

namespace {

void ChangeRig(const std::function<QString(SimRig&)>& change) {
  SimRig rig;
  QString error;
  const QString path = QDir(g_work).filePath("SimE154.cfg");
  if (!rig.Load(path, &error)) return Fail(error);
  const QString why = change(rig);
  if (!why.isEmpty()) return Fail(why);
  if (!rig.Save(&error)) Fail(error);
}

// Measures every speed of one row, the selection moving on by itself.
void MeasureRow(MultiSpeedForm& w, int row) {
  w.GridRuns->setCurrentCell(row, 0);
  for (int s = 0; s < w.Job().SpeedCount(); ++s) w.ButtonMeasure->click();
}

void Job(MultiSpeedForm& w) {
  w.RadioGroup1->Item(1)->click();
  w.EditM1->setText("3");
  w.EditM2->setText("3");
  w.EditD1->setText("100");
  w.EditD2->setText("100");
  w.EditSpeeds->setText("900; 1500; 2100");
  w.ButtonContinue->click();
  MeasureRow(w, kMsRun0);
  ChangeRig([](SimRig& r) { return r.Attach(1, SimMass{3, 0, 0}); });
  MeasureRow(w, kMsRun1);
  ChangeRig([](SimRig& r) {
    r.Clear(0);
    return r.Attach(2, SimMass{3, 0, 0});
  });
  MeasureRow(w, kMsRun2);
  ChangeRig([&w](SimRig& r) {
    r.Clear(0);
    const LsResult& c = *w.Job().Correction();
    for (int j = 0; j < 2; ++j) {
      const QString why = r.Attach(j + 1, SimMass{c.plane[j].mass, double(c.plane[j].angle), 0});
      if (!why.isEmpty()) return why;
    }
    return QString();
  });
  MeasureRow(w, kMsRunC);
  w.GridRuns->setCurrentCell(kMsRunC, 2);
  Pause(300);
  Save(&w, g_small ? "wt-multispeed.png" : "multispeed.png");
  if (!g_small) {
    w.Tabs->setCurrentIndex(1);
    Pause(300);
    Save(&w, "multispeed-polar.png");
  }
  w.Tabs->setCurrentIndex(0);
  w.Button1->click();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  if (!Begin(argc, argv, "shotmultispeed")) return 2;
  g_small = argc > 2 && QByteArray(argv[2]) == "manual";
  Write("SimE154.cfg",
        "pace = 0\nrpm = 1500\nrpm_wander = 0.2\nch1_noise = 0.05\nch2_noise = 0.05\n"
        "unbalance1 = 300@40\nunbalance2 = 250@200\nunbalance_mid = 250@70\n"
        "bending_rpm = 1800\nbending_damping = 0.1\n");

  AppWindows app;
  app.Main().show();
  QTimer::singleShot(300, [&] {
    QTimer::singleShot(300, [&] { Job(app.MultiSpeed()); });
    app.Main().PageControl1->setCurrentIndex(1);
    if (!g_small) Save(&app.Main(), "main-multispeed.png");
    app.Main().Button16->click();
    QCoreApplication::quit();
  });
  QCoreApplication::exec();
  return Finish();
}
