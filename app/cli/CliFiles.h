#pragma once

#include <QString>
#include <QStringList>

namespace vintor::cli {

// The files a command writes, checked before it writes any: none may be one of its `inputs`
// (by file identity), a table file of `workDir`, or a path that is there and not a regular
// file. Empty when all may be written; otherwise a message for UsageError naming the file.
QString RefusedOutputs(const QStringList& outputs, const QStringList& inputs,
                       const QString& workDir);

// An input file named on the command line: empty when it is a regular file; otherwise why not
// ("no such file: X", "X is a FIFO, not a regular file"). Never opens it.
QString BadInputFile(const QString& path);

}  // namespace vintor::cli
