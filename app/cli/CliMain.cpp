// vintor-cli: runs one registered subcommand and turns its failures into exit codes.
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <memory>

#include "acquisition/AdcAcquire.h"
#include "app/cli/CliCommand.h"
#include "measurement/MeasCycle.h"

int main(int argc, char** argv) {
  using namespace vintor::cli;
  // measure reads files and prints: it needs no application object, whose set-up (event
  // dispatcher, C locale from the environment, logging rules) is a good part of its start.
  std::unique_ptr<QCoreApplication> app;
  if (argc >= 3 && std::strcmp(argv[1], "job") == 0 && std::strcmp(argv[2], "report") == 0) {
    // The report draws text and needs fonts, but never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
  } else if (argc < 2 || std::strcmp(argv[1], "measure") != 0) {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  vintor::BindCycleAcquisition([] { vintor::AdcAcquire(); });
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  if (args.isEmpty() || args[0] == QLatin1String("help") || args[0] == QLatin1String("--help")) {
    std::fprintf(stderr, "usage: vintor-cli COMMAND [options]\n");
    for (const Command& c : Registry())
      std::fprintf(stderr, "  %s\n", c.usage.toLocal8Bit().constData());
    return args.isEmpty() ? kExitUsage : kExitOk;
  }
  return RunCommand(args);
}
