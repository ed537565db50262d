// The E-154 module as the acquisition device: today's connection sequence over the vendor
// library's interface, its log lines and messages as they were, and its double-buffered reads.
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "acquisition/AcqDevice.h"
#include "acquisition/AdcAcquire.h"
#include "acquisition/AdcContext.h"
#include "base/Formatting.h"
#include "measurement/MeasObserver.h"
#include "measurement/MeasState.h"
#include "platform/Services.h"

namespace vintor {
namespace {

void Log(const QString& line) { Observer().LogLine(line); }

// Control table entries 0..3 for an input-range code: the two vibration channels on that range,
// the tachometer and the spare input always on the widest one.
void FillControlTable(AdcParsE154& pars, int gainCode) {
  // A code outside 0..3 leaves the control table as GET_ADC_PARS returned it, since the parameters
  // are read from the module before this is called.
  if (gainCode < 0 || gainCode > 3) return;
  pars.ControlTable[0] = AdcControlEntry(0, gainCode);
  pars.ControlTable[1] = AdcControlEntry(1, gainCode);
  pars.ControlTable[2] = AdcControlEntry(2, 0);
  pars.ControlTable[3] = AdcControlEntry(3, 0);
}

// Pairs a thread error code with its device-log line from AdcThreadErrorText, so the text and the
// code a recording ends with always agree.
AcqFault ThreadFault(int code) { return AcqFault{code, AdcThreadErrorText(code)}; }

// Opens the module and programs the ADC; the failure's message (code kAcqStopped when no module
// answers).
AcqFault AdcConnect(const AcqSetup& setup) {
  AdcContext& a = Acq();
  AdcLibrary& library = AdcLib();
  // A set-up failure with no code of its own ends the recording with kAcqDeviceFault.
  // AdcThreadErrorText has no case for it, so only `text` carries the reason.
  const auto failed = [](const char* message) {
    return AcqFault{kAcqDeviceFault, QString::fromLatin1(message)};
  };

  // The version packs major and minor into the high and low 16 bits. For example, 0x00030004 is
  // shown as "3.4".
  const uint32_t version = library.GetDllVersion();
  if (version == kAdcLibraryVersion) {
    Log(QStringLiteral(" DLL Version --> OK"));
  } else {
    // Only reported: a library of another version that still works is used.
    Svc().dialogs->Message(QStringLiteral("Error !!! "),
                           QStringLiteral("Wrong DLL version Lusbapi.dll!            Current: ") +
                               QString::number(version >> 16) + QStringLiteral(".") +
                               QString::number(version & 0xFFFF) + QStringLiteral(".") +
                               QStringLiteral(" Required: ") + QStringLiteral("3") +
                               QStringLiteral(".") + QStringLiteral("4") + QStringLiteral("."));
  }

  a.module = library.CreateLInstance("e154");
  if (!a.module) return failed("Can\"t find interface E-154!");
  Log(QStringLiteral(" Module Interface --> OK"));

  // Tries virtual slots from 0 upward and keeps the first that opens. If none opens, the fault is
  // kAcqStopped, ending like an operator's stop; a.module stays set, so Close still releases the
  // interface.
  int slot = 0;
  while (slot < kAdcVirtualSlots && !a.module->OpenLDevice(static_cast<uint16_t>(slot))) ++slot;
  if (slot == kAdcVirtualSlots)
    return AcqFault{kAcqStopped, QStringLiteral("Can\"t find  E-154 device! ")};
  Log(QString::asprintf(" OpenLDevice(%u) --> OK", unsigned(slot)));

  a.device = a.module->GetModuleHandle();

  // All eight bytes are filled, seven characters and the terminator, before the read. A name the
  // call leaves unwritten therefore never compares equal to "E154".
  std::memcpy(a.moduleName, "0123456", sizeof a.moduleName);
  if (!a.module->GetModuleName(a.moduleName)) return failed("Cant read device name!");
  a.moduleName[sizeof a.moduleName - 1] = '\0';  // never read past the buffer
  Log(QStringLiteral(" GetModuleName() --> OK"));
  if (std::strcmp(a.moduleName, "E154") != 0) return failed("Found device is not E-154!");
  Log(QStringLiteral(" The module is 'E-154'"));

  uint8_t usbSpeed = 0;
  if (!a.module->GetUsbSpeed(&usbSpeed)) return failed(" Cant check USB speed");
  Log(QStringLiteral(" GetUsbSpeed() --> OK\\n"));
  Log(QStringLiteral("   USB is in ") + (usbSpeed != 0
                                             ? QStringLiteral("High-Speed Mode (480 Mbit/s)")
                                             : QStringLiteral("Full-Speed Mode (12 Mbit/s)")));

  // Cleared before the call, and its three text fields are terminated below, so the %s and %1.1s
  // formats in Describe stay inside their arrays.
  a.description = {};
  if (!a.module->GET_MODULE_DESCRIPTION(&a.description)) return failed("Cant get device info!");
  a.description.Revision[sizeof a.description.Revision - 1] = '\0';
  a.description.McuDriverVersion[sizeof a.description.McuDriverVersion - 1] = '\0';
  a.description.McuDriverDate[sizeof a.description.McuDriverDate - 1] = '\0';
  Log(QStringLiteral(" GET_MODULE_DESCRIPTION() --> OK"));

  // Read from the module first: every field not set below keeps the module's own value.
  a.pars = {};
  if (!a.module->GET_ADC_PARS(&a.pars)) return failed("Cant get data parameters!");
  Log(QStringLiteral(" GET_ADC_PARS --> OK"));

  a.pars.ClkSource = 0;
  a.pars.EnableClkOutput = 0;
  a.pars.InputMode = 0;
  a.pars.ChannelsQuantity = ChannelsQuantity;
  FillControlTable(a.pars, setup.gainCode);
  // The log line, Describe and Start's time-out all read a.pars.AdcRate after SET_ADC_PARS, so
  // they see whatever the call left there.
  a.pars.AdcRate = setup.adcRateKHz;
  a.pars.InterKadrDelay = 0.0;
  if (!a.module->SET_ADC_PARS(&a.pars)) return failed("Cant set data parameters!");
  const QString rateLine =
      QStringLiteral(" SET_ADC_PARS --> OK AdcRate=") + FormatGeneral(a.pars.AdcRate);
  Log(rateLine);
  Log(rateLine);
  Log(QStringLiteral(" SET_ADC_PARS --> OK Dlit=") + QString::number(setup.blocks));
  return {};
}

// Two read requests in turn: while one block is written, the next is already queued.
class E154Device final : public AcqDevice {
 public:
  // A single input with four channels; a rate of 0 marks it as programmable.
  std::vector<AcqInput> Inputs() override {
    return {AcqInput{QStringLiteral("E-154"), QStringLiteral("L-Card E-154 module"), 4, 0.0, true}};
  }

  AcqFault Open(const AcqSetup& setup) override {
    // The two buffers are sized only after a successful connect. Each holds DataStep codes, the
    // size of one read request.
    if (AcqFault f = AdcConnect(setup)) return f;
    Acq().buffers[0].assign(DataStep, 0);
    Acq().buffers[1].assign(DataStep, 0);
    return {};
  }

  // Reads the shared context that Open filled, so it is meaningful only after a successful Open.
  AcqDescription Describe() const override {
    const AdcContext& a = Acq();
    AcqDescription d;
    d.name = QStringLiteral("E-154");
    d.version = QString::fromLatin1(a.description.McuDriverVersion);
    d.adcRateKHz = a.pars.AdcRate;
    d.logLines << QStringLiteral("   Module Info:")
               << QString::asprintf("     Module  Revision   is '%1.1s'", a.description.Revision)
               << QString::asprintf("     MCU Driver Version is %s (%s)",
                                    a.description.McuDriverVersion, a.description.McuDriverDate)
               << QStringLiteral("   ADC parameters:")
               << QString::asprintf("     AdcRate = %5.3f kHz", a.pars.AdcRate)
               << QString::asprintf("     InterKadrDelay = %2.4f ms", a.pars.InterKadrDelay)
               << QString::asprintf("     KadrRate =  %5.3f kHz", a.pars.KadrRate);
    return d;
  }

  AcqFault Start() override {
    AdcContext& a = Acq();
    // Cleared first, so that Stop after an early failure here neither stops the ADC nor cancels
    // anything.
    armed_ = false;
    if (!a.module->STOP_ADC()) return ThreadFault(kAcqStopFailed);
    // The read time-out: one block's duration at the rate really set, plus a second.
    const double rate = a.pars.AdcRate;
    // DataStep codes at a rate in kHz (codes per ms) last DataStep/rate ms. With 100000 codes at
    // 100 kHz that is 1000 ms, plus 1000 gives 2000 ms. The 1e9 clamp keeps the cast in range, and
    // a rate of 0 or less gives 1000 ms.
    const uint32_t timeout =
        (rate > 0 ? static_cast<uint32_t>(std::min(std::floor(DataStep / rate), 1e9)) : 0) + 1000;
    for (int i = 0; i < 2; ++i) {
      overlapped_[i] = IoOverlapped{};
      events_[i] = std::make_unique<AdcEvent>();
      overlapped_[i].hEvent = events_[i].get();
      requests_[i] = IoReq{a.buffers[i].data(), DataStep, 0, &overlapped_[i], timeout};
    }
    if (!a.module->ReadData(&requests_[0])) {
      Free();
      return ThreadFault(kAcqReadFailed);
    }
    // Set before START_ADC, so that if starting fails, Stop still stops the ADC and cancels the
    // queued request 0.
    armed_ = true;
    r_ = 0;
    if (!a.module->START_ADC()) return ThreadFault(kAcqStartFailed);
    return {};
  }

  // With r_ = 0 after Start, the first Read(true) queues buffer 1 and returns buffer 0. The next
  // queues buffer 0 again and returns buffer 1. Only then is the earlier block overwritten, which
  // is why a block stays valid until the next call.
  AcqFault Read(bool more, const int16_t** block) override {
    // The request of the block now due is r_; with another block to come, the next one is
    // queued on the other buffer first.
    const int due = r_;
    if (more) {
      r_ = 1 - r_;
      if (!Acq().module->ReadData(&requests_[r_])) return ThreadFault(kAcqReadFailed);
    }
    if (!events_[due]->Wait(requests_[due].TimeOut)) return ThreadFault(kAcqTimedOut);
    *block = Acq().buffers[due].data();
    return {};
  }

  AcqFault Stop() override {
    // Does nothing unless Start got as far as queuing request 0.
    if (!armed_) return {};
    armed_ = false;
    AcqFault fault;
    // Both steps always run; if both fail, the cancel code replaces the stop code.
    if (!Acq().module->STOP_ADC()) fault = ThreadFault(kAcqStopFailed);
    if (!AdcLib().CancelIo(Acq().device)) fault = ThreadFault(kAcqCancelFailed);
    // The events are destroyed only after CancelIo, not before.
    Free();
    return fault;
  }

  void Close() override {
    AdcContext& a = Acq();
    if (a.module) {
      // The pointers are cleared whatever the release returned, so a second Close leaves the
      // module alone.
      const bool released = a.module->ReleaseLInstance();
      Log(released ? QStringLiteral(" ReleaseLInstance() --> OK")
                   : QStringLiteral(" ReleaseLInstance() --> Bad"));
      a.module = nullptr;
      a.device = nullptr;
    }
    // Swapping with an empty vector frees the storage; clear() would keep the capacity.
    for (auto& buffer : a.buffers) std::vector<int16_t>().swap(buffer);
  }

 private:
  void Free() {
    events_[0].reset();
    events_[1].reset();
  }

  IoOverlapped overlapped_[2]{};
  std::unique_ptr<AdcEvent> events_[2];
  IoReq requests_[2]{};
  int r_ = 0;
  bool armed_ = false;  // request 0 queued: stopping must stop the ADC and cancel
};

}  // namespace

// One context for the whole program, built on first use and shared by the device, AdcAcquire and
// ReadThread.
AdcContext& Acq() {
  static AdcContext context;
  return context;
}

AcqDevice& ModuleDevice() {
  static E154Device device;
  return device;
}

// The cases are the kAcq constants. Code 20 (kAcqDeviceFault) and any other code fall to the
// default line.
QString AdcThreadErrorText(int code) {
  switch (code) {
    case 1:
      return QStringLiteral(" ADC Thread: STOP_ADC() --> Bad! :(((");
    case 2:
      return QStringLiteral(" ADC Thread: ReadData() --> Bad :(((");
    case 3:
      return QStringLiteral(" ADC Thread: Waiting data Error! :(((");
    case 5:
      return QStringLiteral(" ADC Thread: Writing data file error! :(((");
    case 6:
      return QStringLiteral(" ADC Thread: START_ADC() --> Bad :(((");
    case 7:
      return QStringLiteral(
          " ADC Thread: Can't cancel ending input and output (I/O) operations! :(((");
    case 14:
      return QStringLiteral(" ADC Thread: F10 key pressed!");
    default:
      return QStringLiteral(" ADC Thread: Unknown error! :(((");
  }
}

}  // namespace vintor
