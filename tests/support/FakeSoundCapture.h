#pragma once

// A sound card for tests: it plays prepared samples back in 10 ms pieces and moves a test clock
// on by each piece's time, so a recording runs at once. It can lose its input, fall silent,
// skip frames (an overrun) or deliver at another rate than it claims.

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/SoundCapture.h"
#include "tests/support/TestFakes.h"

namespace vintor::test {

struct FakeSoundScript {
  std::vector<SoundInputInfo> inputs{{"M", "Monitor of the test sink", 2, 48000, true}};
  std::vector<float> samples;  // interleaved, played in a loop
  int channels = 2;
  QString openError;             // Open fails with it
  double goneAfter = -1;         // s of played sound after which the input is gone
  double silentAfter = -1;       // ... after which nothing comes any more
  double gapAt = -1;             // ... at which 0.6 s of frames are lost once (an overrun)
  double rateFactor = 1.0;       // frames delivered per claimed frame (0.92: a slower card)
  ManualClock* clock = nullptr;  // moved on by each piece; null: none moved
  int opened = 0;                // how often a capture was opened
  int live = 0;                  // captures started and not stopped
};

class FakeSoundCapture final : public SoundCapture {
 public:
  explicit FakeSoundCapture(FakeSoundScript* script) : s_(script) {}
  ~FakeSoundCapture() override { Stop(); }

  std::vector<SoundInputInfo> Inputs() override { return s_->inputs; }
  bool Open(const QString& input, int channels, QString* error) override {
    if (!s_->openError.isEmpty()) {
      *error = s_->openError;
      return false;
    }
    name_ = input;
    channels_ = channels;
    ++s_->opened;
    return true;
  }
  int Rate() const override { return s_->inputs.front().rate; }
  int Channels() const override { return channels_; }
  QString Name() const override { return name_; }
  QString Version() const override { return QStringLiteral("test sound system"); }
  bool Start(QString*) override {
    started_ = true;
    ++s_->live;
    return true;
  }
  bool Read(std::vector<float>* out, int timeoutMs, QString* error) override {
    const double rate = Rate();
    const double played = double(frames_) / rate;
    if (s_->goneAfter >= 0 && played >= s_->goneAfter) {
      *error = QStringLiteral("the input '%1' is gone").arg(name_);
      return false;
    }
    if (s_->silentAfter >= 0 && played >= s_->silentAfter) {
      if (s_->clock) s_->clock->Advance(timeoutMs);
      return true;
    }
    // 10 ms of claimed time; rateFactor of its frames really come.
    const size_t piece = size_t(rate / 100);
    const size_t delivered = size_t(double(piece) * s_->rateFactor);
    if (s_->gapAt >= 0 && played >= s_->gapAt && !gapDone_) {
      // The time of the lost frames passes; they never come.
      gapDone_ = true;
      position_ += size_t(0.6 * rate);
      frames_ += int64_t(0.6 * rate);
      if (s_->clock) s_->clock->Advance(600);
    }
    const size_t n = s_->samples.size() / size_t(s_->channels);
    for (size_t i = 0; i < delivered && n > 0; ++i) {
      const size_t at = (position_++ % n) * size_t(s_->channels);
      out->insert(out->end(), s_->samples.begin() + ptrdiff_t(at),
                  s_->samples.begin() + ptrdiff_t(at) + s_->channels);
    }
    frames_ += piece;
    if (s_->clock) s_->clock->Advance(10);
    return true;
  }
  void Stop() override {
    if (started_) --s_->live;
    started_ = false;
  }

 private:
  FakeSoundScript* s_;
  QString name_;
  int channels_ = 0;
  bool started_ = false;
  bool gapDone_ = false;
  size_t position_ = 0;
  int64_t frames_ = 0;  // claimed frames so far
};

}  // namespace vintor::test
