/*
 * Checks the paths a command names before anything is written. Each output is passed in turn to
 * RefuseOutput with the inputs and the kept files of `workDir`, and the first refusal is returned.
 * An input path is refused when it does not exist; otherwise NotRegularReason decides.
 */
#include "app/cli/CliFiles.h"

#include <QFileInfo>

#include "balancing/core/BalTables.h"
#include "platform/FileGuard.h"

namespace vintor::cli {

QString RefusedOutputs(const QStringList& outputs, const QStringList& inputs,
                       const QString& workDir) {
  const OutputRules rules{inputs, KeptFilesOf(workDir)};
  for (const QString& output : outputs) {
    if (const QString reason = RefuseOutput(output, rules); !reason.isEmpty())
      return reason + QStringLiteral("; nothing was written");
  }
  return QString();
}

QString BadInputFile(const QString& path) {
  if (!QFileInfo::exists(path)) return QStringLiteral("no such file: ") + path;
  return NotRegularReason(path);
}

}  // namespace vintor::cli
