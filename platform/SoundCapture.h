#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace vintor {

// One input of a sound card as the sound system lists it.
struct SoundInputInfo {
  QString id;           // what the sound system calls it (a PulseAudio source name)
  QString description;  // what it shows to people
  int channels = 0;     // the most channels it records
  int rate = 0;         // its own rate, frames per second
  bool isDefault = false;
};

// Raw audio from one sound-card input: interleaved samples, full scale +-1. Failures come back
// as text. One capture serves one recording: open, start, read, stop.
class SoundCapture {
 public:
  virtual ~SoundCapture() = default;
  virtual std::vector<SoundInputInfo> Inputs() = 0;
  // Opens `input` (its id or its description; empty: the default input) at its own rate with
  // `channels` channels. False with the reason.
  virtual bool Open(const QString& input, int channels, QString* error) = 0;
  virtual int Rate() const = 0;  // frames per second really set
  virtual int Channels() const = 0;
  virtual QString Name() const = 0;     // the input opened
  virtual QString Version() const = 0;  // the sound system and its version
  virtual bool Start(QString* error) = 0;
  // Appends the samples that have come to `out`, waiting at most `timeoutMs` (by the services
  // clock) when none have. False with the reason once the input has failed: gone, the sound
  // server gone, the stream broken, or more came than was read in time.
  virtual bool Read(std::vector<float>* out, int timeoutMs, QString* error) = 0;
  virtual void Stop() = 0;
};

// The sound system through Qt Multimedia (PulseAudio on Debian). Needs a QCoreApplication.
std::unique_ptr<SoundCapture> MakeQtSoundCapture();

}  // namespace vintor
