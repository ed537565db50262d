#include "tests/support/TestFakes.h"

#include <unistd.h>

#include <QFileInfo>
#include <algorithm>
#include <cstdio>

namespace vintor::test {

namespace {

// The name of the file behind a descriptor.
QString NameOf(int fd) {
  char target[4096];
  const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
  const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
  if (n <= 0) return QString();
  return QFileInfo(QString::fromLocal8Bit(target, n)).fileName();
}

}  // namespace

ssize_t FailingFileWrites::Write(int fd, const void* data, size_t bytes) {
  if (!onlyName.isEmpty() && !NameOf(fd).startsWith(onlyName)) return ::write(fd, data, bytes);
  if (++writes == failWrite) {
    errno = error;
    return -1;
  }
  return ::write(fd, data, std::min(bytes, piece.load()));
}

int FailingFileWrites::Sync(int fd) {
  if (++syncs == failSync) {
    errno = EIO;
    return -1;
  }
  return ::fsync(fd);
}

int FailingFileWrites::Close(int fd) {
  const bool mine = onlyName.isEmpty() || NameOf(fd).startsWith(onlyName);
  const int r = ::close(fd);
  if (failClose && mine) {
    errno = EIO;
    return -1;
  }
  return r;
}

int FailingFileWrites::Rename(const char* from, const char* to) {
  if (failRename) {
    errno = EXDEV;
    return -1;
  }
  return std::rename(from, to);
}

}  // namespace vintor::test
