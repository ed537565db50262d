/*
 * Connects the measurement code's log lines, dialogs and Ctrl-C to the terminal while a command
 * runs. TerminalSession installs a stderr observer, swaps the service dialogs for stderr ones and
 * sets a SIGINT handler, and its destructor restores them. The handler only sets a flag. The
 * observer turns that flag into Meas().StopRequested when ProcessEvents is called, so an interrupt
 * asks the measurement to stop.
 */
#include "app/cli/CliTerminal.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "app/cli/CliCommand.h"
#include "app/cli/CliFiles.h"
#include "measurement/MeasObserver.h"
#include "measurement/MeasState.h"
#include "platform/Services.h"
#include "platform/SimAdc.h"
#include "platform/TextFile.h"

namespace vintor::cli {
namespace {

// The C standard allows a signal handler to assign to a volatile sig_atomic_t.
volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

class StderrObserver final : public MeasObserver {
 public:
  void LogLine(const QString& line) override { PrintLine(line); }
  void ProcessEvents() override {
    if (g_interrupted) Meas().StopRequested = true;
  }
};

class StderrDialogs final : public Dialogs {
 public:
  void Warning(const QString& message) override { PrintLine(message); }
  void Message(const QString& caption, const QString& text) override {
    PrintLine(caption + QStringLiteral(": ") + text);
  }
  void Error(const QString& text) override { PrintLine(text); }
};

}  // namespace

// --dir defaults to "." and is made absolute. An existing --sim-file is checked as an input file.
// It is accepted unchecked only when `newSimFile` is true, the file does not exist yet and its
// folder does. A relative --sim-file is resolved against the process's current directory, not
// --dir. The default file inside `dir` is not checked.
QString ResolveWorkDir(const ParsedArgs& args, QString* dir, QString* simFile, bool newSimFile) {
  *dir = QDir(args.Value(QStringLiteral("dir"), QStringLiteral("."))).absolutePath();
  if (!QFileInfo(*dir).isDir()) return QStringLiteral("no such directory: ") + *dir;
  *simFile = args.Value(QStringLiteral("sim-file"));
  if (!simFile->isEmpty() &&
      !(newSimFile && !QFileInfo::exists(*simFile) && QFileInfo(*simFile).dir().exists())) {
    if (const QString bad = BadInputFile(*simFile); !bad.isEmpty()) return bad;
  }
  if (simFile->isEmpty())
    *simFile = JoinPath(*dir, QString::fromLatin1(SimAdcLibrary::kDefaultFile));
  return QString();
}

void PrintLine(const QString& line) {
  std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
}

struct TerminalSession::Impl {
  StderrObserver observer;
  StderrDialogs dialogs;
  Dialogs* oldDialogs = nullptr;
  void (*oldHandler)(int) = nullptr;
};

TerminalSession::TerminalSession() : d_(new Impl) {
  SetObserver(&d_->observer);
  d_->oldDialogs = Svc().dialogs;
  Svc().dialogs = &d_->dialogs;
  // Cleared before the handler is installed, so an interrupt left over from an earlier session
  // cannot stop this one.
  g_interrupted = 0;
  d_->oldHandler = std::signal(SIGINT, OnInterrupt);
}

// Undoes the constructor's changes in reverse order.
TerminalSession::~TerminalSession() {
  std::signal(SIGINT, d_->oldHandler);
  Svc().dialogs = d_->oldDialogs;
  SetObserver(nullptr);
  delete d_;
}

bool TerminalSession::Interrupted() { return g_interrupted != 0; }

}  // namespace vintor::cli
