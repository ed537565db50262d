#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "measurement/DisplayChoice.h"

namespace vintor {

// The display settings file "Display.cfg" beside Kavero.cfg: the unit of the rotation-frequency
// component, the machine group and its support, one "key=value" a line:
//   units=in/s
//   group=1
//   support=rigid

struct DisplayLoad {
  bool read = false;     // false: no file or unreadable, nothing changed
  QStringList problems;  // lines that were not understood and left the choice as it was
};

DisplayLoad ParseDisplayConfig(const QByteArray& content, DisplayChoice& choice);
DisplayLoad LoadDisplayConfig(const QString& path, DisplayChoice& choice);

QStringList DisplayConfigLines(const DisplayChoice& choice);
// Replaces the file whole (Windows-1251, CR LF).
bool SaveDisplayConfig(const QString& path, const DisplayChoice& choice, QString* error = nullptr);

// WorkDir + "Display.cfg".
QString DisplayConfigPath();
inline const QString kDisplayConfigName = QStringLiteral("Display.cfg");

}  // namespace vintor
