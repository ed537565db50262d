/*
 * Decides where a diagram may be written, asks the operator for a base name and checks each
 * suffixed file before anything is written, encodes a picture in memory and replaces the file only
 * once the JPEG exists, and opens the result through the shell service; failures reach the
 * operator through the dialog service.
 */
#include "charts/DiagramExport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QWidget>

#include "balancing/core/BalTables.h"
#include "measurement/MeasState.h"
#include "platform/FileGuard.h"
#include "platform/Services.h"
#include "platform/TextFile.h"

namespace vintor {

QString RefusedDiagramFile(const QString& path) {
  const QString dir = Paths().WorkDir;
  OutputRules rules;
  // The recording paths in use are refused, and so are the program's fixed files in the working
  // directory and its kept files.
  rules.inputs = {Paths().TestDatPath, Paths().TestParPath};
  for (const char* name : {"Test.dat", "Test.par", "Output.txt", "Garmoniki.txt", "Kavero.cfg"})
    rules.inputs << JoinPath(dir, QString::fromLatin1(name));
  rules.kept = KeptFilesOf(dir);
  return RefuseOutput(path, rules);
}

QString AskDiagramFileName(const QStringList& suffixes) {
  const QString name = Svc().dialogs->AskSaveFileName();
  if (name.isEmpty()) return name;
  for (const QString& suffix : suffixes) {
    // The first refused suffix warns and cancels the whole set, so no file of it is written.
    if (const QString reason = RefusedDiagramFile(name + suffix); !reason.isEmpty()) {
      Svc().dialogs->Warning(reason + QStringLiteral("; nothing was written"));
      return QString();
    }
  }
  return name;
}

bool WriteDiagramJpeg(const QImage& image, const QString& path, const QString& emptyReason) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // The reason follows the step reached: the empty-image text, then the encoding failure, then
  // whatever ReplaceFile reports.
  QString reason = emptyReason;
  bool ok = !image.isNull();
  if (ok) {
    ok = buffer.open(QIODevice::WriteOnly) &&
         image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPG", 90);
    reason = QStringLiteral("the picture could not be encoded");
  }
  if (ok) ok = ReplaceFile(path, bytes, &reason);
  // An old picture of that name must not be shown as the new one.
  if (!ok) Svc().dialogs->Error(QStringLiteral("Cannot write %1: %2").arg(path, reason));
  return ok;
}

bool SaveWidgetJpeg(QWidget* widget, const QString& path) {
  // Pending layout of the widget (after its size changed) first, then the picture as drawn.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  return WriteDiagramJpeg(widget->grab().toImage(), path, QStringLiteral("the chart has no area"));
}

void OpenDocument(const QString& path) {
  if (!Svc().shell->Open(path)) Svc().dialogs->Warning(path + QStringLiteral(" file not found"));
}

}  // namespace vintor
