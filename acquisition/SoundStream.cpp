#include "acquisition/SoundStream.h"

#include <soxr.h>

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "measurement/MeasState.h"

namespace vintor {
namespace {

// The tachometer pulse written to the file: its height (3000 mV on the widest range, as the
// module's sensor gives it) and the frames it lasts before the mark.
constexpr double kTachoPulseMv = 3000.0;
constexpr int kTachoPulseFrames = 8;
// The smallest falling step taken for a mark: the module's High level, 100 codes on 5000 mV.
constexpr double kMinTachoStepVolts = 100.0 * AdcRangeMv / AdcMaxCode / 1000.0;
// The correction leaves a first-order roll-off this many times below the card's: its phase at
// the lowest corrected speed is under 0.2 degrees, and a DC offset of the card grows no more
// than this many times.
constexpr double kResidualRatio = 200.0;
// How fast the size the mark detector expects forgets old marks, s.
constexpr double kStepMemorySeconds = 2.0;

double MedianOf3(double a, double b, double c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

}  // namespace

AcqChannelMap DefaultChannelMap(int inputs) {
  if (inputs <= 2) return AcqChannelMap{1, 0, 2};
  return AcqChannelMap{1, 2, 3};
}

bool ParseChannelMap(const QString& text, int inputs, AcqChannelMap* map, QString* error) {
  const QStringList parts = text.split(QLatin1Char(','));
  if (parts.size() != 3) {
    *error = QStringLiteral("the channel map is three input numbers V1,V2,T (0 for none)");
    return false;
  }
  int n[3];
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    n[i] = parts[i].trimmed().toInt(&ok);
    if (!ok || n[i] < 0 || n[i] > 64) {
      *error = QStringLiteral("'%1' is no input number").arg(parts[i].trimmed());
      return false;
    }
    if (inputs > 0 && n[i] > inputs) {
      *error = QStringLiteral("the card has %1 inputs, not %2").arg(inputs).arg(n[i]);
      return false;
    }
    for (int j = 0; j < i; ++j) {
      if (n[i] != 0 && n[i] == n[j]) {
        *error = QStringLiteral("input %1 is mapped twice").arg(n[i]);
        return false;
      }
    }
  }
  if (n[0] == 0) {
    *error = QStringLiteral("vibration 1 needs an input");
    return false;
  }
  *map = AcqChannelMap{n[0], n[1], n[2]};
  return true;
}

QString ChannelMapText(const AcqChannelMap& map) {
  return QStringLiteral("%1,%2,%3").arg(map.v1).arg(map.v2).arg(map.tacho);
}

double LowestCorrectedHz(double cornerHz) {
  if (!(cornerHz > 0)) return 0.0;
  return cornerHz / std::tan(kMaxPhaseCorrectionDeg * std::numbers::pi / 180.0);
}

FirstOrderResponse HighPassAt(double cornerHz, double f) {
  if (!(cornerHz > 0)) return {};
  const double r = cornerHz / f;
  return {1.0 / std::sqrt(1.0 + r * r), std::atan(r) * 180.0 / std::numbers::pi};
}

bool MarkDetector::Next(double x) {
  ++index_;
  if (index_ == 0) {
    prev_ = x;
    return false;
  }
  typical_ *= decay_;
  const double threshold = std::max(minStep_, 0.5 * typical_);
  const bool falling = prev_ - x > 0.25 * threshold;
  bool mark = false;
  if (pending_) {
    // A step is over when the signal stops falling; a decay (the coupling's answer to the
    // pulse's rising edge) goes on.
    if (index_ - runEnd_ >= kSettleSamples) {
      pending_ = false;
      const double step = runTop_ - run_.back();
      if (run_.back() - x < 0.25 * step) {
        const double mid = runTop_ - step / 2;
        double before = runTop_;
        for (size_t i = 0; i < run_.size(); ++i) {
          if (run_[i] <= mid) {
            lastMark_ = double(runStart_ + int64_t(i) - 1) + (before - mid) / (before - run_[i]);
            break;
          }
          before = run_[i];
        }
        typical_ = std::max(step, typical_ + 0.2 * (step - typical_));
        mark = true;
      }
    }
  } else if (falling) {
    if (!inRun_) {
      inRun_ = true;
      runStart_ = index_;
      runTop_ = prev_;
      run_.clear();
    }
    run_.push_back(x);
  } else if (inRun_) {
    inRun_ = false;
    // A step is a few samples long (the card's filter smears it); longer runs are decays.
    if (run_.size() <= size_t(kMaxStepSamples) && runTop_ - run_.back() >= threshold) {
      pending_ = true;
      runEnd_ = index_ - 1;
    }
  }
  prev_ = x;
  return mark;
}

void MarkDetector::SetRate(double rate, double memorySeconds) {
  decay_ = std::exp(-1.0 / (rate * memorySeconds));
}

double MarkDetector::Horizon() const {
  return inRun_ || pending_ ? double(runStart_ - 1) : double(std::max<int64_t>(index_, 0));
}

// C(s) = (s + wc) / (s + wc / kResidualRatio) by the bilinear transform: undoes the card's
// first-order high-pass down to a far lower corner.
class SoundStream::Corrector {
 public:
  Corrector(double cornerHz, double rate) {
    if (!(cornerHz > 0)) return;
    const double wc = 2 * std::numbers::pi * cornerHz;
    const double wl = wc / kResidualRatio;
    const double k = 2 * rate;
    b0_ = (k + wc) / (k + wl);
    b1_ = (wc - k) / (k + wl);
    a1_ = (wl - k) / (k + wl);
  }
  double Next(double x) {
    const double y = b0_ * x + b1_ * x1_ - a1_ * y1_;
    x1_ = x;
    y1_ = y;
    return y;
  }

 private:
  double b0_ = 1.0, b1_ = 0.0, a1_ = 0.0;
  double x1_ = 0.0, y1_ = 0.0;
};

struct SoundStream::Resampler {
  soxr_t soxr = nullptr;
  std::vector<double> in, out;
  ~Resampler() {
    if (soxr) soxr_delete(soxr);
  }
};

SoundStream::SoundStream(const SoundStreamSetup& setup)
    : s_(setup), resampler_(std::make_unique<Resampler>()), marks_(kMinTachoStepVolts) {
  s_.inputs.resize(size_t(std::max(s_.cardChannels, 0)));
  const int gain = std::clamp(s_.gainCode, 0, 3);
  codesPerVolt_ = 1000.0 * AdcMaxCode * std::pow(GainStep, gain) / AdcRangeMv;
  tachoCodesPerVolt_ = 1000.0 * AdcMaxCode / AdcRangeMv;
  const int maps[2] = {s_.map.v1, s_.map.v2};
  for (int c = 0; c < 2; ++c) {
    const double corner = maps[c] > 0 ? s_.inputs[size_t(maps[c] - 1)].cornerHz : 0.0;
    correct_[c] = std::make_unique<Corrector>(corner, s_.cardRate);
    lowestRpm_ = std::max(lowestRpm_, 60.0 * LowestCorrectedHz(corner));
  }
  marks_.SetRate(s_.cardRate, kStepMemorySeconds);
  soxr_error_t error = nullptr;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  resampler_->soxr = soxr_create(s_.cardRate, s_.frameRate, 2, &error, &io, &quality, nullptr);
}

SoundStream::~SoundStream() = default;

void SoundStream::Push(const float* samples, size_t frames) {
  const int channels = s_.cardChannels;
  const auto volts = [&](size_t frame, int input) {
    return double(samples[frame * size_t(channels) + size_t(input - 1)]) *
           s_.inputs[size_t(input - 1)].voltsFullScale;
  };
  std::vector<double>& in = resampler_->in;
  in.resize(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    in[2 * i] = s_.map.v1 > 0 ? correct_[0]->Next(volts(i, s_.map.v1)) : 0.0;
    in[2 * i + 1] = s_.map.v2 > 0 ? correct_[1]->Next(volts(i, s_.map.v2)) : 0.0;
    if (s_.map.tacho > 0 && marks_.Next(volts(i, s_.map.tacho))) {
      const double at = marks_.LastMark() / s_.cardRate;  // s
      markFrames_.push_back(at * s_.frameRate);
      if (lastMarkTime_ >= 0) {
        intervals_.push_back(at - lastMarkTime_);
        if (intervals_.size() > 3) intervals_.erase(intervals_.begin());
      }
      lastMarkTime_ = at;
      if (refusal_.isEmpty() && lowestRpm_ > 0 && intervals_.size() == 3 && Rpm() < lowestRpm_) {
        refusal_ = QStringLiteral(
                       "%1 rev/min is below %2 rev/min, the lowest speed the card's "
                       "low-frequency correction is allowed for")
                       .arg(QLocale::c().toString(Rpm(), 'f', 0),
                            QLocale::c().toString(lowestRpm_, 'f', 0));
      }
    }
  }

  if (resampler_->soxr) {
    std::vector<double>& out = resampler_->out;
    const size_t room = size_t(double(frames) * s_.frameRate / s_.cardRate) + 64;
    out.resize(2 * room);
    size_t done = 0, made = 0;
    soxr_process(resampler_->soxr, in.data(), frames, &done, out.data(), room, &made);
    for (size_t k = 0; k < made; ++k) pending_.push_back({out[2 * k], out[2 * k + 1]});
  }
  const double horizon = s_.map.tacho > 0 ? marks_.Horizon() / s_.cardRate * s_.frameRate
                                          : std::numeric_limits<double>::infinity();
  EmitUpTo(horizon);
}

void SoundStream::EmitUpTo(double horizon) {
  const auto code = [](double v) {
    return int16_t(std::clamp(std::nearbyint(v), double(-AdcMaxCode), double(AdcMaxCode)));
  };
  const int16_t high = code(kTachoPulseMv / 1000.0 * tachoCodesPerVolt_);
  // Frame k is written once every mark that could make it High is known.
  while (!pending_.empty() && double(pendingStart_ + kTachoPulseFrames + 1) <= horizon) {
    const int64_t k = pendingStart_;
    // A mark at u makes frame ceil(u) the first Low one, and the frames before it High.
    while (!markFrames_.empty() && std::ceil(markFrames_.front()) <= double(k))
      markFrames_.pop_front();
    const bool isHigh =
        !markFrames_.empty() && double(k) >= std::ceil(markFrames_.front()) - kTachoPulseFrames;
    const std::array<double, 2>& v = pending_.front();
    ready_.push_back(code(v[0] * codesPerVolt_));
    ready_.push_back(code(v[1] * codesPerVolt_));
    ready_.push_back(isHigh ? high : int16_t(0));
    ready_.push_back(0);
    pending_.pop_front();
    ++pendingStart_;
  }
}

size_t SoundStream::Pop(int16_t* out, size_t frames) {
  const size_t n = std::min(frames, Ready());
  std::copy_n(ready_.begin(), n * 4, out);
  ready_.erase(ready_.begin(), ready_.begin() + ptrdiff_t(n * 4));
  return n;
}

double SoundStream::Rpm() const {
  if (intervals_.size() < 3) return 0.0;
  return 60.0 / MedianOf3(intervals_[0], intervals_[1], intervals_[2]);
}

}  // namespace vintor
