// The journal written from its own thread: the newest state posted is the one on the disk after
// Flush and after the writer ends, a reader never finds half a file while states follow one
// another, and a failed write is told once, by the next look.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>

#include "JournalFixture.h"
#include "balancing/core/JournalWriter.h"
#include "tests/support/TestFiles.h"

using namespace vintor;
using namespace vintor::test;

namespace {

QByteArray State(int n) {
  JobJournal j = SampleJournal(BalancingMode::TwoPlane);
  j.window.log << QStringLiteral("state %1").arg(n);
  return JournalBytes(j);
}

}  // namespace

class TestJournalWriter : public QObject {
  Q_OBJECT
 private slots:
  void newestStateWins();
  void readerNeverSeesHalfAFile();
  void failureToldOnce();
};

void TestJournalWriter::newestStateWins() {
  QTemporaryDir dir;
  const QString path = dir.filePath("Job2.json");
  {
    JournalWriter writer;
    for (int n = 1; n <= 50; ++n) writer.Post(path, State(n));
    QVERIFY(writer.Flush());
    QCOMPARE(ReadBytes(path), State(50));
    // Posted just before the end: written all the same.
    writer.Post(path, State(51));
  }
  QCOMPARE(ReadBytes(path), State(51));
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Job2.json"});
}

void TestJournalWriter::readerNeverSeesHalfAFile() {
  QTemporaryDir dir;
  const QString path = dir.filePath("Job2.json");
  JournalWriter writer;
  writer.Post(path, State(0));
  QVERIFY(writer.Flush());
  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, bad{0};
  std::thread reader([&] {
    while (!done) {
      if (!ParseJournal(ReadBytes(path)).Ok()) ++bad;
      ++reads;
    }
  });
  for (int n = 1; n <= 200; ++n) writer.Post(path, State(n));
  QVERIFY(writer.Flush());
  done = true;
  reader.join();
  QCOMPARE(bad.load(), 0);
  QVERIFY(reads.load() > 0);
  QCOMPARE(ReadBytes(path), State(200));
}

void TestJournalWriter::failureToldOnce() {
  QTemporaryDir dir;
  JournalWriter writer;
  writer.Post(dir.filePath("no such folder/Job1.json"), State(1));
  QString error;
  QVERIFY(!writer.Flush(&error));
  QVERIFY(!error.isEmpty());
  QCOMPARE(writer.TakeError(), QString());
  writer.Post(dir.filePath("Job1.json"), State(2));
  QVERIFY(writer.Flush());
  QCOMPARE(ReadBytes(dir.filePath("Job1.json")), State(2));
}

QTEST_GUILESS_MAIN(TestJournalWriter)
#include "test_journalwriter.moc"
