// The balancing tables as files from outside: the bytes are put in place of a table file, which
// is then opened as the commands and windows open it (read-only, and for an add), listed, read
// and written as the report. A file that opens holds the table's shape; nothing may crash or
// read past its pages.
#include "balancing/core/BalReport.h"
#include "balancing/core/BalTables.h"
#include "fuzz/FuzzKit.h"

using namespace vintor;

namespace {

void Exercise(TableKind kind, const QString& dir, bool add) {
  BalTable table(kind);
  if (!table.Open(dir, add ? TableAccess::Create : TableAccess::Read)) {
    FUZZ_CHECK(!table.ErrorText().isEmpty());
    return;
  }
  const auto count = table.Count();
  const auto records = table.List();
  if (count && records) FUZZ_CHECK(size_t(*count) == records->size());
  const bool archive = kind == TableKind::Arch1 || kind == TableKind::Arch2;
  const Planes planes =
      kind == TableKind::Arch1 || kind == TableKind::Kft1 ? Planes::One : Planes::Two;
  if (records && !records->empty()) {
    const auto first = table.Read(1);
    FUZZ_CHECK(first.has_value());
    if (archive) {
      const ReportOutcome out = WriteReport(dir + QStringLiteral("/Protokol.txt"), planes, *first);
      FUZZ_CHECK(out.ok);
    }
  }
  if (add) {
    TableRecord r(kind);
    r.Set(QStringLiteral("R11"), 1.5);
    if (const auto number = table.Insert(r); number && count) FUZZ_CHECK(*number == *count + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartApplication();
  const QString dir = fuzz::Scratch().path();
  for (TableKind kind : {TableKind::Arch1, TableKind::Kft2}) {
    const QString name = ShapeOf(kind).fileName;
    QFile::remove(dir + QLatin1Char('/') + name + QStringLiteral("-journal"));
    fuzz::PutFile(name, data, size);
    Exercise(kind, dir, false);
    fuzz::PutFile(name, data, size);
    Exercise(kind, dir, true);
  }
  return 0;
}
