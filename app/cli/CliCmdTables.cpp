// archive / coeffs: the balancing archive and the influence-coefficient tables without a
// window. Records are listed as JSON lines, added from FIELD=VALUE words, and an archive record
// is written as the printable report by the same writer as the archive window's.
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>
#include <cstdio>

#include "app/cli/CliCommand.h"
#include "app/cli/CliFiles.h"
#include "balancing/core/BalRecords.h"
#include "balancing/core/BalReport.h"
#include "balancing/core/BalTables.h"
#include "balancing/core/MultiSpeedTable.h"
#include "platform/Services.h"
#include "platform/TextFile.h"

namespace vintor::cli {
namespace {

// One JSON value as compact text (QJsonObject would sort the keys; the fields keep their order).
QByteArray JsonText(const QJsonValue& value) {
  // The value is wrapped in a one-element array because only arrays and objects serialise; the
  // brackets are then cut off. A string "a" becomes ["a"] and then "a" with its quotes.
  const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2);
}

// Builds the JSON line by hand so the fields keep the table's order, with the record number first.
// A null value prints as null, text as a string, the key as an integer and any other field as a
// double; a NaN or infinity stops the listing with ResultError. The line goes straight to stdout
// with fwrite.
void PrintRecord(const TableRecord& r, bool archive) {
  QByteArray line = "{\"record\":" + QByteArray::number(r.Number());
  const auto& fields = r.Shape().fields;
  for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
    const FieldDef& f = fields[static_cast<size_t>(i)];
    // The archives' key is the program's own, not one of their fields.
    if (archive && f.type == FieldType::Key) continue;
    const QVariant& v = r.At(i);
    QJsonValue json;
    if (v.isNull()) {
      json = QJsonValue(QJsonValue::Null);
    } else if (f.type == FieldType::Text) {
      json = v.toString();
    } else if (f.type == FieldType::Key) {
      json = v.toLongLong();
    } else {
      // Another program may have stored a number JSON cannot carry: never shown as empty.
      if (!std::isfinite(v.toDouble()))
        throw ResultError(QStringLiteral("record %1: %2 holds a number that is not finite")
                              .arg(r.Number())
                              .arg(f.name));
      json = v.toDouble();
    }
    line += ",\"" + f.name.toUtf8() + "\":" + JsonText(json);
  }
  line += "}\n";
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
}

// Where archive and coeffs act. planes is not read for the multi-speed table.
struct Target {
  Planes planes = Planes::One;
  bool multiSpeed = false;  // coeffs only: the multi-speed table
  QString dir;
};

// --mode and --dir; an empty text when they are right.
QString ReadTarget(const ParsedArgs& a, bool archive, Target* t) {
  const QString mode = a.Value(QStringLiteral("mode"));
  if (mode == QLatin1String("1")) {
    t->planes = Planes::One;
  } else if (mode == QLatin1String("2")) {
    t->planes = Planes::Two;
  } else if (mode == QLatin1String("ms") && !archive) {
    t->multiSpeed = true;
  } else {
    return archive ? QStringLiteral("--mode 1 or --mode 2 is required")
                   : QStringLiteral("--mode 1, --mode 2 or --mode ms is required");
  }
  t->dir = QDir(a.Value(QStringLiteral("dir"), QStringLiteral("."))).absolutePath();
  if (!QFileInfo(t->dir).isDir()) return QStringLiteral("no such directory: ") + t->dir;
  return QString();
}

// FIELD=VALUE words into a record; an empty text when they are right.
QString ReadFields(const QStringList& words, bool archive, TableRecord* r) {
  // Fields not named stay as the new record has them. Key fields and a field named twice are
  // refused. Empty text, or a number field given as blanks, is stored as null. An archive Date
  // must parse and is stored in the archive's own text form. The second number check catches a
  // value that RoundForArchive cannot round. A Date given as empty is stored null and counts as
  // seen, so it is not set to now.
  QStringList seen;
  const TableShape& shape = r->Shape();
  for (const QString& word : words) {
    const qsizetype eq = word.indexOf(QLatin1Char('='));
    if (eq <= 0) return QStringLiteral("expected FIELD=VALUE, got %1").arg(word);
    const QString name = word.left(eq);
    const QString value = word.mid(eq + 1);
    const int i = shape.IndexOf(name);
    if (i < 0) return QStringLiteral("%1 has no field %2").arg(shape.fileName, name);
    const FieldDef& f = shape.fields[static_cast<size_t>(i)];
    if (f.type == FieldType::Key)
      return QStringLiteral("%1 is numbered by the program").arg(f.name);
    if (seen.contains(f.name)) return QStringLiteral("%1 is given twice").arg(f.name);
    seen << f.name;
    if (f.type == FieldType::Text) {
      if (archive && f.name == QLatin1String("Date") && !value.isEmpty()) {
        const auto when = ParseArchiveDate(value);
        if (!when) return QStringLiteral("Date needs YYYY-MM-DD hh:mm:ss, got %1").arg(value);
        r->SetAt(i, ArchiveDateText(*when));
      } else {
        r->SetAt(i, value.isEmpty() ? QVariant() : QVariant(value));
      }
      continue;
    }
    if (value.trimmed().isEmpty()) {
      r->SetAt(i, QVariant());
      continue;
    }
    auto number = ToDouble(value);
    if (!number) return QStringLiteral("%1 needs a number, got %2").arg(f.name, value);
    // The measured values are stored as "F9 - Archive" stores them.
    if (archive &&
        IsMeasuredField(r->Kind() == TableKind::Arch1 ? Planes::One : Planes::Two, f.name))
      number = RoundForArchive(*number);
    if (!number) return QStringLiteral("%1 needs a number, got %2").arg(f.name, value);
    r->SetAt(i, *number);
  }
  if (archive && !seen.contains(QStringLiteral("Date")))
    r->Set(QStringLiteral("Date"), ArchiveDateText(Svc().clock->Now()));
  return QString();
}

int List(BalTable& table, bool archive) {
  const auto records = table.List();
  if (!records) return Failure(table.ErrorText());
  for (const TableRecord& r : *records) PrintRecord(r, archive);
  // The lines were written with fwrite, so stdout is flushed once after the last record.
  std::fflush(stdout);
  return kExitOk;
}

int Add(BalTable& table, const TableRecord& record) {
  const auto number = table.Insert(record);
  if (!number) return Failure(table.ErrorText());
  QJsonObject o;
  // The number the table gave the new record is the only output.
  o[QStringLiteral("record")] = *number;
  PrintJson(o);
  return kExitOk;
}

// --record N: the number, or 0 after the usage message.
int ReadRecordNumber(const ParsedArgs& a) {
  // 0 is the failure value because a valid record number starts at 1.
  if (!a.Has(QStringLiteral("record"))) {
    UsageError(QStringLiteral("--record N is required"));
    return 0;
  }
  const auto number = ToInt(a.Value(QStringLiteral("record")));
  if (!number || *number < 1 || *number > 1000000000) {
    UsageError(QStringLiteral("--record needs a record number from 1"));
    return 0;
  }
  return static_cast<int>(*number);
}

// Where the report goes: --output, else Protokol.txt of the working directory.
QString ReportPath(const ParsedArgs& a, const QString& dir) {
  // --output is made absolute against the current directory; without it the report goes to the
  // working directory.
  return a.Has(QStringLiteral("output"))
             ? QFileInfo(a.Value(QStringLiteral("output"))).absoluteFilePath()
             : JoinPath(dir, kReportFileName);
}

int Report(BalTable& table, Planes planes, int number, const QString& output) {
  const auto record = table.Read(number);
  if (!record) return Failure(table.ErrorText());
  const ReportOutcome out = WriteReport(output, planes, *record);
  if (!out.ok) return Failure(out.error);
  // The replacement warning goes out through Failure, but its return value is dropped and the
  // command still exits with kExitOk.
  if (out.replaced) Failure(kReportReplacedWarning);
  QJsonObject o;
  o[QStringLiteral("record")] = number;
  o[QStringLiteral("output")] = QDir::toNativeSeparators(output);
  o[QStringLiteral("replaced")] = out.replaced;
  PrintJson(o);
  return kExitOk;
}

// Everything that does not need the file is checked first: the action, stray words, options that
// belong only to archive report, --mode and --dir, --busy-timeout and, for add, the fields. Only
// then is the table opened.
int Run(const QStringList& args, bool archive) {
  const ParsedArgs a =
      ParseArgs(args,
                {QStringLiteral("mode"), QStringLiteral("dir"), QStringLiteral("record"),
                 QStringLiteral("output"), QStringLiteral("busy-timeout")},
                {});
  if (!a.error.isEmpty()) return UsageError(a.error);
  if (a.positional.isEmpty()) return UsageError(QStringLiteral("list, add or report expected"));
  const QString verb = a.positional[0];
  const QStringList words = a.positional.mid(1);
  // report exists only for archive; coeffs report is refused as an unknown action.
  const bool report = archive && verb == QLatin1String("report");
  if (verb != QLatin1String("list") && verb != QLatin1String("add") && !report)
    return UsageError(QStringLiteral("unknown action %1").arg(verb));
  if (verb != QLatin1String("add") && !words.isEmpty())
    return UsageError(QStringLiteral("unexpected %1").arg(words[0]));
  if (!report && (a.Has(QStringLiteral("record")) || a.Has(QStringLiteral("output"))))
    return UsageError(QStringLiteral("--record and --output belong to archive report"));
  Target t;
  if (const QString bad = ReadTarget(a, archive, &t); !bad.isEmpty()) return UsageError(bad);
  if (a.Has(QStringLiteral("busy-timeout"))) {
    const auto ms = ToInt(a.Value(QStringLiteral("busy-timeout")));
    // --busy-timeout takes milliseconds from 0 to 3600000 (one hour).
    if (!ms || *ms < 0 || *ms > 3600000)
      return UsageError(QStringLiteral("--busy-timeout needs milliseconds from 0 to 3600000"));
    SetBusyTimeoutMs(static_cast<int>(*ms));
  }

  // archive uses the archive table of the chosen planes; coeffs uses the multi-speed table for
  // --mode ms, otherwise the coefficient table of the planes.
  BalTable table(archive        ? ArchiveTableOf(t.planes)
                 : t.multiSpeed ? TableKind::KftMs
                                : CoeffTableOf(t.planes));
  // The words are checked before the file is touched.
  TableRecord record(table.Kind());
  if (verb == QLatin1String("add")) {
    if (const QString bad = ReadFields(words, archive, &record); !bad.isEmpty())
      return UsageError(bad);
    // A multi-speed record must describe a rotor a job can use.
    QString problem;
    if (t.multiSpeed && !MsRotorFromRecord(record, &problem)) return UsageError(problem);
  }
  const int number = report ? ReadRecordNumber(a) : 0;
  // number is 0 only when ReadRecordNumber has already printed the usage message.
  if (report && number == 0) return kExitUsage;
  const QString output = report ? ReportPath(a, t.dir) : QString();
  if (report) {
    // The table file is passed as an input so that the report output may not overwrite it.
    const QString tableFile = JoinPath(t.dir, table.Shape().fileName);
    if (const QString bad = RefusedOutputs({output}, {tableFile}, t.dir); !bad.isEmpty())
      return UsageError(bad);
  }
  // Only an add may make the table, and only in a new or empty file; the others only read.
  const TableAccess access = verb == QLatin1String("add") ? TableAccess::Create : TableAccess::Read;
  if (!table.Open(t.dir, access)) return Failure(table.ErrorText());
  if (verb == QLatin1String("list")) return List(table, archive);
  if (verb == QLatin1String("add")) return Add(table, record);
  return Report(table, t.planes, number, output);
}

// The archive command; the lambda passes true so Run treats the table as an archive.
const Registrar kArchive{
    {QStringLiteral("archive"),
     QStringLiteral("archive list|add|report --mode 1|2 [--dir WORKDIR] [FIELD=VALUE ...] "
                    "[--record N] [--output FILE] [--busy-timeout MS]"),
     [](const QStringList& args) { return Run(args, true); }}};
// The coeffs command; the lambda passes false, which allows --mode ms and refuses report.
const Registrar kCoeffs{
    {QStringLiteral("coeffs"),
     QStringLiteral("coeffs list|add --mode 1|2|ms [--dir WORKDIR] [FIELD=VALUE ...] "
                    "[--busy-timeout MS]"),
     [](const QStringList& args) { return Run(args, false); }}};

}  // namespace
}  // namespace vintor::cli
