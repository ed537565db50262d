/*
 * Drives a sound card as the acquisition device. Open finds the card input, checks the channel map
 * against its channel count, opens the capture and builds a SoundStream from the card rate, the
 * frame rate and the per-input calibration. Start resets the warm-up drop and the timing counters.
 * Read then pulls card samples through the stream until a block of FramesPerBlock frames, four
 * codes each, is filled; it fails on silence, on frame counts that disagree with the elapsed time,
 * or on the stream's refusal. Stop halts the capture, and Close also frees the capture, the stream
 * and the block buffer.
 */
#include "acquisition/SoundDevice.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "measurement/MeasObserver.h"
#include "measurement/MeasState.h"
#include "platform/Services.h"
#include "platform/SoundCapture.h"

namespace vintor {
namespace {

// The first frames are left out: the resampler and the correction settle.
constexpr double kWarmUpSeconds = 0.25;
// Nothing from the card for this long is a dead input: at the start (the sound system takes
// about a second to deliver) and once it ran, ms.
constexpr qint64 kFirstDataMs = 3000;
constexpr qint64 kSilenceMs = 1000;
// Frames counted against the elapsed time may lag or lead by this much (delivery comes in
// pieces) plus this share, before they count as lost or the rate as changed.
constexpr double kSlackSeconds = 0.3;
constexpr double kSlackShare = 0.005;
// How long each capture Read may wait for samples, ms; an empty return is then checked against the
// silence limits above.
constexpr int kReadWaitMs = 100;

void Log(const QString& line) { Observer().LogLine(line); }

// Fixed-point text in the C locale, so log and fault text always uses a point whatever the user's
// locale.
QString Num(double v, int decimals) { return QLocale::c().toString(v, 'f', decimals); }

}  // namespace

// The factory is only kept here: Inputs and each Open make their own capture from it.
SoundDevice::SoundDevice(CaptureFactory capture, std::vector<SoundInputCal> calibration)
    : factory_(std::move(capture)), calibration_(std::move(calibration)) {}

SoundDevice::~SoundDevice() = default;

AcqFault SoundDevice::Fault(const QString& text) const {
  return AcqFault{kAcqDeviceFault, QStringLiteral(" Sound card: ") + text};
}

// Lists the card's inputs from a capture made for this call alone, separate from the one Open
// holds.
std::vector<AcqInput> SoundDevice::Inputs() {
  std::vector<AcqInput> out;
  std::unique_ptr<SoundCapture> capture = factory_();
  for (const SoundInputInfo& i : capture->Inputs())
    out.push_back(AcqInput{i.id, i.description, i.channels, double(i.rate), i.isDefault});
  return out;
}

// Each failure resets capture_, logs the outcome and returns a device fault with the reason; on
// success capture_, stream_ and block_ are ready for Start and Read.
AcqFault SoundDevice::Open(const AcqSetup& setup) {
  setup_ = setup;
  capture_ = factory_();
  const std::vector<SoundInputInfo> inputs = capture_->Inputs();
  const SoundInputInfo* info = nullptr;
  // An empty setup.input selects the default input; otherwise the id or the description must
  // match. The loop does not stop at a match, so with several matches the last one is used.
  for (const SoundInputInfo& i : inputs)
    if (setup.input.isEmpty() ? i.isDefault : (i.id == setup.input || i.description == setup.input))
      info = &i;
  const QString name = setup.input.isEmpty() ? QStringLiteral("(default)") : setup.input;
  if (!info) {
    capture_.reset();
    Log(QStringLiteral(" Sound input '%1' --> not found").arg(name));
    return AcqFault{
        kAcqDeviceFault, QStringLiteral("No sound input '%1'! Inputs: %2").arg(name, [&] {
          QStringList names;
          for (const SoundInputInfo& i : inputs) names << i.id;
          return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
        }())};
  }
  inputs_ = info->channels;
  description_ = info->description;
  const AcqChannelMap& map = setup.map;
  // A map entry of 0 means no input and always passes; an entry above the card's channel count
  // refuses the setup.
  for (int n : {map.v1, map.v2, map.tacho}) {
    if (n > inputs_) {
      capture_.reset();
      Log(QStringLiteral(" Sound input '%1' --> %2 inputs").arg(info->id).arg(inputs_));
      return AcqFault{kAcqDeviceFault,
                      QStringLiteral("The channel map %1 does not fit the %2 inputs of '%3'!")
                          .arg(ChannelMapText(map))
                          .arg(inputs_)
                          .arg(info->id)};
    }
  }
  QString error;
  if (!capture_->Open(info->id, inputs_, &error)) {
    capture_.reset();
    Log(QStringLiteral(" Sound input '%1' --> Bad: %2").arg(info->id, error));
    return AcqFault{kAcqDeviceFault,
                    QStringLiteral("Cant open sound input '%1': %2").arg(info->id, error)};
  }
  Log(QStringLiteral(" Sound input '%1' --> OK").arg(info->id));
  cardRate_ = capture_->Rate();
  // The rate the stream resamples to: the requested ADC rate spread over ChannelsQuantity codes
  // per frame.
  frameRate_ = setup.adcRateKHz * 1000.0 / ChannelsQuantity;
  SoundStreamSetup s;
  s.cardRate = cardRate_;
  s.cardChannels = inputs_;
  s.map = map;
  s.inputs.resize(size_t(inputs_));
  // Card inputs beyond the calibration list keep SoundInputCal's defaults, 1 V at full scale and
  // no roll-off correction.
  for (size_t i = 0; i < s.inputs.size() && i < calibration_.size(); ++i)
    s.inputs[i] = calibration_[i];
  s.frameRate = frameRate_;
  s.gainCode = setup.gainCode;
  stream_ = std::make_unique<SoundStream>(s);
  Log(QStringLiteral(" Channels V1,V2,T = %1 --> OK").arg(ChannelMapText(map)));
  // Read fills this buffer and hands out a pointer into it, which the next Read overwrites and
  // Close frees.
  block_.assign(size_t(DataStep), 0);
  return {};
}

// Usable before Open as well: without a capture the name and version stay empty.
AcqDescription SoundDevice::Describe() const {
  AcqDescription d;
  d.name = capture_ ? capture_->Name() : QString();
  d.version = capture_ ? capture_->Version() : QString();
  d.adcRateKHz = setup_.adcRateKHz;
  d.logLines
      << QStringLiteral("   Sound card Info:")
      << QStringLiteral("     Input '%1' (%2)").arg(d.name, description_)
      << QStringLiteral("     %1").arg(d.version) << QStringLiteral("   ADC parameters:")
      << QStringLiteral("     Card rate = %1 Hz, %2 inputs").arg(Num(cardRate_, 0)).arg(inputs_)
      << QStringLiteral("     AdcRate = %1 kHz (resampled)").arg(Num(d.adcRateKHz, 3))
      << QStringLiteral("     KadrRate =  %1 kHz").arg(Num(frameRate_ / 1000.0, 3));
  // LowestRpm is positive only when a mapped vibration input has a measured corner, that is, when
  // the stream corrects the roll-off.
  if (stream_ && stream_->LowestRpm() > 0)
    d.logLines << QStringLiteral("     Lowest corrected speed = %1 rev/min")
                      .arg(Num(stream_->LowestRpm(), 0));
  else
    d.logLines << QStringLiteral("     No low-frequency correction");
  return d;
}

AcqFault SoundDevice::Start() {
  QString error;
  if (!capture_->Start(&error))
    return AcqFault{kAcqStartFailed, QStringLiteral(" Sound card: ") + error};
  // The warm-up in output frames: at a frame rate of 25000 per s, 0.25 s drops the first 6250
  // frames.
  skip_ = int64_t(kWarmUpSeconds * frameRate_);
  startMs_ = Svc().clock->MonotonicMs();
  // -1 marks that no delivery has come yet; Read sets both on the first frames.
  countFromMs_ = -1;
  lastDataMs_ = -1;
  counted_ = 0;
  return {};
}

AcqFault SoundDevice::Read(bool more, const int16_t** block) {
  (void)more;
  size_t filled = 0;
  while (filled < size_t(FramesPerBlock)) {
    if (skip_ > 0 && stream_->Ready() > 0) {
      // Each output frame is four codes, so the scratch buffer holds at most the frames still to
      // drop, sized in codes.
      std::vector<int16_t> drop(std::min<size_t>(stream_->Ready(), size_t(skip_)) * 4);
      skip_ -= int64_t(stream_->Pop(drop.data(), drop.size() / 4));
      continue;
    }
    if (skip_ == 0 && stream_->Ready() > 0) {
      // Frame n of the block starts at code 4n; the stream gives at most the frames still missing.
      filled += stream_->Pop(block_.data() + filled * 4, size_t(FramesPerBlock) - filled);
      continue;
    }
    raw_.clear();
    QString error;
    if (!capture_->Read(&raw_, kReadWaitMs, &error)) return Fault(error);
    const qint64 now = Svc().clock->MonotonicMs();
    // The card delivers interleaved samples, inputs_ per frame.
    const size_t frames = raw_.size() / size_t(inputs_);
    if (frames == 0) {
      // Before any data the limit counts from Start (kFirstDataMs), afterwards from the last
      // delivery (kSilenceMs); an empty read within the limit just retries.
      if (lastDataMs_ < 0 ? now - startMs_ > kFirstDataMs : now - lastDataMs_ > kSilenceMs)
        return Fault(QStringLiteral("the input delivers nothing"));
      continue;
    }
    lastDataMs_ = now;
    // Count from the first delivery: the frames that came after it against the time since.
    if (countFromMs_ < 0) {
      // The first delivery's frames only start the clock: they are not counted, and later frames
      // are compared with the time since it.
      countFromMs_ = now;
    } else {
      counted_ += int64_t(frames);
      const double expected = double(now - countFromMs_) / 1000.0 * cardRate_;
      // At 48000 Hz and 10 s elapsed: expected is 480000 and slack 14400 + 2400 = 16800, so fewer
      // than 463200 counted frames is a loss, and more than 496800 plus this delivery's frames a
      // rate change.
      const double slack = kSlackSeconds * cardRate_ + kSlackShare * expected;
      if (double(counted_) < expected - slack)
        return Fault(QStringLiteral("frames lost (buffer overrun) or the sample rate changed: %1 "
                                    "frames in %2 s at %3 Hz")
                         .arg(counted_)
                         .arg(Num(double(now - countFromMs_) / 1000.0, 2))
                         .arg(Num(cardRate_, 0)));
      if (double(counted_) > expected + slack + double(frames))
        return Fault(QStringLiteral("the sample rate changed: %1 frames in %2 s at %3 Hz")
                         .arg(counted_)
                         .arg(Num(double(now - countFromMs_) / 1000.0, 2))
                         .arg(Num(cardRate_, 0)));
    }
    // Pushing may make frames ready, which the next pass pops. A refusal is never cleared on this
    // stream, so it fails this Read and every later one.
    stream_->Push(raw_.data(), frames);
    if (!stream_->Refusal().isEmpty()) return Fault(stream_->Refusal());
  }
  *block = block_.data();
  return {};
}

// Leaves the stream and the counters as they are; Start resets the counters, the stream is kept.
AcqFault SoundDevice::Stop() {
  if (capture_) capture_->Stop();
  return {};
}

// Does nothing when no capture is open. The name is read before the capture is released so the log
// line can show it; swapping with an empty vector gives the block's memory back.
void SoundDevice::Close() {
  if (!capture_) return;
  capture_->Stop();
  const QString name = capture_->Name();
  capture_.reset();
  stream_.reset();
  std::vector<int16_t>().swap(block_);
  Log(QStringLiteral(" Sound input '%1' released")
          .arg(name.isEmpty() ? QStringLiteral("?") : name));
}

}  // namespace vintor
