#include "acquisition/AdcAcquire.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <memory>
#include <system_error>

#include "acquisition/AcqDevice.h"
#include "acquisition/AdcContext.h"
#include "acquisition/AdcTesting.h"
#include "measurement/MeasObserver.h"
#include "measurement/MeasState.h"
#include "platform/FileGuard.h"
#include "platform/Services.h"
#include "platform/TextFile.h"

namespace vintor {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(20);
// Lets the window show the last counter before the thread is done; by the services clock, so
// that tests do not spend it.
constexpr qint64 kThreadEndPauseMs = 100;

bool g_failNextThreadStart = false;

void Log(const QString& line) { Observer().LogLine(line); }

bool WriteAll(int fd, const int16_t* data, size_t bytes) {
  const char* p = reinterpret_cast<const char*>(data);
  FileWrites& io = *Svc().files;
  while (bytes > 0) {
    const ssize_t n = io.Write(fd, p, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

// Appends one block to the data file. A block that could not be written whole is cut off
// again, so the file always holds whole blocks.
bool WriteBlock(AdcContext& a, const int16_t* block, off_t* fileBytes) {
  if (WriteAll(a.dataFile, block, BlockBytes)) {
    *fileBytes += BlockBytes;
    return true;
  }
  if (::ftruncate(a.dataFile, *fileBytes) == 0) ::lseek(a.dataFile, *fileBytes, SEEK_SET);
  return false;
}

AcqChoice& Choice() {
  static AcqChoice choice;
  return choice;
}

}  // namespace

void AdcFailNextThreadStart() { g_failNextThreadStart = true; }

void ChooseAcqDevice(const AcqChoice& choice) { Choice() = choice; }

const AcqChoice& ChosenAcqDevice() { return Choice(); }

int ReadThread() {
  AdcContext& a = Acq();
  AcqDevice& device = *a.source;
  // The first failure, unless a later one (stopping) replaces it.
  const auto fail = [&a](const AcqFault& fault) {
    a.faultText = fault.text;
    a.faultCode = fault.code;
    a.ThreadError = static_cast<int16_t>(fault.code);
  };

  const int blocks = std::max(1, int(a.BlocksToRead.load()));
  off_t fileBytes = 0;
  if (AcqFault fault = device.Start()) {
    fail(fault);
  } else {
    for (int i = 0; i < blocks; ++i) {
      const bool more = i + 1 < blocks;
      const int16_t* block = nullptr;
      if (AcqFault readFault = device.Read(more, &block)) {
        fail(readFault);
        break;
      }
      if (more) {
        if (!WriteBlock(a, block, &fileBytes)) {
          fail({kAcqWriteFailed, AdcThreadErrorText(kAcqWriteFailed)});
          break;
        }
        if (a.ThreadError != 0) break;  // the UI asked to stop
        ++a.BlocksWritten;
      } else {
        ++a.BlocksWritten;
        if (!WriteBlock(a, block, &fileBytes))
          fail({kAcqWriteFailed, AdcThreadErrorText(kAcqWriteFailed)});
      }
    }
  }
  if (AcqFault stopFault = device.Stop()) fail(stopFault);

  Svc().clock->Sleep(kThreadEndPauseMs);
  a.ThreadDone = true;
  return 0;
}

void AdcRelease(const QString& message) {
  AdcContext& a = Acq();
  if (a.thread.joinable()) a.thread.join();
  if (a.source) a.source->Close();
  if (a.dataFile != -1) {
    ::close(a.dataFile);
    a.dataFile = -1;
  }
  if (message != QLatin1String(" ")) Svc().dialogs->Message(QStringLiteral("Error !!! "), message);
}

void AdcAcquire() {
  AdcContext& a = Acq();
  MeasState& m = Meas();

  // The user interface runs while a recording waits, so another window may ask for one; the
  // module, its buffers and the data file serve one recording at a time.
  static bool recording = false;
  if (recording) {
    Log(QStringLiteral(" Another recording is running: this one is refused"));
    m.AcqStatus = -1;
    return;
  }
  recording = true;
  struct Done {
    ~Done() { recording = false; }
  } done;

  a.ThreadError = 0;
  a.ThreadDone = false;
  a.dataFile = -1;
  a.BlocksWritten = 0;
  a.faultText.clear();
  a.faultCode = 0;
  uint16_t shown = 0xFFFF;

  const AcqChoice& choice = ChosenAcqDevice();
  a.source = choice.device ? choice.device : &ModuleDevice();
  AcqSetup setup;
  setup.input = choice.input;
  setup.map = choice.map;
  setup.adcRateKHz = m.AdcRate;
  setup.gainCode = m.GainCode;
  setup.blocks = m.Dlit;

  if (AcqFault fault = a.source->Open(setup)) {
    // A missing module is reported like an operator's stop; any other set-up failure ends here.
    if (fault.code == kAcqStopped) a.ThreadError = kAcqStopped;
    AdcRelease(fault.text);
    if (fault.code != kAcqStopped) {
      m.AcqStatus = -1;
      return;
    }
  } else {
    Log(QString());

    QString reason;
    a.dataFile = OpenRegularForWriting(Paths().TestDatPath, &reason);
    if (a.dataFile == -1) {
      Log(QStringLiteral(" ") + reason);
      AdcRelease(QStringLiteral("Cant create file to write data! ") + Paths().TestDatPath);
      m.AcqStatus = -1;
      return;
    }
    Log(QStringLiteral(" Create file Test.dat ... OK"));

    m.GainText = QString::number(m.GainCode);
    const QString parPath = JoinPath(Paths().WorkDir, QStringLiteral("Test.par"));
    if (!WriteTextLines(parPath, {m.GainText}, &reason)) {
      Log(QStringLiteral(" ") + reason);
      // Without its gain code the recording would be scaled with a stale one.
      AdcRelease(QStringLiteral("Cant create file to write data! ") + parPath);
      m.AcqStatus = -1;
      return;
    }

    // The count is set before the thread starts, so that the first counter line shows it.
    if (m.Dlit > 0) a.BlocksToRead = static_cast<uint16_t>(m.Dlit);
    try {
      if (g_failNextThreadStart) {
        g_failNextThreadStart = false;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      a.thread = std::thread(ReadThread);
    } catch (const std::system_error&) {
      AdcRelease(QStringLiteral("Cant start thread!"));
      m.AcqStatus = -1;
      return;
    }
    Log(QStringLiteral(" Create ReadThread ... OK"));

    Log(QString());
    for (const QString& line : a.source->Describe().logLines) Log(line);
    Log(QStringLiteral(" You can press ESC key to terminate the program..."));
    Log(QString(50, QLatin1Char('-')));
    Log(QStringLiteral(" "));

    for (;;) {
      // Done is read first: once it is set, the count read after it is the last one, and it is
      // shown however short the thread's closing pause was.
      const bool threadDone = a.ThreadDone;
      const uint16_t written = a.BlocksWritten;
      if (written == shown) {
        if (threadDone) break;
        std::this_thread::sleep_for(kPollInterval);
        continue;
      }
      const QString counter = QString::asprintf(" Counter %3u from %3u", unsigned(written),
                                                unsigned(a.BlocksToRead.load()));
      Log(counter);
      Log(counter);
      shown = written;
      Observer().GaugesStep();
      Observer().ProcessEvents();
      if (m.StopRequested) {
        a.ThreadError = 14;
        break;
      }
    }
  }

  m.StopRequested = false;
  if (a.thread.joinable()) a.thread.join();
  // A write the system held back may fail only at the close.
  if (a.dataFile != -1) {
    if (Svc().files->Close(a.dataFile) != 0 && a.ThreadError == 0) a.ThreadError = 5;
    a.dataFile = -1;
  }

  Log(QString());
  AdcRelease(QStringLiteral(" "));

  if (a.ThreadError != 0) {
    // The device's own words for the failure, unless the window's stop came after it.
    Log(a.ThreadError == a.faultCode ? a.faultText : AdcThreadErrorText(a.ThreadError));
    m.AcqStatus = -1;
    a.ThreadError = 0;
    m.StopRequested = false;
    Log(QStringLiteral(" F10 pressed!!!"));
  } else {
    Log(QStringLiteral(" The program was completed successfully!!!"));
    m.AcqStatus = 1;
  }
}

}  // namespace vintor
