/*
 * Opens and checks files with POSIX calls, so anything other than a regular file is refused with a
 * message naming what stands there. Identity is the device and inode from stat, which follows
 * links, so RefuseOutput catches another name for an input or kept file. OpenRegular opens without
 * blocking, checks the type on that same descriptor with fstat, then restores blocking mode. Both
 * reading and writing go through it.
 */
#include "platform/FileGuard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace vintor {
namespace {

// strerror's text is decoded in the local 8-bit encoding.
QString SystemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString KindOf(mode_t mode) {
  // An empty result means a regular file, which is what callers treat as nothing to refuse.
  if (S_ISREG(mode)) return QString();
  if (S_ISDIR(mode)) return QStringLiteral("a folder");
  if (S_ISFIFO(mode)) return QStringLiteral("a FIFO");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
  if (S_ISSOCK(mode)) return QStringLiteral("a socket");
  return QStringLiteral("not a regular file");
}

QString NotRegularText(const QString& path, const QString& kind) {
  return QStringLiteral("%1 is %2, not a regular file").arg(QDir::toNativeSeparators(path), kind);
}

// The folder a path names its file in, and the file's name there.
std::optional<FileIdentity> FolderIdentityOf(const QString& path) {
  // A kept file that does not exist yet has no identity of its own, so RefuseOutput matches it by
  // its folder's identity plus its name.
  return IdentityOf(QFileInfo(path).absolutePath());
}

bool SameName(const QString& a, const QString& b) {
  // The working directory may come from a system that ignores case in names.
  return QFileInfo(a).fileName().compare(QFileInfo(b).fileName(), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const QString& path) {
  struct stat st {};
  // An empty path or a failed stat gives nullopt. Two nullopts compare equal, which is why
  // RefuseOutput compares input identities only when the output has one.
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

QString NotRegularKind(const QString& path) {
  struct stat st {};
  // When stat fails (nothing there, no access) the result is empty, just as for a regular file, so
  // a missing path is not refused here.
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return QString();
  return KindOf(st.st_mode);
}

QString NotRegularReason(const QString& path) {
  const QString kind = NotRegularKind(path);
  return kind.isEmpty() ? QString() : NotRegularText(path, kind);
}

namespace {

// Opens `path` without waiting (a FIFO would wait for its other end) and keeps the descriptor
// only when it is a regular file, emptied when asked, then blocking as usual; -1 with the
// reason otherwise.
int OpenRegular(const QString& path, int flags, bool empty, QString* error) {
  // The 0666 mode matters only when O_CREAT creates the file, and the umask still reduces it.
  // O_NOCTTY keeps a terminal device from becoming the controlling terminal.
  const int fd =
      ::open(QFile::encodeName(path).constData(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    if (error) *error = SystemText(errno);
    return -1;
  }
  struct stat st {};
  QString refused;
  // fstat on the descriptor checks the file actually opened, not a name that may point elsewhere
  // by now.
  if (::fstat(fd, &st) != 0) {
    refused = SystemText(errno);
  } else if (!S_ISREG(st.st_mode)) {
    refused = NotRegularText(path, KindOf(st.st_mode));
  } else if ((empty && ::ftruncate(fd, 0) != 0) ||
             ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    refused = SystemText(errno);
  }
  if (refused.isEmpty()) return fd;
  ::close(fd);
  // On every refusal the descriptor is closed, and the message is stored only when error is not
  // null.
  if (error) *error = refused;
  return -1;
}

}  // namespace

bool OpenRegularFile(const QString& path, QFile& file, QString* error) {
  const int fd = OpenRegular(path, O_RDONLY, false, error);
  if (fd < 0) return false;
  file.setFileName(path);
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

bool ReadRegularFile(const QString& path, QByteArray* bytes, QString* error, qint64 maxBytes) {
  QFile file;
  if (!OpenRegularFile(path, file, error)) return false;
  *bytes = maxBytes < 0 ? file.readAll() : file.read(maxBytes);
  if (file.error() != QFileDevice::NoError) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

int OpenRegularForWriting(const QString& path, QString* error) {
  // Checking by name first means a FIFO at the path is never opened for writing. OpenRegular then
  // checks the type again on the descriptor, and O_CREAT creates a missing file.
  if (const QString reason = NotRegularReason(path); !reason.isEmpty()) {
    if (error) *error = reason;
    return -1;
  }
  // Emptied only once it is known to be a file: a device or a FIFO put there meanwhile is
  // refused untouched.
  return OpenRegular(path, O_WRONLY | O_CREAT, true, error);
}

QString RefuseOutput(const QString& path, const OutputRules& rules) {
  const QString shown = QDir::toNativeSeparators(path);
  // A path that exists but is not a regular file is refused before any identity is compared.
  if (const QString reason = NotRegularReason(path); !reason.isEmpty()) return reason;
  const std::optional<FileIdentity> id = IdentityOf(path);
  if (id) {
    for (const QString& input : rules.inputs) {
      if (IdentityOf(input) != id) continue;
      // The same cleaned absolute path reports the output as an input; otherwise it is another
      // name for the input's file, such as a link or hard link.
      if (QDir::cleanPath(QFileInfo(input).absoluteFilePath()) ==
          QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
        return QStringLiteral("%1 is an input of this job").arg(shown);
      return QStringLiteral("%1 is the same file as the input %2")
          .arg(shown, QDir::toNativeSeparators(input));
    }
  }
  const std::optional<FileIdentity> folder = FolderIdentityOf(path);
  for (const KeptFile& k : rules.kept) {
    const std::optional<FileIdentity> keptId = IdentityOf(k.path);
    // An existing output is matched to a kept file by identity. A missing output is matched by its
    // folder's identity plus a case-insensitive file name, and a missing folder matches nothing.
    const bool same =
        id ? keptId == id : folder && FolderIdentityOf(k.path) == folder && SameName(path, k.path);
    if (same) return QStringLiteral("%1 is %2").arg(shown, k.what);
  }
  return QString();
}

}  // namespace vintor
