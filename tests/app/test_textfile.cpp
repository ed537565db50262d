/*
 * Checks writing text and whole files. WriteTextLines encodes each line to single-byte Cp1251 with
 * CRLF and hands the bytes to ReplaceFile, which writes a temporary file and renames it over the
 * target. Durable writes sync the file and then its folder; Working writes skip both syncs. A fake
 * set through Svc().files injects failures into single writes, syncs, the close or the rename, and
 * cleanup() puts the real services back after every test. The tests hold that a failure leaves the
 * old file whole with no temporary left behind, that anything other than a regular file is
 * refused, and that links are followed.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QtTest>

#include "platform/Cp1251.h"
#include "platform/Services.h"
#include "platform/TextFile.h"
#include "tests/support/TestFakes.h"
#include "tests/support/TestFiles.h"

using namespace vintor;

class TestTextFile : public QObject {
  Q_OBJECT
 private slots:
  void cyrillicIsSingleByteWithCrLf();
  void unencodableTextFailsWithoutTouchingFile();
  void decodeRoundTrip();
  void missingDirectoryFails();
  void workingFilesReplaceWhole();
  void failedStepKeepsOldFile_data();
  void failedStepKeepsOldFile();
  void unsyncedFolderIsReported();
  void neverReplacesWhatIsNoFile_data();
  void neverReplacesWhatIsNoFile();
  void linkKeepsPointingAtNewFile();
  // Without this reset, a fake installed by one test would also serve the tests that follow.
  void cleanup() { ResetServices(); }
};

static QByteArray ReadAll(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads as empty, the same as an empty file.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestTextFile::cyrillicIsSingleByteWithCrLf() {
  QTemporaryDir dir;
  const QString path = dir.filePath("Output.txt");
  QVERIFY(WriteTextLines(path, {QString::fromUtf8("Время=1"), "a\tb"}));
  // Each Cyrillic letter becomes a single byte, the tab is kept, and the last line also ends in
  // CRLF.
  QCOMPARE(ReadAll(path), QByteArray("\xC2\xF0\xE5\xEC\xFF=1\r\na\tb\r\n"));
}

void TestTextFile::unencodableTextFailsWithoutTouchingFile() {
  QTemporaryDir dir;
  const QString path = dir.filePath("x.txt");
  QVERIFY(WriteTextLines(path, {"old"}));
  QString error;
  // Text with no Cp1251 form fails before anything is written.
  QVERIFY(!WriteTextLines(path, {QString::fromUtf8("日本")}, &error));
  QVERIFY(!error.isEmpty());
  QCOMPARE(ReadAll(path), QByteArray("old\r\n"));
  // No temporary file is left next to the target.
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"x.txt"});
}

void TestTextFile::decodeRoundTrip() {
  const QString text = QString::fromUtf8("\"Пристрелочний\" цикл - измерение №1");
  auto bytes = EncodeCp1251(text);
  QVERIFY(bytes.has_value());
  // The encoded length equals the number of characters, so every character here maps to exactly
  // one byte.
  QCOMPARE(bytes->size(), text.size());
  QCOMPARE(DecodeCp1251(*bytes), text);
}

void TestTextFile::missingDirectoryFails() {
  QString error;
  QVERIFY(!ReplaceFile("/nonexistent-dir/x.txt", "abc", &error));
  QVERIFY(!error.isEmpty());
}

void TestTextFile::workingFilesReplaceWhole() {
  // Working files skip the wait for the disk, nothing else: whole replacement, the old file's
  // permissions, no temporary file left, the old file kept on failure.
  QTemporaryDir dir;
  const QString path = dir.filePath("Garmoniki.txt");
  QVERIFY(WriteTextLines(path, {"old", "lines"}));
  QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadGroup | QFileDevice::WriteGroup));
  QVERIFY(WriteTextLines(path, {QString::fromUtf8("0\t1,0000"), QString::fromUtf8("Гц")}, nullptr,
                         Flush::Working));
  QCOMPARE(ReadAll(path), QByteArray("0\t1,0000\r\n\xC3\xF6\r\n"));
  const auto rw = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                  QFileDevice::WriteGroup;
  // Only the owner and group bits are compared: the replacement keeps read and write for those and
  // adds none for others.
  QCOMPARE(QFile::permissions(path) & (rw | QFileDevice::ReadOther | QFileDevice::WriteOther), rw);
  // Empty content replaces the file with an empty one.
  QVERIFY(ReplaceFile(path, QByteArray(), nullptr, Flush::Working));
  QCOMPARE(ReadAll(path), QByteArray());
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Garmoniki.txt"});
  QString error;
  // Working writes fail the same way on unencodable text and on a missing folder, and still leave
  // no extra file.
  QVERIFY(!WriteTextLines(path, {QString::fromUtf8("日本")}, &error, Flush::Working));
  QVERIFY(!ReplaceFile("/nonexistent-dir/x.txt", "abc", &error, Flush::Working));
  QVERIFY(!error.isEmpty());
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Garmoniki.txt"});
}

void TestTextFile::failedStepKeepsOldFile_data() {
  // Flush travels as an int because it is not registered as a test data type.
  QTest::addColumn<int>("flush");
  QTest::addColumn<QString>("step");
  QTest::addColumn<QString>("systemText");
  const QString full = QString::fromLocal8Bit(strerror(ENOSPC));
  for (Flush f : {Flush::Durable, Flush::Working}) {
    const char* kind = f == Flush::Durable ? "durable" : "working";
    for (const char* step : {"first write", "middle write", "last write", "close", "rename"}) {
      // Failed writes carry the ENOSPC text, a failed close EIO and a failed rename EXDEV, so
      // every row can check that the error is the system's text and nothing else.
      const QString text = QString(step).endsWith("write") ? full
                           : QString(step) == "close"      ? QString::fromLocal8Bit(strerror(EIO))
                                                      : QString::fromLocal8Bit(strerror(EXDEV));
      QTest::addRow("%s, %s", kind, step) << int(f) << QString(step) << text;
    }
  }
  // Only durable writes sync, so the sync failure has a durable row alone.
  QTest::newRow("durable, sync") << int(Flush::Durable) << "sync"
                                 << QString::fromLocal8Bit(strerror(EIO));
}

// Whatever step fails, the old file stays whole under its name, the temporary file goes, and the
// caller gets the system's text.
void TestTextFile::failedStepKeepsOldFile() {
  QFETCH(int, flush);
  QFETCH(QString, step);
  QFETCH(QString, systemText);
  QTemporaryDir dir;
  const QString path = dir.filePath("memo.txt");
  QVERIFY(WriteTextLines(path, {"old"}));
  // 1000 bytes at 64 bytes per write make 15 full writes and one of 40 bytes, 16 in all.
  const QByteArray bytes(1000, 'n');  // 16 writes of 64 bytes
  test::FailingFileWrites files;
  Svc().files = &files;
  // The fake counts writes from 1 and fails the one with this number, so 1, 8 and 16 are the
  // first, a middle and the last write.
  if (step == "first write") files.failWrite = 1;
  if (step == "middle write") files.failWrite = 8;
  if (step == "last write") files.failWrite = 16;
  // failSync also names the sync, counted from 1, that should fail; 0 lets every sync pass.
  files.failSync = step == "sync" ? 1 : 0;
  files.failClose = step == "close";
  files.failRename = step == "rename";
  QString error;
  QVERIFY(!ReplaceFile(path, bytes, &error, Flush(flush)));
  QCOMPARE(error, systemText);
  QCOMPARE(ReadAll(path), QByteArray("old\r\n"));
  // Hidden entries are listed as well, so a temporary file whose name starts with a dot would show
  // up here.
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"memo.txt"});
  // The same replacement goes through once nothing fails: the failing write was the one asked for.
  files.failWrite = 0;
  files.failSync = 0;
  files.failClose = false;
  files.failRename = false;
  files.writes = 0;
  QVERIFY(ReplaceFile(path, bytes, &error, Flush(flush)));
  // The counter was reset, so 16 confirms the chunking from the write counts above.
  QCOMPARE(files.writes.load(), 16);
  QCOMPARE(ReadAll(path), bytes);
}

// The rename is made, but the folder that records it did not reach the disk: a failure, with the
// new file whole in place.
void TestTextFile::unsyncedFolderIsReported() {
  QTemporaryDir dir;
  const QString path = dir.filePath("Kavero.cfg");
  test::FailingFileWrites files;
  Svc().files = &files;
  // The default flush syncs the file first and its folder second, which is why the second sync is
  // the folder's.
  files.failSync = 2;  // the file's sync passes, the folder's fails
  QString error;
  QVERIFY(!ReplaceFile(path, "20\r\n", &error));
  QVERIFY2(error.contains("folder"), qPrintable(error));
  // The rename has already taken place, so the new bytes are in place even though the call failed.
  QCOMPARE(ReadAll(path), QByteArray("20\r\n"));
  QCOMPARE(files.syncs.load(), 2);
  // A working file waits for neither.
  files.syncs = 0;
  QVERIFY(ReplaceFile(path, "1", nullptr, Flush::Working));
  // No sync is made at all for a working file.
  QCOMPARE(files.syncs.load(), 0);
}

void TestTextFile::neverReplacesWhatIsNoFile_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("reason");
  QTest::newRow("FIFO") << "fifo"
                        << "is a FIFO, not a regular file";
  QTest::newRow("folder") << "folder"
                          << "is a folder, not a regular file";
  QTest::newRow("link to a FIFO") << "link to fifo"
                                  << "is a FIFO, not a regular file";
  QTest::newRow("link to a device") << "link to a device"
                                    << "is a device, not a regular file";
}

// A writer given a FIFO, a device or a folder under a file's name refuses it: renaming over it
// would put a regular file in its place (and as root, a device node is no more).
void TestTextFile::neverReplacesWhatIsNoFile() {
  QFETCH(QString, kind);
  QFETCH(QString, reason);
  QTemporaryDir dir;
  const QString path = dir.filePath("Output.txt");
  const QString fifo = dir.filePath("fifo");
  QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // For the plain FIFO row the FIFO itself is moved to the target name; in the other rows it stays
  // behind as "fifo".
  if (kind == "fifo") QVERIFY(QFile::rename(fifo, path));
  if (kind == "folder") QVERIFY(QDir(dir.path()).mkdir("Output.txt"));
  if (kind == "link to fifo") QVERIFY(QFile::link(fifo, path));
  if (kind == "link to a device") {
    const QString device = test::TestDeviceNode(dir.path());
    if (device.isEmpty()) QSKIP("no device node to aim at");
    QVERIFY(QFile::link(device, path));
  }
  struct stat before {};
  // stat follows links, so in the link rows this records the FIFO or device the link reaches.
  QCOMPARE(stat(QFile::encodeName(path).constData(), &before), 0);
  const auto files = test::Snapshot(dir.path());
  for (Flush flush : {Flush::Durable, Flush::Working}) {
    QString error;
    // Both flush modes must refuse before they write a temporary file or rename anything.
    QVERIFY(!ReplaceFile(path, "1\t2\t0\r\n", &error, flush));
    QVERIFY2(error.contains(reason), qPrintable(error));
  }
  struct stat after {};
  QCOMPARE(stat(QFile::encodeName(path).constData(), &after), 0);
  // The same inode and mode show the original object was not replaced by a regular file.
  QCOMPARE(after.st_ino, before.st_ino);
  QCOMPARE(after.st_mode, before.st_mode);
  // The folder listing is unchanged, so no temporary file is left behind.
  QCOMPARE(test::Snapshot(dir.path()), files);
}

// A link to a file is followed: the file gets the new bytes and the link stays a link.
void TestTextFile::linkKeepsPointingAtNewFile() {
  QTemporaryDir dir;
  const QString real = dir.filePath("real.cfg");
  const QString link = dir.filePath("Kavero.cfg");
  QVERIFY(WriteTextLines(real, {"old"}));
  QVERIFY(QFile::link(real, link));
  // Writing through the link replaces the file it points to, not the link.
  QVERIFY(WriteTextLines(link, {"new"}));
  QVERIFY(QFileInfo(link).isSymLink());
  QCOMPARE(ReadAll(real), QByteArray("new\r\n"));
  // The real file and the link are the only two entries, so no temporary file was left; System
  // also lists links whose target is gone.
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 2);
}

QTEST_APPLESS_MAIN(TestTextFile)
#include "test_textfile.moc"
