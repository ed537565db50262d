// Saves a picture of the main window's settings tab as the program shows it in the current
// directory (its Kavero.cfg and Display.cfg): shotsettings OUT.png. Run it under Xvfb
// (tools/settings-shot.sh).
#include <QApplication>
#include <QTabWidget>
#include <QTimer>

#include "app/ui/Unit0.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  const QString out = QString::fromLocal8Bit(argv[1]);
  vintor::Form0 main;
  main.show();
  main.PageControl1->setCurrentIndex(2);
  int rc = 1;
  QTimer::singleShot(300, [&] {
    rc = main.grab().save(out) ? 0 : 1;
    app.quit();
  });
  app.exec();
  return rc;
}
