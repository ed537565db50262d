// vintor-cli balance-ls as a script runs it: hand-worked systems, the one-speed commands as its
// square case, minimax, an ill-conditioned and a singular system, and bad arguments.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "tests/support/CliRun.h"

// Drives the balance-ls command through RunCli and checks its exit code, stderr and JSON output;
// each *_data slot supplies the rows for the slot of the same name without the suffix.
class TestBalanceLsCli : public QObject {
  Q_OBJECT
 private slots:
  void handWorked_data();
  void handWorked();
  void sameAsOneSpeedCommands_data();
  void sameAsOneSpeedCommands();
  void minimax();
  void savedRotorNeedsNoTrialRuns();
  void badArguments_data();
  void badArguments();
};

namespace {

using vintor::test::CompareJsonSubset;
using vintor::test::RunCli;

// A complex vibration in Cartesian form; Reading turns it into the AMP@DEG text that the command
// parses.
struct V {
  double re, im;
};

// "AMP@DEG" of a wanted vector by the conversion of that many planes.
QString Reading(V v, int planes) {
  // One plane divides radians by 1/57.29577951 and two planes by 0.0174444444444444444, so the
  // same vector prints slightly different degrees for each plane count; callers pass the plane
  // count of the command they build. Seventeen significant digits keep the text from rounding the
  // vector before the command reads it.
  const double rad = planes == 1 ? 1.0 / 57.29577951 : 0.0174444444444444444;
  return QStringLiteral("%1@%2")
      .arg(std::hypot(v.re, v.im), 0, 'g', 17)
      .arg(std::atan2(v.im, v.re) / rad, 0, 'g', 17);
}

// Gives one reading per point, joined by commas, which is the form of every --runN option. Angles
// come from atan2, so Ray(0.7, 220) prints as about 0.7@-140 rather than 0.7@220.
QString Run(const std::vector<V>& points, int planes) {
  QStringList parts;
  for (const V& v : points) parts << Reading(v, planes);
  return parts.join(QLatin1Char(','));
}

// Component-wise sum: a run with a trial mass is built as the reference plus the trial mass's
// change at each point.
V Plus(V a, V b) { return {a.re + b.re, a.im + b.im}; }
// Converts a magnitude and an angle in degrees to Cartesian form; for example, Ray(1, 90) gives
// about (0, 1) and Ray(0.7, 220) about (-0.536, -0.450).
V Ray(double magnitude, double deg) {
  return {magnitude * std::cos(deg * M_PI / 180), magnitude * std::sin(deg * M_PI / 180)};
}

// Three points, one plane; the trial mass changes them by 1, i and 2, and the reference lies on
// the 40 degree ray at 0.7, 1.2 and 2.2 (see test_multispeed for the working).
QStringList ThreeByOne() {
  // The reference run, whose points all lie on the 40 degree line through the origin; 220 and 310
  // point opposite or across it at the three stated distances.
  const std::vector<V> run0 = {Ray(0.7, 220), Ray(1.2, 310), Ray(2.2, 220)};
  const std::vector<V> change = {{1, 0}, {0, 1}, {2, 0}};
  std::vector<V> run1;
  // Adds each point's change to its reference, so the first point of run 1 is about (-0.536 + 1,
  // -0.450) = (0.464, -0.450).
  for (size_t i = 0; i < 3; ++i) run1.push_back(Plus(run0[i], change[i]));
  return {"balance-ls", "--planes",      "1",  "--run0",    Run(run0, 1), "--run1",
          Run(run1, 1), "--trial-mass1", "10", "--radius1", "100"};
}

// Takes args by value, so extra options go onto a copy and ThreeByOne's list can be reused
// unchanged by every row.
QStringList With(QStringList args, const QStringList& more) { return args << more; }

// Two planes at two points: the reference, and the runs with one trial mass's change in each.
QStringList TwoByTwo(const std::vector<V>& ref, const std::vector<V>& plane1,
                     const std::vector<V>& plane2) {
  // Builds a trial run as the reference plus one plane's change. Only the first two points of ref
  // and change are read, so both need at least two.
  const auto plus = [&ref](const std::vector<V>& change) {
    return std::vector<V>{Plus(ref[0], change[0]), Plus(ref[1], change[1])};
  };
  // No trial masses or radii are included; each caller appends its own, since without
  // --trial-mass1 the command exits 2, as in badArguments.
  return {
      "balance-ls", "--planes",          "2", "--run0", Run(ref, 2), "--run1", Run(plus(plane1), 2),
      "--run2",     Run(plus(plane2), 2)};
}

}  // namespace

// Each row gives the arguments, the exit code, and a JSON object whose keys must all appear in the
// output with these values.
void TestBalanceLsCli::handWorked_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QString>("expect");
  // EditD1 1050.0 is EditM1 10.5 times radius1 100, and worstResidual 0.35 is the largest entry of
  // residual. The same rule gives the 2x2 row 5.00 × 100 = 500.0 and 12.0 × 50 = 600.0.
  QTest::newRow("3x1") << ThreeByOne() << 0
                       << R"({"ok":true,"planes":1,"points":3,"EditM1":"10.5","EditF1":"320",
                             "LabelM1":" g.","EditD1":"1050.0","residual":[0.35,0.15,0.1],
                             "worstResidual":0.35,"condition":1,"unit":"g","method":"add"})";
  // Weights 1,4,1 make the middle point count four times, so its residual falls from 0.15 to 0.1
  // while the mass becomes 11.0. The --remove option turns the angle by 180 degrees, from 320 to
  // 140.
  QTest::newRow("3x1 weighted, removed")
      << With(ThreeByOne(), {"--weights", "1,4,1", "--remove"}) << 0
      << R"({"EditM1":"11.0","EditF1":"140","residual":[0.4,0.1,0],"worstResidual":0.4,
            "method":"remove"})";
  // With six blades, the 320 degree correction keeps its angle but is split over the blades
  // labelled Z6 and Z1, with masses 7.79 and 4.15.
  QTest::newRow("3x1 on six blades")
      << With(ThreeByOne(), {"--blades", "6"}) << 0
      << R"({"EditF1":"320","bladesShown":true,"LabelZ11":"Z6=","EditM11":"7.79",
            "LabelZ12":"Z1=","EditM12":"4.15"})";
  // Two planes, two points: [1 1; 0 1] with Y = 0.3 + 0.4i, X = -0.36 + 0.48i.
  QTest::newRow("2x2")
      << (TwoByTwo({{0.06, -0.88}, {0.36, -0.48}}, {{1, 0}, {0, 0}}, {{1, 0}, {1, 0}})
          << "--trial-mass1"
          << "10"
          << "--trial-mass2"
          << "20"
          << "--radius1"
          << "100"
          << "--radius2"
          << "50")
      << 0 << R"({"ok":true,"EditM1":"5.00","EditF1":"306","EditM2":"12.0",
                             "EditF2":"233","EditD1":"500.0","EditD2":"600.0","percent":[50,60],
                             "CorrLine2":"M1=5.00 U1=306 M2=12.0 U2=233","worstResidual":0,
                             "condition":2.6180339887})";
  // [1 1; 1 1.01]: solvable, but its condition number is 402.
  QTest::newRow("ill-conditioned: warned")
      << (TwoByTwo({{0.01, 0}, {0, 0.02}}, {{1, 0}, {1, 0}}, {{1, 0}, {1.01, 0}}) << "--trial-mass1"
                                                                                  << "1"
                                                                                  << "--trial-mass2"
                                                                                  << "1")
      << 0 << R"({"ok":true,"condition":402.0075125,
      "warning":"The planes or points do not separate the unbalance well"})";
  // Both trial masses did the same at all three points.
  QStringList same = {"balance-ls", "--planes",       "2",      "--run0",         "1@0,1@90,1@180",
                      "--run1",     "2@0,2@90,2@180", "--run2", "2@0,2@90,2@180", "--trial-mass1",
                      "5",          "--trial-mass2",  "5"};
  // Equal run1 and run2 give two equal columns, so no solution exists: the exit code is 1,
  // condition is null and EditM1 is "n.d.". JSON still goes to stdout with the same warning as the
  // ill-conditioned row. That row's condition of 402 and the 2x2 row's 2.6180339887 are ratios of
  // largest to smallest singular value.
  QTest::newRow("singular") << same << 1 << R"({"ok":false,"failure":"singular","condition":null,
                                  "message":"Trial mass weight is wrong","EditM1":"n.d.",
      "warning":"The planes or points do not separate the unbalance well"})";
}

void TestBalanceLsCli::handWorked() {
  QFETCH(QStringList, args);
  QFETCH(int, exitCode);
  QFETCH(QString, expect);
  // Runs the command and keeps its exit code, stdout, stderr and the parsed JSON object.
  const auto r = RunCli(args);
  QCOMPARE(r.exitCode, exitCode);
  // Nothing may go to stderr, even in the singular row, which reports its failure in the JSON.
  QVERIFY2(r.err.isEmpty(), r.err.constData());
  // Rows list only the keys they check; numbers must agree within 1e-9.
  CompareJsonSubset(r.json, QJsonDocument::fromJson(expect.toUtf8()).object(), 1e-9);
}

// As many points as planes: balance-ls prints what balance1 / balance2 print for the same runs.
void TestBalanceLsCli::sameAsOneSpeedCommands_data() {
  QTest::addColumn<QStringList>("oneSpeed");
  QTest::addColumn<QStringList>("ls");
  QTest::addColumn<QStringList>("fields");
  // The fields every one-plane result must carry; each must exist in the one-speed output.
  const QStringList one = {"EditM1",  "EditF1",   "EditD1",  "LabelM1", "LabelZ11",
                           "EditM11", "LabelZ12", "EditM12", "note"};
  // Copies one, so the one-plane list stays short, then adds the second plane's fields and
  // CorrLine2.
  const QStringList two = QStringList(one) << "EditM2"
                                           << "EditF2"
                                           << "EditD2"
                                           << "LabelZ21"
                                           << "EditM21"
                                           << "LabelZ22"
                                           << "EditM22"
                                           << "CorrLine2";
  // balance1 takes --trial-mass and --radius, while balance-ls takes the numbered --trial-mass1
  // and --radius1; the readings are the same text in both.
  QTest::newRow("one plane") << QStringList{"balance1", "--run0",   "3.1@47",
                                            "--run1",   "5.2@113",  "--trial-mass",
                                            "12",       "--radius", "80"}
                             << QStringList{"balance-ls", "--planes",  "1",       "--run0",
                                            "3.1@47",     "--run1",    "5.2@113", "--trial-mass1",
                                            "12",         "--radius1", "80"}
                             << one;
  // Both commands get the same blade count and --remove, so blade splitting and removal must also
  // agree.
  QTest::newRow("one plane, removed, nine blades")
      << QStringList{"balance1",     "--run0", "0.84@301", "--run1", "2.95@12",
                     "--trial-mass", "4.5",    "--blades", "9",      "--remove"}
      << QStringList{"balance-ls", "--planes",      "1",   "--run0",   "0.84@301", "--run1",
                     "2.95@12",    "--trial-mass1", "4.5", "--blades", "9",        "--remove"}
      << one;
  // Two readings per run for two planes: as many points as planes, the square case.
  const QStringList runs = {"--run0",         "4.4@61,2.7@208", "--run1",
                            "6.9@95,3.3@170", "--run2",         "3.8@12,5.6@251"};
  // Trial masses in grams with their radii, so the output carries EditD values.
  const QStringList grams = {"--trial-mass1", "15",  "--trial-mass2", "9",
                             "--radius1",     "120", "--radius2",     "90"};
  // Trial masses without radii but with eight blades and removal, to check the blade fields.
  const QStringList blades = {"--trial-mass1", "2", "--trial-mass2", "3.5",
                              "--blades",      "8", "--remove"};
  const QStringList ls = {"balance-ls", "--planes", "2"};
  // Both argument lists share runs and grams and differ only in the command and the --planes
  // prefix.
  QTest::newRow("two planes") << (QStringList{"balance2"} << runs << grams) << (ls + runs + grams)
                              << two;
  QTest::newRow("two planes, removed, eight blades")
      << (QStringList{"balance2"} << runs << blades) << (ls + runs + blades) << two;
}

void TestBalanceLsCli::sameAsOneSpeedCommands() {
  QFETCH(QStringList, oneSpeed);
  QFETCH(QStringList, ls);
  QFETCH(QStringList, fields);
  // The one-speed command's output is the expected result; the balance-ls output is checked
  // against it.
  const auto want = RunCli(oneSpeed);
  const auto got = RunCli(ls);
  QCOMPARE(want.exitCode, 0);
  QCOMPARE(got.exitCode, 0);
  for (const QString& f : fields) {
    // Checking presence first stops a field missing from both outputs from passing as two equal
    // undefined values.
    QVERIFY2(want.json.contains(f), qPrintable(f));
    // JSON values must match exactly, including number formatting in the text fields.
    QCOMPARE(got.json.value(f), want.json.value(f));
  }
}

// 4/15 is the smallest worst residual of the 3x1 system; least squares leaves 0.35.
void TestBalanceLsCli::minimax() {
  // The same 3x1 system as handWorked, so the 0.35 least-squares worst residual is the value
  // minimax must beat.
  const auto r = RunCli(With(ThreeByOne(), {"--minimax"}));
  QCOMPARE(r.exitCode, 0);
  QCOMPARE(r.json.value("minimax"), QJsonValue(true));
  const double worst = r.json.value("worstResidual").toDouble();
  // 4/15 ≈ 0.2667 is the lower bound, and up to 1% above it is accepted, that is, below about
  // 0.2693.
  QVERIFY2(worst >= 4.0 / 15 && worst < 4.0 / 15 * 1.01, r.out.constData());
  const QJsonArray residual = r.json.value("residual").toArray();
  double largest = 0;
  for (const auto& v : residual) largest = std::max(largest, v.toDouble());
  // worstResidual must equal the largest entry of residual exactly, not only approximately.
  QCOMPARE(largest, worst);
}

// A job with trial runs saves its coefficients under a rotor name; a later job on that rotor
// gives Run#0 alone and gets the same correction, trial masses and radii from the record.
void TestBalanceLsCli::savedRotorNeedsNoTrialRuns() {
  // The temporary directory is the working directory of every RunCli call below, so the saved
  // record lives only there.
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  // Four readings per run: two channels at each of the two speeds given by --speeds.
  const QStringList trialRuns = {"--run0", "4.4@61,2.7@208,3@10,2@30",
                                 "--run1", "6.9@95,3.3@170,4@40,1@90",
                                 "--run2", "3.8@12,5.6@251,2@0,4@120"};
  const QStringList first = QStringList{"balance-ls", "--planes", "2"} << trialRuns
                                                                       << "--trial-mass1"
                                                                       << "15"
                                                                       << "--trial-mass2"
                                                                       << "9"
                                                                       << "--radius1"
                                                                       << "100"
                                                                       << "--save"
                                                                       << "Fan 3"
                                                                       << "--speeds"
                                                                       << "1000,1500";
  // Saving returns record 1, the first in an empty directory.
  const auto saved = RunCli(first, dir.path());
  QCOMPARE(saved.exitCode, 0);
  QCOMPARE(saved.json.value("record").toInt(), 1);

  // Only Run#0 and the rotor name; coefficients, trial masses and radii must come from the record.
  const auto later = RunCli(
      {"balance-ls", "--planes", "2", "--run0", "4.4@61,2.7@208,3@10,2@30", "--rotor", "Fan 3"},
      dir.path());
  QCOMPARE(later.exitCode, 0);
  QCOMPARE(later.json.value("rotor").toString(), QStringLiteral("Fan 3"));
  // The correction, trial masses and radii must match the first job field for field.
  for (const char* f : {"EditM1", "EditF1", "EditM2", "EditF2", "EditD1", "EditD2", "LabelM1"})
    QCOMPARE(later.json.value(f), saved.json.value(f));
  QCOMPARE(later.json.value("worstResidual"), saved.json.value("worstResidual"));

  // The list output parses as a single JSON object, which holds while exactly one record exists.
  const auto list = RunCli({"coeffs", "list", "--mode", "ms"}, dir.path());
  QCOMPARE(list.exitCode, 0);
  const QJsonObject record = QJsonDocument::fromJson(list.out).object();
  QCOMPARE(record.value("Name").toString(), QStringLiteral("Fan 3"));
  // Speeds are stored joined by ';', and three ';' in Coeffs means four entries for two planes and
  // two channels.
  QCOMPARE(record.value("Speeds").toString(), QStringLiteral("1000;1500"));
  QCOMPARE(record.value("Channels").toDouble(), 2.0);
  QCOMPARE(record.value("Coeffs").toString().count(';'), 3);

  // An unknown rotor name exits 1 and names the rotor on stderr.
  const auto missing = RunCli(
      {"balance-ls", "--planes", "2", "--run0", "4.4@61,2.7@208,3@10,2@30", "--rotor", "Fan 4"},
      dir.path());
  QCOMPARE(missing.exitCode, 1);
  QVERIFY(missing.err.contains("no rotor named \"Fan 4\""));
  // Each case is an argument error with exit 2: three points against a four-point record, one
  // plane against a two-plane record, a trial mass given with --rotor, --save with --speeds and
  // its value dropped, three speeds (six points) against four readings, and a one-plane coeffs
  // add.
  const QStringList wrong[] = {
      {"balance-ls", "--planes", "2", "--run0", "4.4@61,2.7@208,3@10", "--rotor", "Fan 3"},
      {"balance-ls", "--planes", "1", "--run0", "4.4@61,2.7@208,3@10,2@30", "--rotor", "Fan 3"},
      {"balance-ls", "--planes", "2", "--run0", "4.4@61,2.7@208,3@10,2@30", "--rotor", "Fan 3",
       "--trial-mass1", "3"},
      QStringList(first).mid(0, first.size() - 2),                      // --save without speeds
      QStringList(first).mid(0, first.size() - 1) << "1000,1500,2000",  // six points, four runs
      {"coeffs", "add", "--mode", "ms", "Name=X", "Planes=1", "Channels=1", "Speeds=900",
       "Coeffs=1"}};
  // The command and stderr appear in the failure message to show which case went wrong.
  for (const QStringList& args : wrong) {
    const auto r = RunCli(args, dir.path());
    QVERIFY2(r.exitCode == 2, qPrintable(args.join(' ') + " " + r.err));
  }
  // Still exactly one line listed, so none of the rejected commands, including coeffs add, stored
  // a record.
  QCOMPARE(RunCli({"coeffs", "list", "--mode", "ms"}, dir.path()).out.count('\n'), 1);
}

void TestBalanceLsCli::badArguments_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("message");
  // Base arguments without runs; each row appends the runs it needs.
  const QStringList one = {"balance-ls", "--planes", "1", "--trial-mass1", "5"};
  const QStringList two = {"balance-ls", "--planes",      "2", "--trial-mass1",
                           "5",          "--trial-mass2", "5"};
  // Run 0 has two points and run 1 has one.
  QTest::newRow("runs of different lengths") << (QStringList(one) << "--run0"
                                                                  << "1@0,2@0"
                                                                  << "--run1"
                                                                  << "1@0")
                                             << "different lengths";
  QTest::newRow("trial run 2 shorter") << (QStringList(two) << "--run0"
                                                            << "1@0,2@0,3@0"
                                                            << "--run1"
                                                            << "2@0,2@9,1@0"
                                                            << "--run2"
                                                            << "1@0,1@0")
                                       << "different lengths";
  // Two planes need at least two points, and here each run has one.
  QTest::newRow("fewer points than planes") << (QStringList(two) << "--run0"
                                                                 << "1@0"
                                                                 << "--run1"
                                                                 << "2@0"
                                                                 << "--run2"
                                                                 << "3@0")
                                            << "fewer points than planes";
  // A trial mass of 0 is rejected rather than dividing by it.
  QTest::newRow("zero trial mass")
      << QStringList{"balance-ls", "--planes",      "1", "--run0", "1@0", "--run1",
                     "2@0",        "--trial-mass1", "0"}
      << "greater than 0";
  QTest::newRow("zero second trial mass")
      << QStringList{"balance-ls", "--planes",      "2",      "--run0",  "1@0,1@9",
                     "--run1",     "2@0,1@9",       "--run2", "1@0,2@9", "--trial-mass1",
                     "3",          "--trial-mass2", "0"}
      << "greater than 0";
  // Weights must be positive: 0 and -1 are both rejected with the same words.
  QTest::newRow("zero weight") << (QStringList(one) << "--run0"
                                                    << "1@0,2@0"
                                                    << "--run1"
                                                    << "2@0,1@0"
                                                    << "--weights"
                                                    << "1,0")
                               << "not positive";
  QTest::newRow("negative weight") << (QStringList(one) << "--run0"
                                                        << "1@0,2@0"
                                                        << "--run1"
                                                        << "2@0,1@0"
                                                        << "--weights"
                                                        << "-1,1")
                                   << "not positive";
  // There must be one weight for each point: one weight for two points is an error.
  QTest::newRow("one weight for two points") << (QStringList(one) << "--run0"
                                                                  << "1@0,2@0"
                                                                  << "--run1"
                                                                  << "2@0,1@0"
                                                                  << "--weights"
                                                                  << "1")
                                             << "one weight per point";
  // Without --planes the message names that option, even though runs and a trial mass are given.
  QTest::newRow("planes missing") << QStringList{"balance-ls", "--run0",        "1@0", "--run1",
                                                 "2@0",        "--trial-mass1", "1"}
                                  << "--planes";
  // Only 1 and 2 planes are accepted; this row gives nothing else, yet the message must still name
  // --planes.
  QTest::newRow("three planes") << QStringList{"balance-ls", "--planes", "3"} << "--planes";
  QTest::newRow("trial mass missing")
      << QStringList{"balance-ls", "--planes", "1", "--run0", "1@0", "--run1", "2@0"}
      << "--trial-mass1";
  // Two planes need run 2, the run with the second plane's trial mass.
  QTest::newRow("run2 missing") << (QStringList(two) << "--run0"
                                                     << "1@0,1@9"
                                                     << "--run1"
                                                     << "2@0,1@9")
                                << "--run2";
  // A one-plane job must not be given run 2.
  QTest::newRow("run2 with one plane") << (QStringList(one) << "--run0"
                                                            << "1@0"
                                                            << "--run1"
                                                            << "2@0"
                                                            << "--run2"
                                                            << "3@0")
                                       << "--run2";
  // A negative amplitude is reported against the option it came in, --run0.
  QTest::newRow("negative amplitude") << (QStringList(one) << "--run0"
                                                           << "-1@0"
                                                           << "--run1"
                                                           << "2@0")
                                      << "--run0";
  // Seventeen points in each run, one more than the 16 allowed.
  QTest::newRow("more than sixteen points")
      << (QStringList(one) << "--run0" << QStringList(17, "1@0").join(',') << "--run1"
                           << QStringList(17, "2@0").join(','))
      << "more than 16 points";
}

void TestBalanceLsCli::badArguments() {
  QFETCH(QStringList, args);
  QFETCH(QString, message);
  const auto r = RunCli(args);
  // Exit code 2 marks bad arguments, apart from the exit 1 of a singular system or an unknown
  // rotor.
  QCOMPARE(r.exitCode, 2);
  // Nothing goes to stdout, not even a partial JSON object, when the arguments are rejected.
  QVERIFY(r.out.isEmpty());
  QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
}

// Runs every slot in order with a QCoreApplication, since no window is needed.
QTEST_GUILESS_MAIN(TestBalanceLsCli)
#include "test_balance_ls_cli.moc"
