// The simulated module's parameter file: the simulator's reader, and the editor (SimRig) that
// vintor-cli rig and the rig window change it with. The input is the file, then after a NUL
// byte the edits, one "key=value" a line. Edits touch only their own key's lines: every other
// line comes back byte for byte, and what was set reads back.
#include <QStringList>

#include "fuzz/FuzzKit.h"
#include "platform/SimAdc.h"
#include "platform/SimRig.h"

using namespace vintor;

namespace {

QStringList Lines(const QByteArray& bytes) {
  QStringList out;
  QList<QByteArray> lines = bytes.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (QByteArray& l : lines) {
    if (l.endsWith('\r')) l.chop(1);
    out << QString::fromLatin1(l);
  }
  return out;
}

QByteArray ReadAll(const QString& path) {
  QByteArray bytes;
  FILE* f = std::fopen(path.toLocal8Bit().constData(), "rb");
  if (!f) return bytes;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, qsizetype(n));
  std::fclose(f);
  return bytes;
}

// Every line of `before` that does not name `key` is in `after`, in the same order: an edit
// leaves the lines of other keys, comments and bad lines as they were.
bool OthersKept(const QStringList& before, const QStringList& after, const QString& key) {
  qsizetype at = 0;
  for (const QString& line : before) {
    if (line.contains(key, Qt::CaseInsensitive)) continue;
    while (at < after.size() && after[at] != line) ++at;
    if (at == after.size()) return false;
    ++at;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input = fuzz::Bytes(data, size);
  const qsizetype nul = input.indexOf('\0');
  const QByteArray file = nul < 0 ? input : input.left(nul);
  QStringList edits = nul < 0 ? QStringList{QStringLiteral("rpm=1500")}
                              : QString::fromLatin1(input.mid(nul + 1)).split(QLatin1Char('\n'));

  SimConfig config;
  ParseSimConfig(QString::fromUtf8(file), &config);

  const QString path =
      fuzz::PutFile(QStringLiteral("SimE154.cfg"),
                    reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size()));
  SimRig rig;
  QString error;
  FUZZ_CHECK(rig.Load(path, &error));
  QStringList problems;
  rig.Config(&problems);
  rig.Keys();
  QStringList previous = Lines(file);

  for (const QString& edit : edits.mid(0, 8)) {
    const qsizetype eq = edit.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString key = edit.left(eq).trimmed().toLower();
    const QString value = edit.mid(eq + 1);
    if (!rig.Set(edit.left(eq), value).isEmpty()) continue;
    FUZZ_CHECK(rig.Save(&error));
    const QStringList saved = Lines(ReadAll(path));
    FUZZ_CHECK(OthersKept(previous, saved, key));
    previous = saved;
    FUZZ_CHECK(rig.Value(key) == value.trimmed());
    SimRig again;
    FUZZ_CHECK(again.Load(path, &error));
    FUZZ_CHECK(again.Keys() == rig.Keys());
  }

  for (int plane : {1, 2}) {
    const size_t before = rig.Masses(plane).size();
    if (rig.Attach(plane, SimMass{1.5, 30.0, 0.0}).isEmpty()) {
      FUZZ_CHECK(rig.Masses(plane).size() == before + 1);
      FUZZ_CHECK(rig.Remove(plane, int(before) + 1));
      FUZZ_CHECK(rig.Masses(plane).size() == before);
    }
  }
  rig.Clear(0);
  FUZZ_CHECK(rig.Masses(1).empty() && rig.Masses(2).empty());
  return 0;
}
