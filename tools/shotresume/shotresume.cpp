// A two-plane job on the simulated rig left after Run#1 as a power cut leaves it (the run
// window closed without F10, so its journal stays unfinished), then "F7 - Balancing " again:
// shotresume OUTDIR writes resume.png (the question over the main window, as the screen shows
// it) and resume-runs.png (the run window after "Resume"). Run it under Xvfb in an empty
// directory (tools/resume-shot.sh).
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include "app/ui/AppWindows.h"
#include "tools/ShotKit.h"

using namespace vintor;
using namespace shot;

namespace {

void Rig(const char* masses) {
  Write(QStringLiteral("SimE154.cfg"),
        QByteArray("pace = 0\nrpm = 1480\nrpm_wander = 0.3\n") + masses);
}

// Run#0 and Run#1 of a new rotor; the run window then closed as by a power cut.
void FirstPart(AppWindows& app) {
  FormB20& b20 = app.B20();
  FormB21& b21 = app.B21();
  b20.RadioGroup1->Item(1)->click();
  b20.EditM1->setText("3");
  b20.EditM2->setText("3");
  b20.EditD1->setText("100");
  b20.EditD2->setText("100");
  b20.Button2->click();
  Rig("");
  b21.ButtonP1->click();
  Rig("masses1 = 3@0\n");
  b21.ButtonP2->click();
  b21.close();
  b20.close();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  if (!Begin(argc, argv, "shotresume")) return 2;
  Rig("");
  AppWindows app;
  app.Main().show();
  QTimer::singleShot(300, [&] {
    // The question alone over the main window.
    if (FormRig* rig = app.Rig()) rig->hide();
    app.Main().PageControl1->setCurrentIndex(1);
    QTimer::singleShot(0, [&] { FirstPart(app); });
    app.Main().Button2->click();
    app.Keeper(true).Flush();
    // Once the question is up: the screen around the main window, then "Resume".
    QTimer::singleShot(500, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box->objectName() != QLatin1String("ResumeQuestion")) {
        Fail("no question about the unfinished job");
        QCoreApplication::quit();
        return;
      }
      const QRect area =
          app.Main().frameGeometry().united(box->frameGeometry()).adjusted(-8, -8, 8, 8);
      SaveImage(QGuiApplication::primaryScreen()
                    ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                    .toImage(),
                QStringLiteral("resume.png"));
      // Enter: the default answer.
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(box, &enter);
    });
    app.Keeper(true).onResumed = [&] {
      Pause(300);
      Save(&app.B21(), QStringLiteral("resume-runs.png"));
      app.B21().Button1->click();
    };
    app.Main().Button2->click();
    QCoreApplication::quit();
  });
  QCoreApplication::exec();
  return Finish();
}
