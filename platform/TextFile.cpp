#include "platform/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Cp1251.h"
#include "platform/FileGuard.h"
#include "platform/Services.h"

namespace vintor {
namespace {

QString SystemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Where the bytes go: a link is followed to the file it names, as an editor does, so the link
// stays a link.
QString TargetOf(const QString& path) {
  const QFileInfo info(path);
  if (info.isSymLink() && info.exists()) return info.canonicalFilePath();
  return path;
}

// The permissions of the file being replaced, or those of a new file.
mode_t ModeFor(const QByteArray& target) {
  struct stat st {};
  if (::stat(target.constData(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool WriteWhole(FileWrites& io, int fd, const QByteArray& bytes) {
  const char* p = bytes.constData();
  size_t left = static_cast<size_t>(bytes.size());
  while (left > 0) {
    const ssize_t n = io.Write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// The rename is only on the disk once the folder is; a file system that cannot sync a folder
// says so with EINVAL, and has nothing to lose.
bool SyncFolder(FileWrites& io, const QByteArray& folder) {
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = io.Sync(fd) == 0 || errno == EINVAL;
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return synced;
}

}  // namespace

bool ReplaceFile(const QString& path, const QByteArray& bytes, QString* error, Flush flush) {
  auto fail = [&](const QString& text) {
    if (error) *error = text;
    return false;
  };
  const QString target = TargetOf(path);
  if (const QString reason = NotRegularReason(target); !reason.isEmpty()) return fail(reason);
  const QByteArray targetName = QFile::encodeName(target);
  QByteArray tempName = targetName + ".XXXXXX";
  const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
  if (fd < 0) return fail(SystemText(errno));
  FileWrites& io = *Svc().files;
  // A temporary file is private to its owner; the new file reads like the one it replaces.
  bool ok = ::fchmod(fd, ModeFor(targetName)) == 0 && WriteWhole(io, fd, bytes) &&
            (flush == Flush::Working || io.Sync(fd) == 0);
  int saved = errno;
  if (io.Close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && io.Rename(tempName.constData(), targetName.constData()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(tempName.constData());
    return fail(SystemText(saved));
  }
  if (flush == Flush::Durable &&
      !SyncFolder(io, QFile::encodeName(QFileInfo(target).absolutePath())))
    return fail(QStringLiteral("the new file is in place, but its folder was not synced: ") +
                SystemText(errno));
  return true;
}

bool WriteTextLines(const QString& path, const QStringList& lines, QString* error, Flush flush) {
  QByteArray bytes;
  for (const QString& line : lines) {
    // Plain ASCII reads the same in the code page.
    if (std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
      bytes += line.toLatin1();
      bytes += "\r\n";
      continue;
    }
    auto encoded = EncodeCp1251(line);
    if (!encoded) {
      if (error) *error = QStringLiteral("Text cannot be written in code page 1251: ") + line;
      return false;
    }
    bytes += *encoded;
    bytes += "\r\n";
  }
  return ReplaceFile(path, bytes, error, flush);
}

QString JoinPath(const QString& dir, const QString& name) {
  if (dir.isEmpty()) return name;
  if (dir.endsWith(QLatin1Char('/'))) return dir + name;
  return dir + QLatin1Char('/') + name;
}

}  // namespace vintor
