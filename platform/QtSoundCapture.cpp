// Sound-card input through Qt Multimedia. The audio source lives in a thread of its own with an
// event loop (the acquisition thread has none, and the window thread serves events only once per
// block); it reads in pull mode and queues the samples for Read.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/Services.h"
#include "platform/SoundCapture.h"

namespace vintor {
namespace {

// More than this many seconds waiting to be read means the reader has fallen behind.
constexpr int kQueueSeconds = 8;
// How often the source is asked for data besides its readyRead, ms.
constexpr int kPollMs = 20;
// After this long without data the input is looked for in the list of inputs, ms.
constexpr qint64 kGoneCheckMs = 500;

// isDefault is set by comparing each input's id with the system's default input.
std::vector<SoundInputInfo> ListInputs() {
  std::vector<SoundInputInfo> out;
  const QByteArray defaultId = QMediaDevices::defaultAudioInput().id();
  for (const QAudioDevice& d : QMediaDevices::audioInputs()) {
    SoundInputInfo info;
    info.id = QString::fromUtf8(d.id());
    info.description = d.description();
    // Its own channels: the most it takes is what the sound server would mix up to.
    info.channels = d.preferredFormat().channelCount();
    info.rate = d.preferredFormat().sampleRate();
    info.isDefault = d.id() == defaultId;
    out.push_back(info);
  }
  return out;
}

// NoError gives an empty text, so callers can test isEmpty to see whether there is a failure.
QString StateText(QAudio::Error error) {
  switch (error) {
    case QAudio::OpenError:
      return QStringLiteral("the input could not be opened");
    case QAudio::IOError:
      return QStringLiteral("the input stopped delivering (unplugged, or the sound server gone)");
    case QAudio::UnderrunError:
      return QStringLiteral("the input delivered too little (overrun)");
    case QAudio::FatalError:
      return QStringLiteral("the sound server failed or is gone");
    case QAudio::NoError:
      break;
  }
  return QString();
}

// Runs in the capture thread.
class Worker final : public QObject {
 public:
  // The worker is created in the caller's thread and moved to the capture thread. QtSoundCapture
  // runs its Start and Stop there with blocking queued calls.
  Worker(QAudioDevice device, QAudioFormat format) : device_(std::move(device)), format_(format) {}

  // Shared with the reader.
  std::mutex mutex;
  std::condition_variable cond;
  std::vector<float> queue;
  QString failure;

  bool Start(QString* error) {
    source_ = new QAudioSource(device_, format_, this);
    source_->setBufferSize(format_.bytesForDuration(200000));  // 0.2 s
    io_ = source_->start();
    // A null device or a source error after start() counts as failure. When StateText has nothing
    // to say, a generic message is used.
    if (!io_ || source_->error() != QAudio::NoError) {
      *error = StateText(source_->error());
      if (error->isEmpty()) *error = QStringLiteral("the input could not be started");
      return false;
    }
    connect(io_, &QIODevice::readyRead, this, &Worker::Pull);
    // Any state change carrying an error becomes the failure, and Fail keeps only the first one.
    connect(source_, &QAudioSource::stateChanged, this, [this] {
      if (source_->error() != QAudio::NoError) Fail(StateText(source_->error()));
    });
    silence_.start();
    poll_ = new QTimer(this);
    connect(poll_, &QTimer::timeout, this, &Worker::Pull);
    poll_->start(kPollMs);
    return true;
  }

  // Deleting the source also makes its device unusable, so io_ is cleared with it, and a later
  // Pull returns at once.
  void Stop() {
    if (poll_) poll_->stop();
    if (source_) {
      source_->stop();
      delete source_;
      source_ = nullptr;
      io_ = nullptr;
    }
  }

 private:
  void Pull() {
    // A source error is recorded, but whatever data is still readable is queued.
    if (source_ && source_->error() != QAudio::NoError) Fail(StateText(source_->error()));
    if (!io_) return;
    const QByteArray bytes = io_->readAll();
    if (bytes.isEmpty()) {
      // A removed input just falls silent; the list of inputs tells.
      if (silence_.elapsed() > kGoneCheckMs && !InputListed()) {
        Fail(QStringLiteral("the input '%1' is gone").arg(QString::fromUtf8(device_.id())));
      }
      return;
    }
    silence_.start();
    const int bytesPerSample = format_.bytesPerSample();
    const qsizetype samples = bytes.size() / bytesPerSample;
    std::lock_guard lock(mutex);
    // The limit holds kQueueSeconds of samples, e.g. 8 × 48000 Hz × 2 channels = 768000 floats. A
    // block that would pass it is dropped, the overrun is recorded once, and the reader is woken
    // to see it.
    const size_t limit =
        size_t(kQueueSeconds) * size_t(format_.sampleRate()) * size_t(format_.channelCount());
    if (queue.size() + size_t(samples) > limit) {
      if (failure.isEmpty())
        failure = QStringLiteral("buffer overrun: the recording fell behind the input");
      cond.notify_all();
      return;
    }
    const size_t at = queue.size();
    queue.resize(at + size_t(samples));
    // Float samples are copied as they are; Int16 samples are scaled by 1/32768 into [-1, 1).
    if (format_.sampleFormat() == QAudioFormat::Float) {
      std::memcpy(queue.data() + at, bytes.constData(), size_t(samples) * sizeof(float));
    } else {
      const auto* p = reinterpret_cast<const int16_t*>(bytes.constData());
      for (qsizetype i = 0; i < samples; ++i) queue[at + size_t(i)] = float(p[i]) / 32768.0f;
    }
    cond.notify_all();
  }

  bool InputListed() const {
    for (const QAudioDevice& d : QMediaDevices::audioInputs())
      if (d.id() == device_.id()) return true;
    return false;
  }

  void Fail(const QString& text) {
    std::lock_guard lock(mutex);
    if (failure.isEmpty()) failure = text;
    cond.notify_all();
  }

  QAudioDevice device_;
  QAudioFormat format_;
  QAudioSource* source_ = nullptr;
  // The source deletes its device when the stream breaks (the sound server gone).
  QPointer<QIODevice> io_;
  QElapsedTimer silence_;
  QTimer* poll_ = nullptr;
};

// Open only picks the device and format. Start creates the thread and worker, Read drains the
// shared queue, and Stop or the destructor tears both down.
class QtSoundCapture final : public SoundCapture {
 public:
  ~QtSoundCapture() override { Stop(); }

  std::vector<SoundInputInfo> Inputs() override { return ListInputs(); }

  // Open needs an application object. An empty input means the default input; otherwise the input
  // is matched by id or description, and the last match in the list wins.
  bool Open(const QString& input, int channels, QString* error) override {
    if (!QCoreApplication::instance()) {
      *error = QStringLiteral("no application object for the sound system");
      return false;
    }
    QAudioDevice device;
    if (input.isEmpty()) {
      device = QMediaDevices::defaultAudioInput();
    } else {
      for (const QAudioDevice& d : QMediaDevices::audioInputs())
        if (QString::fromUtf8(d.id()) == input || d.description() == input) device = d;
    }
    if (device.isNull()) {
      *error = input.isEmpty() ? QStringLiteral("there is no sound input")
                               : QStringLiteral("there is no sound input '%1'").arg(input);
      return false;
    }
    // The channel count must be from 1 up to the device's preferred count; e.g. asking a
    // two-channel input for 4 fails.
    if (channels < 1 || channels > device.preferredFormat().channelCount()) {
      *error = QStringLiteral("the input '%1' has %2 channels, not %3")
                   .arg(QString::fromUtf8(device.id()))
                   .arg(device.preferredFormat().channelCount())
                   .arg(channels);
      return false;
    }
    QAudioFormat format = device.preferredFormat();
    format.setChannelCount(channels);
    // Float is tried first and Int16 only when Float is not supported; the sample rate stays the
    // preferred one.
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format)) format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
      *error = QStringLiteral("the input '%1' takes no %2 channels at %3 Hz")
                   .arg(QString::fromUtf8(device.id()))
                   .arg(channels)
                   .arg(format.sampleRate());
      return false;
    }
    device_ = device;
    format_ = format;
    return true;
  }

  int Rate() const override { return format_.sampleRate(); }
  int Channels() const override { return format_.channelCount(); }
  QString Name() const override { return QString::fromUtf8(device_.id()); }
  QString Version() const override {
    return QStringLiteral("Qt Multimedia ") + QString::fromLatin1(qVersion());
  }

  bool Start(QString* error) override {
    thread_ = std::make_unique<QThread>();
    worker_ = std::make_unique<Worker>(device_, format_);
    worker_->moveToThread(thread_.get());
    thread_->start();
    // The blocking call waits until Worker::Start has run in the new thread, so started and error
    // can be read afterwards. A failed start tears the thread down again.
    bool started = false;
    QMetaObject::invokeMethod(
        worker_.get(), [&] { started = worker_->Start(error); }, Qt::BlockingQueuedConnection);
    if (!started) Stop();
    return started;
  }

  bool Read(std::vector<float>* out, int timeoutMs, QString* error) override {
    if (!worker_) {
      *error = QStringLiteral("the input is not started");
      return false;
    }
    std::unique_lock lock(worker_->mutex);
    // Read waits up to timeoutMs on the services clock for data or a failure. On time-out it
    // returns true with nothing appended.
    Svc().clock->WaitFor(worker_->cond, lock, timeoutMs,
                         [this] { return !worker_->queue.empty() || !worker_->failure.isEmpty(); });
    // Everything queued is appended to out, even when a failure is returned right after.
    out->insert(out->end(), worker_->queue.begin(), worker_->queue.end());
    worker_->queue.clear();
    if (!worker_->failure.isEmpty()) {
      *error = worker_->failure;
      return false;
    }
    return true;
  }

  void Stop() override {
    // Without a thread Stop does nothing, so repeated calls and the destructor after a failed
    // Start are no-ops.
    if (!thread_) return;
    if (worker_) {
      QMetaObject::invokeMethod(
          worker_.get(), [this] { worker_->Stop(); }, Qt::BlockingQueuedConnection);
    }
    // The thread is quit and joined before the worker is destroyed, so the worker is never deleted
    // while its thread still runs it.
    thread_->quit();
    thread_->wait();
    worker_.reset();
    thread_.reset();
  }

 private:
  QAudioDevice device_;
  QAudioFormat format_;
  std::unique_ptr<QThread> thread_;
  std::unique_ptr<Worker> worker_;
};

}  // namespace

std::unique_ptr<SoundCapture> MakeQtSoundCapture() { return std::make_unique<QtSoundCapture>(); }

}  // namespace vintor
