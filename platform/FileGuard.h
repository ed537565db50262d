#pragma once

// What may be read and what may be written. Every file the program or vintor-cli reads is
// opened here, and every file it is asked to write is checked here first, so that a FIFO, a
// device or one of its own inputs is refused the same way everywhere.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace vintor {

// A file as the system knows it, links followed: two names with the same identity are one file.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(const QString& path);

// Why `path` is no file to read or replace, when something is there and it is not a regular
// file: "PATH is a FIFO, not a regular file" (a folder, a device, a socket). Empty when it is a
// regular file or nothing is there. Never opens the path.
QString NotRegularReason(const QString& path);
// The same, only what stands there: "a FIFO", "a folder", "a device", "a socket"; empty as above.
QString NotRegularKind(const QString& path);

// Opens a regular file for reading. A FIFO without a writer, a device or a folder is refused
// without blocking. False with a message naming the path.
bool OpenRegularFile(const QString& path, QFile& file, QString* error);
// The whole of a regular file (at most `maxBytes` when not negative), as above.
bool ReadRegularFile(const QString& path, QByteArray* bytes, QString* error, qint64 maxBytes = -1);

// Creates or empties a regular file for writing in place and returns its descriptor; -1 with a
// message naming the path when it cannot, or when the path is not a regular file (which is then
// neither waited on nor emptied).
int OpenRegularForWriting(const QString& path, QString* error);

// A file the program keeps and never writes over with anything else.
struct KeptFile {
  QString path;
  QString what;  // "a table file of the working directory"
};

// The files an output must not be: what the job reads, and what the program keeps. A kept file
// that is not there yet is still refused by name, so that nothing else takes its place.
struct OutputRules {
  QStringList inputs;
  std::vector<KeptFile> kept;
};

// Empty when `path` may be written; otherwise the reason, naming the path: an existing path
// that is not a regular file, the same file as an input or a kept file. Checked by file
// identity, so another name, a link or a hard link of the same file is refused as well.
QString RefuseOutput(const QString& path, const OutputRules& rules);

}  // namespace vintor
