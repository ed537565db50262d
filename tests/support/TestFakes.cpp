#include "tests/support/TestFakes.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace vintor::test {

ssize_t FailingFileWrites::Write(int fd, const void* data, size_t bytes) {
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
  const int r = ::close(fd);
  if (failClose) {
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
