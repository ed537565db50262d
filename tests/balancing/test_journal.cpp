// The job journal as a file: every value comes back digit for digit, the file is plain ASCII
// JSON with CR LF, a journal that is damaged, cut short, of another version or holding a value
// out of range is refused with the key that failed, and journals are moved aside under names
// that never overwrite another.
#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

#include "JournalFixture.h"
#include "balancing/core/JobJournal.h"
#include "tests/support/TestFiles.h"

using namespace vintor;
using namespace vintor::test;

namespace {

// Bit for bit: QCOMPARE would forgive the last digits.
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Sets the value at a dotted path ("records.Run0F1"); an undefined value removes the key.
void SetAt(QJsonObject& o, const QStringList& path, const QJsonValue& value) {
  // The recursion ends at the last segment of the path, where the key is set, or removed when the
  // value is undefined. For example, "records.Run0F1" splits into two segments, so one recursive
  // call reaches "Run0F1" inside "records".
  if (path.size() == 1) {
    if (value.isUndefined())
      o.remove(path[0]);
    else
      o[path[0]] = value;
    return;
  }
  // A QJsonObject is a value, not a reference into the root, so the sub-object is copied out,
  // changed, and stored back at the same key. Without that last assignment the change would be
  // lost. A missing or non-object key gives an empty object, so the path is created.
  QJsonObject sub = o[path[0]].toObject();
  SetAt(sub, path.mid(1), value);
  o[path[0]] = sub;
}

// Parses a good journal, changes the one value at the dotted path, and serialises the result with
// Qt's default indented JSON. Each row built with it therefore differs from a readable journal
// only at that key.
QByteArray Changed(const QByteArray& good, const QString& path, const QJsonValue& value) {
  QJsonObject root = QJsonDocument::fromJson(good).object();
  SetAt(root, path.split('.'), value);
  return QJsonDocument(root).toJson();
}

}  // namespace

// Needed so that JournalProblem can serve as a QtTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(vintor::JournalProblem)

class TestJournal : public QObject {
  Q_OBJECT
 private slots:
  // Each slot ending in _data supplies the rows, and QtTest runs the slot of the same name once
  // for each row.
  void roundTripKeepsEveryDigit_data();
  void roundTripKeepsEveryDigit();
  void fileIsAsciiWithCrLf();
  void badJournalsRefused_data();
  void badJournalsRefused();
  void everyCutIsRefused();
  void movedAsideWithoutOverwriting();
  void missingAndReplaced();
  void fifoRefusedAtOnce();
};

void TestJournal::roundTripKeepsEveryDigit_data() {
  QTest::addColumn<bool>("two");
  QTest::newRow("single") << false;
  QTest::newRow("two") << true;
}

// Writes the sample journal into a fresh temporary folder and reads it back through the file, so
// both the writer and the reader are exercised.
void TestJournal::roundTripKeepsEveryDigit() {
  QFETCH(bool, two);
  QTemporaryDir dir;
  const JobJournal j = SampleJournal(two ? BalancingMode::TwoPlane : BalancingMode::SinglePlane);
  const QString path = JournalPath(dir.path(), j.mode);
  QString error;
  QVERIFY2(WriteJournal(path, j, &error), qPrintable(error));
  const JournalRead r = ReadJournal(path);
  QVERIFY2(r.Ok(), qPrintable(r.detail));
  const JobJournal& b = r.journal;

  // Values such as 0.30000000000000004 or 359.99999999999994 come back exactly only if every
  // significant digit is written; with a single digit rounded, Same compares different bits and
  // fails.
  QVERIFY(Same(b.input.R11, 0.1234567890123456789));
  QVERIFY(Same(b.input.R12, -2.718281828459045));
  QVERIFY(Same(b.input.R42, two ? 1e-17 : 0.0));
  QVERIFY(Same(b.records.Run0F1, 359.99999999999994));
  QVERIFY(Same(b.records.Run0V1o, 0.30000000000000004));
  QVERIFY(Same(b.corrRecords.StartD1, 1507.5000000000002));
  QVERIFY(Same(b.jobRecords.TrialCoefficients[6], 7.0 / 3.0));
  // Each window keeps its own computation.
  if (two)
    QVERIFY(Same(b.correction.two.R[7], 8.000000000000002));
  else
    QVERIFY(Same(b.correction.single.R11, 0.1234567890123456789));
  QVERIFY(Same(b.measurement.RevPeriod, 1002.3456789));
  QCOMPARE(b.measurement.GainCode, 2);
  QCOMPARE(b.changed, QDateTime(QDate(2026, 1, 8), QTime(14, 3, 5)));
  QCOMPARE(b.window.log, j.window.log);
  QCOMPARE(b.window.steps[kRun0].unit1, QString("0.177 in/s"));
  QCOMPARE(b.window.sequence.group[kRunC].colour, StepColour::Red);
  QCOMPARE(b.window.sequence.RunStep, int(kRunC));
  QVERIFY(b.window.polarRun0.has_value());
  QCOMPARE(b.window.polarCheckRuns.size(), size_t(1));
  QCOMPARE(b.runs.size(), size_t(3));
  QCOMPARE(b.runs[1].repeated, true);
  QCOMPARE(b.runs[2].archive, QString("260108150000P1RunC"));
  QCOMPARE(b.correction.method, CorrectionMethod::RemoveMass);
  QCOMPARE(b.followUp.next, 1);
  QCOMPARE(b.initial.EditD2, QString("e.f."));
  // Whatever was not looked at one by one: written again, the same bytes.
  QCOMPARE(JournalBytes(b), JournalBytes(j));
}

void TestJournal::fileIsAsciiWithCrLf() {
  const QByteArray bytes = JournalBytes(SampleJournal(BalancingMode::TwoPlane));
  // Every byte must be below 0x80, so any non-ASCII text has to reach the file escaped.
  for (char c : bytes) QVERIFY2(static_cast<unsigned char>(c) < 0x80, "not ASCII");
  QVERIFY(bytes.contains("\r\n"));
  // Equal counts mean each LF follows a CR: no bare LF is left anywhere in the file.
  QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
  QVERIFY(bytes.contains("\"version\": 1"));
  QVERIFY(bytes.contains("\\u041c1="));  // the Cyrillic EM of "М1="
}

void TestJournal::badJournalsRefused_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<JournalProblem>("problem");
  QTest::addColumn<QString>("where");  // the start of the detail
  // `where` is matched as a prefix of the detail, so an empty `where` accepts any detail and
  // checks only the problem kind.
  const QByteArray one = JournalBytes(SampleJournal(BalancingMode::SinglePlane));
  const QByteArray two = JournalBytes(SampleJournal(BalancingMode::TwoPlane));
  using P = JournalProblem;
  // These rows separate two cases: bytes that are not a JSON object are expected as Damaged, and
  // empty or cut bytes as Truncated.
  QTest::newRow("not JSON") << QByteArray("Run#0 1497 4,50 60\r\n") << P::Damaged << "";
  QTest::newRow("a list") << QByteArray("[1, 2]") << P::Damaged << "";
  QTest::newRow("empty") << QByteArray() << P::Truncated << "";
  QTest::newRow("half") << one.left(one.size() / 2) << P::Truncated << "";
  // Fifty NUL bytes take the place of bytes 100 to 149, so the length is unchanged, and the row
  // expects Damaged rather than Truncated.
  QTest::newRow("zeros over the middle")
      << one.left(100) + QByteArray(50, '\0') + one.mid(150) << P::Damaged << "";
  QTest::newRow("version 2") << Changed(one, "version", 2) << P::OtherVersion << "version 2";
  QTest::newRow("version 0") << Changed(two, "version", 0) << P::OtherVersion << "version 0";
  QTest::newRow("no version") << Changed(one, "version", QJsonValue()) << P::Damaged << "version";
  QTest::newRow("mode 3") << Changed(one, "mode", 3) << P::OutOfRange << "mode";
  // A phase of 400 must be refused with a detail that names both the key path and the offending
  // value.
  QTest::newRow("phase 400") << Changed(one, "records.Run0F1", 400) << P::OutOfRange
                             << "records.Run0F1: 400";
  QTest::newRow("negative speed") << Changed(two, "records.Run1RPM", -5) << P::OutOfRange
                                  << "records.Run1RPM";
  QTest::newRow("amplitude as text")
      << Changed(one, "records.Run0V1o", "4.5") << P::Damaged << "records.Run0V1o";
  QTest::newRow("angle 360") << Changed(two, "correctionRecords.CorrAngleP2", 360) << P::OutOfRange
                             << "correctionRecords.CorrAngleP2";
  QTest::newRow("half a blade") << Changed(two, "input.BladeCount", 6.5) << P::OutOfRange
                                << "input.BladeCount";
  QTest::newRow("gain code 7") << Changed(one, "measurement.GainCode", 7) << P::OutOfRange
                               << "measurement.GainCode";
  QTest::newRow("Run#2 in a single-plane job")
      << Changed(one, "runWindow.RunStep", "Run#2") << P::OutOfRange << "runWindow.RunStep";
  QTest::newRow("no such colour") << Changed(two, "runWindow.Run#1.colour", "blue") << P::OutOfRange
                                  << "runWindow.Run#1.colour";
  QTest::newRow("a step group missing")
      << Changed(two, "runWindow.Run#2", QJsonValue()) << P::Damaged << "runWindow.Run#2";
  QTest::newRow("follow-up past its actions")
      << Changed(one, "followUp.next", 3) << P::OutOfRange << "followUp.next";
  QTest::newRow("no such method") << Changed(one, "correctionWindow.method", "Drill")
                                  << P::OutOfRange << "correctionWindow.method";
  QTest::newRow("bad time") << Changed(two, "changed", "yesterday") << P::OutOfRange << "changed";
  // The lambda is called at once because the value sits inside an array element, which SetAt's
  // dotted paths cannot reach. As in SetAt, each level is copied out, changed and stored back.
  QTest::newRow("a run's step") << [&] {
    QJsonObject root = QJsonDocument::fromJson(one).object();
    QJsonArray runs = root["runs"].toArray();
    QJsonObject run = runs[0].toObject();
    run["step"] = "Run#7";
    runs[0] = run;
    root["runs"] = runs;
    return QJsonDocument(root).toJson();
  }() << P::OutOfRange << "runs[0].step";
}

void TestJournal::badJournalsRefused() {
  QFETCH(QByteArray, bytes);
  QFETCH(JournalProblem, problem);
  QFETCH(QString, where);
  // Parses bytes held in memory, so no file is involved in any of these rows.
  const JournalRead r = ParseJournal(bytes);
  QCOMPARE(r.problem, problem);
  QVERIFY2(r.detail.startsWith(where), qPrintable(r.detail));
  // Whatever the problem, it must have a text to show.
  QVERIFY(!ProblemText(r.problem).isEmpty());
}

// A write cut off anywhere (the last bytes not on the disk) never reads as a journal.
void TestJournal::everyCutIsRefused() {
  // The whole journal must parse first, so each refusal below comes from the cut alone.
  const QByteArray bytes = JournalBytes(SampleJournal(BalancingMode::TwoPlane));
  QVERIFY(ParseJournal(bytes).Ok());
  // Tries prefixes of 0, 7, 14 and so on bytes; prefixes within the last three bytes of the file
  // are not tried.
  for (qsizetype n = 0; n < bytes.size() - 3; n += 7) {
    const JournalRead r = ParseJournal(bytes.left(n));
    QVERIFY2(!r.Ok(), qPrintable(QString::number(n)));
  }
}

void TestJournal::movedAsideWithoutOverwriting() {
  QTemporaryDir dir;
  const QString path = JournalPath(dir.path(), BalancingMode::TwoPlane);
  const QDateTime when(QDate(2026, 1, 8), QTime(14, 3, 5));
  QStringList names;
  // Each pass writes new content at the same path and moves it aside with the same time, so the
  // later names get _2 and _3 instead of replacing the first.
  for (const char* content : {"first", "second", "third"}) {
    QVERIFY(WriteBytes(path, content));
    names << MoveJournalAside(path, "", when);
  }
  QCOMPARE(names, QStringList({"Job2_20260108_140305.json", "Job2_20260108_140305_2.json",
                               "Job2_20260108_140305_3.json"}));
  // The second name still holds the second content, so no move overwrote another file.
  QCOMPARE(ReadBytes(dir.filePath(names[1])), QByteArray("second"));
  // Moving the journal aside leaves no file at the original path.
  QVERIFY(!QFile::exists(path));
  QVERIFY(WriteBytes(path, "{"));
  // The prefix goes between the mode's name and the time.
  QCOMPARE(MoveJournalAside(path, "unreadable_", when),
           QString("Job2_unreadable_20260108_140305.json"));
  // With no file at the path, an empty name is returned.
  QCOMPARE(MoveJournalAside(path, "", when), QString());  // nothing left to move
}

void TestJournal::missingAndReplaced() {
  QTemporaryDir dir;
  const QString path = JournalPath(dir.path(), BalancingMode::SinglePlane);
  QCOMPARE(QFileInfo(path).fileName(), QString("Job1.json"));
  // A journal that was never written reads as Missing, not as Damaged.
  QCOMPARE(ReadJournal(path).problem, JournalProblem::Missing);
  JobJournal j = SampleJournal(BalancingMode::SinglePlane);
  QVERIFY(WriteJournal(path, j));
  j.finished = true;
  j.window.log << "one more line";
  // A second write to the same path replaces the first journal in place.
  QVERIFY(WriteJournal(path, j));
  const JournalRead r = ReadJournal(path);
  QVERIFY(r.Ok());
  QVERIFY(r.journal.finished);
  QCOMPARE(r.journal.window.log.last(), QString("one more line"));
  // Only the journal remains in the folder: neither write left another file beside it.
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Job1.json"});
}

// Nothing writes to it: opening it to read would wait for ever.
void TestJournal::fifoRefusedAtOnce() {
  QTemporaryDir dir;
  const QString path = JournalPath(dir.path(), BalancingMode::TwoPlane);
  // mkfifo creates a named pipe at the journal's path and returns 0 on success.
  QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  const JournalRead r = ReadJournal(path);
  QCOMPARE(r.problem, JournalProblem::Damaged);
  QVERIFY2(r.detail.contains("FIFO"), qPrintable(r.detail));
  // A FIFO that was refused can still be moved aside under the unreadable name.
  QCOMPARE(MoveJournalAside(path, "unreadable_", QDateTime(QDate(2026, 1, 8), QTime(14, 3, 5))),
           QString("Job2_unreadable_20260108_140305.json"));
}

// Runs the tests under a QCoreApplication, since these tests need no widgets.
QTEST_GUILESS_MAIN(TestJournal)
#include "test_journal.moc"
