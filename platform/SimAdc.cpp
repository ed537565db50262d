/*
 * Simulates the E-154 ADC module behind the AdcLibrary interface. SimAdcLibrary builds each
 * SimE154 from the configuration current at CreateLInstance, tracks live instances for CancelIo,
 * and keeps counters and the last parameters set for tests. A module queues ReadData requests; its
 * worker thread pops them in order, waits on the injected clock until each is due, fills the
 * buffer through SignalSource, then sets the request's event. The module mutex guards the queue
 * and run state, and filling_ lets STOP_ADC and Cancel wait out a block that is being filled
 * outside the lock.
 */
#include "platform/SimAdc.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <thread>

#include "platform/FileGuard.h"
#include "platform/Services.h"

namespace vintor {
namespace {

// At gain step 0 the span of ±kRangeMv maps onto ±kMaxCode codes, and each further step divides
// that span by kRangeStep.
constexpr double kRangeMv = 5000.0;
constexpr double kRangeStep = 3.16227;
constexpr int kMaxCode = 2047;
// The ADC clock is an integer division of this clock, in kHz.
constexpr double kBaseClockKhz = 48000.0;
// SET_ADC_PARS clamps the requested rate to this range before rounding it to a whole division of
// the base clock.
constexpr double kMinRateKhz = 1.0;
constexpr double kMaxRateKhz = 120.0;

// Turns the rotor's voltages into the sample stream the control table asks for.
class SignalSource {
 public:
  explicit SignalSource(const SimConfig& c) : c_(c), rotor_(c) {}

  // Only the first ChannelsQuantity entries are read: bits 0–1 pick one of the four rotor inputs
  // and bits 6–7 the gain step. Step 0 gives 2047/5000 ≈ 0.409 codes per mV, and step 1 gives
  // 2047/(5000/3.16227) ≈ 1.295.
  void Program(const AdcParsE154& pars) {
    channels_ = std::max<int>(1, pars.ChannelsQuantity);
    for (int i = 0; i < channels_; ++i) {
      const int entry = pars.ControlTable[static_cast<size_t>(i)];
      input_[i] = entry & 3;
      gain_[i] = kMaxCode / (kRangeMv / std::pow(kRangeStep, (entry >> 6) & 3));
    }
    // KadrRate is per millisecond, so it is multiplied by 1000 for the rotor's per-second frame
    // rate.
    rotor_.SetFrameRate(pars.KadrRate * 1000.0);
  }

  void Fill(int16_t* out, uint32_t words, uint64_t block) {
    // Word i holds (i + block) in 11 bits, and the first two words carry the low and high 16 bits
    // of the block number. So for block 70000, out[0] is 4464 and out[1] is 1, which lets a reader
    // check order and gaps.
    if (c_.CounterPattern) {
      for (uint32_t i = 0; i < words; ++i) out[i] = static_cast<int16_t>((i + block) & 0x7FF);
      if (words > 0) out[0] = static_cast<int16_t>(block & 0xFFFF);
      if (words > 1) out[1] = static_cast<int16_t>((block >> 16) & 0xFFFF);
      return;
    }
    for (uint32_t i = 0; i < words; ++i) {
      // At position 0 a new frame starts: the rotor steps once and refreshes all four voltages,
      // which every channel of that frame then shares.
      if (pos_ == 0) rotor_.Next(mv_);
      const int input = input_[pos_];
      // The voltage times the channel's gain is rounded. The DC offset is added only for inputs 0
      // (Ch1) and 1 (Ch2), and the sum is then clamped to ±kMaxCode.
      double code = std::nearbyint(mv_[input] * gain_[pos_]);
      if (input == 0) code += std::nearbyint(c_.Ch1.DcCodes);
      if (input == 1) code += std::nearbyint(c_.Ch2.DcCodes);
      out[i] = static_cast<int16_t>(std::clamp(code, double(-kMaxCode), double(kMaxCode)));
      // pos_ carries over between Fill calls, so a frame may be split across two blocks.
      if (++pos_ == channels_) pos_ = 0;
    }
  }

 private:
  SimConfig c_;
  SimRotor rotor_;
  // These apply until the first Program call; input_ and gain_ are indexed by position in the
  // frame.
  int channels_ = 4;
  int pos_ = 0;
  int input_[kAdcControlTableSize]{};
  double gain_[kAdcControlTableSize]{};
  double mv_[4]{};
};

// Zero-fills the whole field and copies at most size−1 characters, so the result always ends in a
// zero byte; size must be at least 1.
void CopyText(char* dst, size_t size, const char* src) {
  std::memset(dst, 0, size);
  std::strncpy(dst, src, size - 1);
}

}  // namespace

// One simulated module. A worker thread, started by the first START_ADC, completes the queued
// requests in order, each when its samples would have been converted. The ADC never drops data:
// while no request is queued the samples wait, as if the module's buffer had no end.
class SimE154 final : public ILE154 {
 public:
  // Starts with one channel at 100 and an inter-frame delay of 0.01. KadrRate follows the
  // SET_ADC_PARS formula: 1/(1/100 + 0.01) = 50.
  SimE154(SimAdcLibrary& lib, const SimConfig& config, Clock& clock)
      : lib_(lib), c_(config), clock_(clock), source_(config) {
    pars_.ClkSource = 1;
    pars_.InputMode = 2;
    pars_.ChannelsQuantity = 1;
    for (size_t i = 0; i < pars_.ControlTable.size(); ++i)
      pars_.ControlTable[i] = AdcControlEntry(int(i), 0);
    pars_.AdcRate = 100.0;
    pars_.InterKadrDelay = 0.01;
    pars_.KadrRate = 1.0 / (1.0 / pars_.AdcRate + pars_.InterKadrDelay);
  }

  bool OpenLDevice(uint16_t virtualSlot) override {
    // Every attempt is counted, failed ones included. The open succeeds only for the configured
    // slot, and only when OpenLDevice is not the failing call.
    ++lib_.openAttempts_;
    if (Fails(SimCall::OpenLDevice) || virtualSlot != c_.ModuleSlot) return false;
    open_ = true;
    return true;
  }

  // Release goes ahead even when this call is set to fail, and the result only reports that
  // failure. Leaving the library's set first stops CancelIo from reaching the module; the worker
  // is then joined and the object deleted, so the caller must drop the pointer.
  bool ReleaseLInstance() override {
    const bool ok = !Fails(SimCall::ReleaseLInstance);
    {
      std::lock_guard lock(lib_.mutex_);
      lib_.instances_.erase(this);
    }
    Shutdown();
    --lib_.live_;
    delete this;
    return ok;
  }

  AdcDeviceHandle GetModuleHandle() override {
    if (!open_ || Fails(SimCall::GetModuleHandle)) return nullptr;
    // The module object is its own handle, and CancelIo looks that handle up in instances_.
    return this;
  }

  bool GetModuleName(char* name) override {
    if (!open_ || Fails(SimCall::GetModuleName)) return false;
    // The caller's buffer is taken to be 8 bytes: at most 7 characters plus a zero byte.
    CopyText(name, 8, c_.ModuleName.c_str());
    return true;
  }

  bool GetUsbSpeed(uint8_t* speed) override {
    if (!open_ || Fails(SimCall::GetUsbSpeed)) return false;
    *speed = c_.UsbHighSpeed ? 1 : 0;
    return true;
  }

  bool GET_ADC_PARS(AdcParsE154* pars) override {
    if (!open_ || Fails(SimCall::GET_ADC_PARS)) return false;
    *pars = pars_;
    return true;
  }

  bool SET_ADC_PARS(AdcParsE154* pars) override {
    if (!open_ || Fails(SimCall::SET_ADC_PARS)) return false;
    if (pars->ChannelsQuantity < 1 || pars->ChannelsQuantity > kAdcControlTableSize) return false;
    if (!(pars->AdcRate > 0) || !(pars->InterKadrDelay >= 0)) return false;
    // The rate is clamped and then set to the nearest whole division of the base clock: 100 stays
    // 48000/480 = 100, while 70 becomes 48000/686 ≈ 69.97. Both results are written back into the
    // caller's struct.
    const double rate = std::clamp(pars->AdcRate, kMinRateKhz, kMaxRateKhz);
    pars->AdcRate = kBaseClockKhz / std::round(kBaseClockKhz / rate);
    // A frame takes one conversion per channel plus the delay: 4 channels at 100 with delay 0.01
    // give 1/(0.04 + 0.01) = 20.
    pars->KadrRate = 1.0 / (pars->ChannelsQuantity / pars->AdcRate + pars->InterKadrDelay);
    {
      std::lock_guard lock(mutex_);
      pars_ = *pars;
      source_.Program(pars_);
    }
    // The library copy for tests is taken under the library mutex, after the module mutex has been
    // released, so the two locks never nest here.
    std::lock_guard lock(lib_.mutex_);
    lib_.lastSetPars_ = *pars;
    return true;
  }

  bool START_ADC() override {
    if (!open_ || Fails(SimCall::START_ADC)) return false;
    std::lock_guard lock(mutex_);
    running_ = true;
    // Pacing restarts here: blocks are due counting from startMs_ and startBlock_, so after a
    // pause the worker does not rush to catch up.
    startMs_ = clock_.MonotonicMs();
    startBlock_ = block_;
    // The worker is created once and lives until Shutdown; later starts only wake it.
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
    cond_.notify_all();
    return true;
  }

  bool STOP_ADC() override {
    // Counting starts at 1, so StopFailAt names the Nth call to fail.
    const int call = ++stopCalls_;
    {
      std::unique_lock lock(mutex_);
      running_ = false;
      cond_.notify_all();
      // Once this wait returns, no buffer is written until the next START_ADC. The stop takes
      // effect even when the call then reports an injected failure.
      cond_.wait(lock, [this] { return !filling_; });
    }
    return !(Fails(SimCall::STOP_ADC) || call == c_.StopFailAt);
  }

  bool ReadData(IoReq* request) override {
    // Counted before any check, so ReadFailAt also counts rejected calls.
    const int call = ++readCalls_;
    if (!open_ || Fails(SimCall::ReadData) || call == c_.ReadFailAt) return false;
    if (!request || !request->Buffer || request->NumberOfWordsToPass == 0 || !request->Overlapped ||
        !request->Overlapped->hEvent)
      return false;
    std::lock_guard lock(mutex_);
    // Requests are kept by pointer: the IoReq and its buffer must stay valid until the event is
    // set or the request is cancelled.
    request->NumberOfWordsPassed = 0;
    queue_.push_back(request);
    cond_.notify_all();
    return true;
  }

  bool GET_MODULE_DESCRIPTION(ModuleDescriptionE154* d) override {
    if (!open_ || Fails(SimCall::GET_MODULE_DESCRIPTION)) return false;
    CopyText(d->ModuleName, sizeof d->ModuleName, c_.ModuleName.c_str());
    CopyText(d->SerialNumber, sizeof d->SerialNumber, "5S000001");
    CopyText(d->Revision, sizeof d->Revision, "A");
    CopyText(d->McuName, sizeof d->McuName, "simulated");
    CopyText(d->McuDriverVersion, sizeof d->McuDriverVersion, "1.20");
    CopyText(d->McuDriverDate, sizeof d->McuDriverDate, "12.11.2008");
    return true;
  }

  // Drops every queued request; one being filled is finished first.
  void Cancel() {
    std::unique_lock lock(mutex_);
    queue_.clear();
    cond_.wait(lock, [this] { return !filling_; });
  }

  // At most one call is set to fail, and it fails on every use for this module's lifetime, because
  // the config was copied at creation.
  bool Fails(SimCall call) const { return c_.FailCall == call; }

 private:
  // Private, so the module can be destroyed only through ReleaseLInstance.
  ~SimE154() override = default;

  void Shutdown() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
      running_ = false;
      queue_.clear();
      cond_.notify_all();
    }
    // The join happens outside the lock, because the worker needs the lock to see quit_.
    if (worker_.joinable()) worker_.join();
  }

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      // While stopped, queued requests wait and no samples are produced, so the stream resumes at
      // block_ with nothing lost.
      cond_.wait(lock, [this] { return quit_ || (running_ && !queue_.empty()); });
      if (quit_) return;
      const uint64_t n = block_;
      // ReadHangAt counts blocks from 1. The worker holds back that block until a stop or quit,
      // and because block_ does not advance, it hangs again at the same block after every restart.
      if (c_.ReadHangAt > 0 && n + 1 == uint64_t(c_.ReadHangAt)) {
        cond_.wait(lock, [this] { return quit_ || !running_; });
        continue;
      }
      IoReq* request = queue_.front();
      if (c_.Pace > 0) {
        // Each block is due when its last frame would have been sampled, never earlier.
        const double frames = double(request->NumberOfWordsToPass) / pars_.ChannelsQuantity;
        // 4096 words over 4 channels make 1024 frames; at KadrRate 20 and Pace 1 that is 51.2 ms a
        // block, so the third block since start is due 154 ms after startMs_. A larger Pace runs
        // faster.
        const double ms = frames / pars_.KadrRate / c_.Pace;
        const qint64 due = startMs_ + qint64(std::ceil(ms * double(n + 1 - startBlock_)));
        const qint64 left = due - clock_.MonotonicMs();
        // A true result means a stop or quit came during the wait, so the request stays queued.
        // When the time is up, or was already past, the block is delivered.
        if (left > 0 && clock_.WaitFor(cond_, lock, left, [this] { return quit_ || !running_; }))
          continue;
      }
      queue_.pop_front();
      // filling_ marks a request that has left the queue but is not finished. Fill runs without
      // the lock so ReadData is never held up by it.
      filling_ = true;
      lock.unlock();
      source_.Fill(request->Buffer, request->NumberOfWordsToPass, n);
      request->NumberOfWordsPassed = request->NumberOfWordsToPass;
      request->Overlapped->hEvent->Set();
      ++lib_.blocksDelivered_;
      lock.lock();
      filling_ = false;
      // block_ numbers delivered blocks across stops and starts; both the counter pattern and
      // pacing read it.
      ++block_;
      cond_.notify_all();
    }
  }

  SimAdcLibrary& lib_;
  const SimConfig c_;
  Clock& clock_;
  bool open_ = false;
  std::atomic<int> stopCalls_{0};
  std::atomic<int> readCalls_{0};

  std::mutex mutex_;
  std::condition_variable cond_;
  AdcParsE154 pars_;
  SignalSource source_;
  std::deque<IoReq*> queue_;
  bool running_ = false;
  bool filling_ = false;
  bool quit_ = false;
  uint64_t block_ = 0;
  uint64_t startBlock_ = 0;
  qint64 startMs_ = 0;
  std::thread worker_;
};

SimAdcLibrary::~SimAdcLibrary() = default;

// Only modules created later use this clock; existing ones keep theirs.
void SimAdcLibrary::SetClock(Clock* clock) {
  std::lock_guard lock(mutex_);
  clock_ = clock;
}

// Resetting recordings_ means the next instance uses Seed unchanged.
void SimAdcLibrary::SetConfig(const SimConfig& config) {
  std::lock_guard lock(mutex_);
  fixed_ = true;
  config_ = config;
  recordings_ = 0;
}

void SimAdcLibrary::SetConfigFile(const QString& path) {
  std::lock_guard lock(mutex_);
  fixed_ = false;
  file_ = path;
  recordings_ = 0;
}

// file_ is kept, so the path set earlier is read again.
void SimAdcLibrary::UseConfigFile() {
  std::lock_guard lock(mutex_);
  fixed_ = false;
  recordings_ = 0;
}

// Without a fixed config, the file is read again on every call, so edits take effect at the next
// CreateLInstance or GetDllVersion. Each read replaces the error list and also writes it to the Qt
// warning log; lines that parse still apply.
SimConfig SimAdcLibrary::CurrentConfig() {
  std::lock_guard lock(mutex_);
  if (fixed_) return config_;
  SimConfig config;
  configErrors_.clear();
  const QString path =
      file_.isEmpty() ? QDir::current().filePath(QString::fromLatin1(kDefaultFile)) : file_;
  QByteArray bytes;
  QString error;
  // A missing file is the defaults; one that is there and cannot be read is said so.
  if (ReadRegularFile(path, &bytes, &error))
    configErrors_ = ParseSimConfig(QString::fromUtf8(bytes), &config);
  else if (QFile::exists(path))
    configErrors_ << error;
  for (const QString& e : configErrors_) qWarning("%s: %s", qPrintable(path), qPrintable(e));
  return config;
}

uint32_t SimAdcLibrary::GetDllVersion() { return CurrentConfig().DllVersion; }

ILE154* SimAdcLibrary::CreateLInstance(const char* deviceName) {
  SimConfig config = CurrentConfig();
  {
    // Each recording after a (re)configuration draws fresh noise and drift, in a fixed order,
    // so repeated measurements differ as real ones do and a sequence stays reproducible.
    std::lock_guard lock(mutex_);
    config.Seed += recordings_++;
  }
  // recordings_ has already advanced, so a refused creation still uses up one seed.
  if (config.FailCall == SimCall::CreateLInstance || !deviceName ||
      std::strcmp(deviceName, "e154") != 0)
    return nullptr;
  std::lock_guard lock(mutex_);
  // The caller owns the module until ReleaseLInstance deletes it; live_ counts it until then.
  auto* module = new SimE154(*this, config, clock_ ? *clock_ : RealClock());
  ++live_;
  instances_.insert(module);
  return module;
}

// A handle not in instances_, such as a released one, gives false without touching anything. When
// CancelIo is the failing call, the queue is still dropped.
bool SimAdcLibrary::CancelIo(AdcDeviceHandle handle) {
  std::lock_guard lock(mutex_);
  if (!instances_.count(handle)) return false;
  auto* module = static_cast<SimE154*>(handle);
  module->Cancel();
  return !module->Fails(SimCall::CancelIo);
}

AdcParsE154 SimAdcLibrary::LastSetPars() const {
  std::lock_guard lock(mutex_);
  return lastSetPars_;
}

QStringList SimAdcLibrary::LastConfigErrors() const {
  std::lock_guard lock(mutex_);
  return configErrors_;
}

}  // namespace vintor
