#pragma once

// Files and folders for tests: whole files read and written as bytes, and a scratch folder that
// is the current one while it lives.

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

namespace vintor::test {

// The whole file; empty when it cannot be read.
inline QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

// Replaces the file with `bytes`; false when any of it was not written.
inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(bytes) == bytes.size();
}

// Everything in a folder (not below it): each name with its bytes, or for what is not a regular
// file its kind and identity ("fifo 1234"). Two equal snapshots: nothing was written, added,
// removed or replaced.
inline QMap<QString, QByteArray> Snapshot(const QString& dir) {
  QMap<QString, QByteArray> out;
  for (const QString& name :
       QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
    const QString path = QDir(dir).filePath(name);
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      out[name] = ReadBytes(path);
    } else {
      const char* kind = S_ISFIFO(st.st_mode) ? "fifo " : S_ISLNK(st.st_mode) ? "link " : "other ";
      out[name] = kind + QByteArray::number(qulonglong(st.st_ino));
    }
  }
  return out;
}

// A device node for a test to aim outputs at: as root a private one in `dir` (the null device
// under another name), so that a writer that replaced it would harm nothing; otherwise
// /dev/null, which only root could replace. Empty when root cannot make one: skip the case.
inline QString TestDeviceNode(const QString& dir) {
  if (::geteuid() != 0) return QStringLiteral("/dev/null");
  const QString path = QDir(dir).filePath(QStringLiteral("device"));
  if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    return QString();
  return path;
}

// "Kavero.cfg" for the simulated sensors: sensitivities 20 and 20 mV per mm/s, offsets 0,
// limit 100 mm/s.
inline const QByteArray kSimSensorsConfig = "20\r\n20\r\n0\r\n0\r\n100\r\n";

// A fresh, empty folder made the current one; the previous current folder comes back and the
// folder goes with the object.
class CurrentTempDir {
 public:
  CurrentTempDir() : old_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
  ~CurrentTempDir() { QDir::setCurrent(old_); }
  CurrentTempDir(const CurrentTempDir&) = delete;
  CurrentTempDir& operator=(const CurrentTempDir&) = delete;

  bool isValid() const { return dir_.isValid(); }
  QString path() const { return dir_.path(); }
  QString filePath(const QString& name) const { return dir_.filePath(name); }

 private:
  QString old_;
  QTemporaryDir dir_;
};

}  // namespace vintor::test
