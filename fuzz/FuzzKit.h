#pragma once

// What the fuzz targets share: a scratch folder for the files a reader opens, written whole for
// each input, and the Qt application object some readers need.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vintor::fuzz {

// One application object for the whole run (plugins, such as the SQLite driver, need it).
inline void StartApplication() {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

// The scratch folder, made once: in memory where the system has a place for it, so that the
// writers' syncs cost nothing.
inline const QTemporaryDir& Scratch() {
  static const QTemporaryDir dir((QFileInfo(QStringLiteral("/dev/shm")).isDir()
                                      ? QStringLiteral("/dev/shm")
                                      : QDir::tempPath()) +
                                 QStringLiteral("/vintor-fuzz-XXXXXX"));
  if (!dir.isValid()) std::abort();
  return dir;
}

inline QString ScratchFile(const QString& name) { return Scratch().filePath(name); }

// Replaces a scratch file with `size` bytes of `data`, written directly.
inline QString PutFile(const QString& name, const uint8_t* data, size_t size) {
  const QString path = ScratchFile(name);
  FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

inline QByteArray Bytes(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A broken promise of the code under test: libFuzzer records the input that made it.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

}  // namespace vintor::fuzz
