// What may be read and what may be written: inputs opened only as regular files (without
// waiting on a FIFO), outputs refused when they are an input, a kept file or no regular file.
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QtTest>

#include "platform/FileGuard.h"
#include "tests/support/TestFiles.h"

using namespace vintor;
using vintor::test::WriteBytes;

class TestFileGuard : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void readsOnlyRegularFiles_data();
  void readsOnlyRegularFiles();
  void writesInPlaceOnlyRegularFiles_data();
  void writesInPlaceOnlyRegularFiles();
  void refusedOutputs_data();
  void refusedOutputs();

 private:
  // "device" is the test's device node (see TestDeviceNode); empty when there is none.
  QString Path(const QString& name) const {
    return name == "device" ? device_ : dir_->filePath(name);
  }
  // Recreated by init(), so every run gets a fresh folder and the links made in refusedOutputs()
  // do not run into ones left by an earlier row.
  std::unique_ptr<QTemporaryDir> dir_;
  QString device_;
};

// Fixtures: a 16-byte regular file, a FIFO with mode 0600, an empty folder and, where one can be
// made, a device node.
void TestFileGuard::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(WriteBytes(Path("Test.dat"), QByteArray(16, '\1')));
  QCOMPARE(mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600), 0);
  QVERIFY(QDir(dir_->path()).mkdir("folder"));
  device_ = test::TestDeviceNode(dir_->path());
}

void TestFileGuard::readsOnlyRegularFiles_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("error");
  QTest::newRow("regular file") << "Test.dat" << QString();
  QTest::newRow("FIFO without a writer") << "fifo"
                                         << "fifo is a FIFO, not a regular file";
  QTest::newRow("folder") << "folder"
                          << "folder is a folder, not a regular file";
  QTest::newRow("device") << "device"
                          << "device is a device, not a regular file";
  // A missing file is a plain open failure and carries the system's ENOENT text.
  QTest::newRow("missing") << "none.cfg" << QString::fromLocal8Bit(strerror(ENOENT));
}

// A FIFO with no writer is refused at once, not waited on.
void TestFileGuard::readsOnlyRegularFiles() {
  QFETCH(QString, name);
  QFETCH(QString, error);
  const QString path = Path(name);
  // The device row is skipped where no device node could be made.
  if (path.isEmpty()) QSKIP("no device node to aim at");
  QByteArray bytes;
  QString got;
  QCOMPARE(ReadRegularFile(path, &bytes, &got), error.isEmpty());
  // Only the end of the message is compared, because the text before it may hold the path.
  QVERIFY2(got.endsWith(error), qPrintable(got));
  // On failure nothing is read into the buffer; on success all 16 bytes arrive.
  QCOMPARE(bytes.size(), error.isEmpty() ? 16 : 0);
  // A missing file is a failure to read but is not "not regular", so its reason is empty like that
  // of the regular file.
  QCOMPARE(NotRegularReason(path).isEmpty(), error.isEmpty() || name == "none.cfg");
}

void TestFileGuard::writesInPlaceOnlyRegularFiles_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("opened");
  // An existing file is opened in place; the 16 bytes from init() are gone once "abcd" is written,
  // so the open truncated it.
  QTest::newRow("old recording") << "Test.dat" << true;
  QTest::newRow("new file") << "new.dat" << true;
  // No process has the FIFO open for reading, so opening it for writing must be refused.
  QTest::newRow("FIFO without a reader") << "fifo" << false;
  QTest::newRow("folder") << "folder" << false;
  QTest::newRow("device") << "device" << false;
}

// A recording is written in place: emptied first, but only once it is known to be a file.
void TestFileGuard::writesInPlaceOnlyRegularFiles() {
  QFETCH(QString, name);
  QFETCH(bool, opened);
  const QString path = Path(name);
  if (path.isEmpty()) QSKIP("no device node to aim at");
  QString error;
  const int fd = OpenRegularForWriting(path, &error);
  QCOMPARE(fd >= 0, opened);
  QCOMPARE(error.isEmpty(), opened);
  if (fd >= 0) {
    QCOMPARE(write(fd, "abcd", 4), ssize_t(4));
    QCOMPARE(close(fd), 0);
    // Exactly four bytes are left, so the open emptied the file before this write.
    QCOMPARE(vintor::test::ReadBytes(path), QByteArray("abcd"));
  } else {
    QVERIFY2(error.contains("not a regular file"), qPrintable(error));
    // The error returned from opening is the same text NotRegularReason gives for that path.
    QCOMPARE(NotRegularReason(path), error);
  }
}

void TestFileGuard::refusedOutputs_data() {
  QTest::addColumn<QString>("output");
  // Non-empty reasons are checked as substrings of the refusal text.
  QTest::addColumn<QString>("reason");  // empty: may be written
  QTest::newRow("new file") << "new.txt" << QString();
  QTest::newRow("other existing file") << "old.txt" << QString();
  QTest::newRow("the input") << "Test.dat"
                             << "Test.dat is an input of this job";
  // The path is normalized before it is compared, so ".." through a sibling folder still reaches
  // the input.
  QTest::newRow("the input, spelled another way") << "folder/../Test.dat"
                                                  << "Test.dat is an input of this job";
  // The expected text starts at "is" because the path spelled through the alias may appear
  // differently in the message.
  QTest::newRow("the input through a linked folder") << "alias/Test.dat"
                                                     << "is the same file as the input";
  // Hard and symbolic links are matched by the file they reach, not by their names.
  QTest::newRow("hard link to the input") << "hard.dat"
                                          << "hard.dat is the same file as the input";
  QTest::newRow("symbolic link to the input") << "soft.dat"
                                              << "soft.dat is the same file as the input";
  QTest::newRow("existing kept file") << "ArchTable1.db"
                                      << "ArchTable1.db is the archive";
  QTest::newRow("link to a kept file") << "report.txt"
                                       << "report.txt is the archive";
  // A kept file is refused by its path even before it exists.
  QTest::newRow("kept file not there yet") << "KftTable1.db"
                                           << "KftTable1.db is the coefficients";
  // Kept names are matched without regard to case, but as the next row shows, only in the same
  // folder.
  QTest::newRow("kept file spelled in another case") << "kfttable1.DB"
                                                     << "kfttable1.DB is the coefficients";
  QTest::newRow("kept name in another folder") << "folder/KftTable1.db" << QString();
  QTest::newRow("FIFO") << "fifo"
                        << "fifo is a FIFO, not a regular file";
  QTest::newRow("device") << "device"
                          << "device is a device, not a regular file";
  QTest::newRow("folder") << "folder"
                          << "folder is a folder, not a regular file";
}

void TestFileGuard::refusedOutputs() {
  QFETCH(QString, output);
  QFETCH(QString, reason);
  // These fixtures are made again for every row, which relies on the fresh folder from init().
  QVERIFY(WriteBytes(Path("old.txt"), "x"));
  QVERIFY(WriteBytes(Path("ArchTable1.db"), "db"));
  QCOMPARE(link(QFile::encodeName(Path("Test.dat")).constData(),
                QFile::encodeName(Path("hard.dat")).constData()),
           0);
  QVERIFY(QFile::link(Path("Test.dat"), Path("soft.dat")));
  QVERIFY(QFile::link(Path("ArchTable1.db"), Path("report.txt")));
  // "alias" is a symbolic link to the test folder itself, giving a second spelling of each path in
  // it.
  QVERIFY(QFile::link(dir_->path(), Path("alias")));
  // Test.dat is the one input; the kept files are paired with the label the refusal names them by.
  const OutputRules rules{
      {Path("Test.dat")},
      {{Path("ArchTable1.db"), "the archive"}, {Path("KftTable1.db"), "the coefficients"}}};
  const QString path = Path(output);
  if (path.isEmpty()) QSKIP("no device node to aim at");
  const QString got = RefuseOutput(path, rules);
  QVERIFY2(reason.isEmpty() ? got.isEmpty() : got.contains(reason), qPrintable(got));
}

QTEST_APPLESS_MAIN(TestFileGuard)
#include "test_fileguard.moc"
