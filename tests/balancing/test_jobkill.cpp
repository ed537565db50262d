// The program killed with SIGKILL in the middle of a two-plane balancing job on the simulated rig
// (jobkill_child: the program worked by keys) at moments drawn from a fixed seed: during a
// recording, during a journal write, just before one, just after a run. Each time it is
// started again, resumes the job and finishes it; the journal it ends with, correction and
// coefficients included, must be the same byte for byte as that of the job made without
// interruption on the same recordings. VINTOR_KILL_ROUNDS sets the number of rounds (20).
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "balancing/core/JobJournal.h"

using namespace vintor;

namespace {

struct ChildRun {
  bool killed = false;
  int exitCode = -1;
  QByteArray out;
  QString Line(const QString& head) const {
    for (const QByteArray& l : out.split('\n'))
      if (l.startsWith(head.toUtf8())) return QString::fromUtf8(l.mid(head.size()));
    return QString();
  }
  int Count(const QString& name) const {
    for (const QString& item : Line("counts ").split(' '))
      if (item.startsWith(name + '=')) return item.section('=', 1).toInt();
    return 0;
  }
  QByteArray Journal() const {
    const qsizetype at = out.indexOf("\njournal ");
    return at < 0 ? QByteArray() : out.mid(at + 9);
  }
  QStringList Warnings() const {
    QStringList w;
    for (const QByteArray& l : out.split('\n'))
      if (l.startsWith("warning ")) w << QString::fromUtf8(l);
    return w;
  }
};

// Runs the child once in each folder, with its kill point (empty: none), all at the same time:
// they spend most of their time waiting for the simulated module.
std::vector<ChildRun> RunChildren(const std::vector<std::pair<QString, QString>>& runs) {
  std::vector<std::unique_ptr<QProcess>> procs;
  for (const auto& [dir, kill] : runs) {
    auto p = std::make_unique<QProcess>();
    p->setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("VINTOR_KILL");
    if (!kill.isEmpty()) env.insert("VINTOR_KILL", kill);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral(VINTOR_JOBKILL_CHILD), {});
    procs.push_back(std::move(p));
  }
  std::vector<ChildRun> out(procs.size());
  for (size_t i = 0; i < procs.size(); ++i) {
    QProcess& p = *procs[i];
    if (!p.waitForFinished(120000)) {
      p.kill();
      p.waitForFinished();
      continue;
    }
    out[i].killed = p.exitStatus() == QProcess::CrashExit;
    out[i].exitCode = out[i].killed ? -1 : p.exitCode();
    out[i].out = p.readAllStandardOutput();
  }
  return out;
}

}  // namespace

class TestJobKill : public QObject {
  Q_OBJECT
 private slots:
  void killedJobsEndAsTheUninterruptedOne();
};

void TestJobKill::killedJobsEndAsTheUninterruptedOne() {
  QTemporaryDir first;
  const ChildRun whole = RunChildren({{first.path(), QString()}})[0];
  QCOMPARE(whole.exitCode, 0);
  QCOMPARE(whole.Warnings(), QStringList());
  QCOMPARE(whole.Line("resumed "), QString("0"));
  const JournalRead done = ParseJournal(whole.Journal());
  QVERIFY2(done.Ok(), qPrintable(done.detail));
  QVERIFY(done.journal.finished);
  QVERIFY(done.journal.correction.valid);
  QCOMPARE(done.journal.runs.size(), size_t(4));
  const int measures = whole.Count("measures"), writes = whole.Count("writes"),
            runs = whole.Count("runs"), measureUs = whole.Count("measure_us");
  QVERIFY(measures == 4 && runs == 4 && writes > 4);
  qInfo("uninterrupted: %d measurements of %d us, %d journal writes; correction %s %s %s %s",
        measures, measureUs, writes, qPrintable(done.journal.correction.texts.EditM1),
        qPrintable(done.journal.correction.texts.EditF1),
        qPrintable(done.journal.correction.texts.EditM2),
        qPrintable(done.journal.correction.texts.EditF2));

  int rounds = qEnvironmentVariableIntValue("VINTOR_KILL_ROUNDS");
  if (rounds <= 0) rounds = 20;
  std::mt19937 draw(19);
  auto below = [&draw](int n) { return static_cast<int>(draw() % static_cast<unsigned>(n)); };
  QStringList kills;
  for (int round = 0; round < rounds; ++round) {
    switch (round % 4) {
      case 0:  // during a recording
        kills << QStringLiteral("measure:%1:%2").arg(1 + below(measures)).arg(below(measureUs + 1));
        break;
      case 1:  // during a journal write
        kills << QStringLiteral("write:%1:%2").arg(1 + below(writes)).arg(below(3000));
        break;
      case 2:  // as a journal write starts: the change it carries is lost
        kills << QStringLiteral("write:%1:0").arg(1 + below(writes));
        break;
      default:  // just after a run
        kills << QStringLiteral("run:%1:0").arg(1 + below(runs));
        break;
    }
  }
  int resumed = 0;
  constexpr int kAtOnce = 10;
  for (int from = 0; from < rounds; from += kAtOnce) {
    const QStringList batch = kills.mid(from, kAtOnce);
    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    std::vector<std::pair<QString, QString>> cut, again;
    for (const QString& kill : batch) {
      dirs.push_back(std::make_unique<QTemporaryDir>());
      cut.emplace_back(dirs.back()->path(), kill);
      again.emplace_back(dirs.back()->path(), QString());
    }
    const std::vector<ChildRun> killed = RunChildren(cut);
    for (size_t i = 0; i < killed.size(); ++i)
      QVERIFY2(killed[i].killed, qPrintable(batch[int(i)] + ": not killed"));
    const std::vector<ChildRun> finished = RunChildren(again);
    for (size_t i = 0; i < finished.size(); ++i) {
      const QString& kill = batch[int(i)];
      const ChildRun& r = finished[i];
      QVERIFY2(r.exitCode == 0, qPrintable(kill));
      QCOMPARE(r.Warnings(), QStringList());
      resumed += r.Line("resumed ") == "1";
      const QList<QByteArray> a = r.Journal().split('\n'), b = whole.Journal().split('\n');
      for (qsizetype k = 0; k < std::max(a.size(), b.size()); ++k)
        QVERIFY2(a.value(k) == b.value(k), qPrintable(kill + ": " + a.value(k).trimmed() +
                                                      " instead of " + b.value(k).trimmed()));
    }
  }
  // Only a kill before the first journal write leaves nothing to resume.
  QVERIFY(resumed >= rounds / 2);
}

QTEST_GUILESS_MAIN(TestJobKill)
#include "test_jobkill.moc"
