// The initial-data and correction windows driven as an operator would: controls, captions and
// enabling rules, Continue with its messages, and the worked examples of the corrections.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QtTest>
#include <cmath>
#include <memory>

#include "BalancingFixture.h"
#include "app/core/ProgramStart.h"
#include "balancing/core/BalancingState.h"
#include "balancing/core/CorrectionMath.h"
#include "measurement/MeasState.h"
#include "platform/DecimalSeparator.h"
#include "platform/Services.h"
#include "tests/support/TestFakes.h"
#include "tests/support/TestFiles.h"

using namespace vintor;
using namespace vintor::test;

namespace {

// The text a control shows, by name; "visible" and "enabled" for its state.
QString Shown(const QWidget* window, const QString& name) {
  // The name is either a bare object name or "Control.property". section('.', 0, 0) takes the part
  // before the first dot and section('.', 1) takes everything after it, or nothing for a bare
  // name. For example, "Button3.enabled" gives control "Button3" and property "enabled".
  const QString control = name.section('.', 0, 0);
  const QString what = name.section('.', 1);
  // findChild searches all descendants by object name. A missing control returns a marker text
  // instead of failing, so "EditM2.visible=<no EditM2>" is how the single-plane rows assert that a
  // control is absent.
  auto* w = window->findChild<QWidget*>(control);
  if (!w) return "<no " + control + ">";
  // isVisibleTo(window) answers whether the control would show once the window does. This lets
  // runWindowControls and correctionControls check windows they never show.
  if (what == "visible") return w->isVisibleTo(window) ? "yes" : "no";
  if (what == "enabled") return w->isEnabled() ? "yes" : "no";
  if (what == "hint") return w->toolTip();
  // The casts are tried in this order: line edit, label, button (radio buttons included), then
  // group box title. A widget of any other type gives "<?>", which no expected text matches.
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  return "<?>";
}

// Checks "Control=text" pairs.
void CheckShown(const QWidget* window, const QStringList& expected) {
  // Each pair is split at its first '=' only, so texts that contain further signs keep them. For
  // example, "Label17= М1=" gives the name "Label17" and the text " М1=".
  for (const QString& pair : expected) {
    const QString name = pair.section('=', 0, 0);
    const QString text = pair.mid(name.size() + 1);
    // Comparing "name=value" strings instead of bare values puts the control's name into the
    // failure message. Because QCOMPARE returns from this helper, the first mismatch ends the
    // remaining pairs, but the caller goes on.
    QCOMPARE(name + "=" + Shown(window, name), name + "=" + text);
  }
}

// A vector (x, y) as the amplitude and phase a run would store, in the two-plane convention.
void AsRun(double x, double y, double& v, double& f) {
  // The amplitude is the vector's length. The phase is atan2's result, between minus and plus pi,
  // divided by the constant, with its sign kept.
  v = std::hypot(x, y);
  // Left as it comes (negative too): 360 in this convention is not a whole turn.
  f = std::atan2(y, x) / 0.0174444444444444444;
}

// The A vectors are plane 1 and the B vectors are plane 2. Indices 0, 1 and 2 are Run#0, Run#1 and
// Run#2, as StoreRuns maps them onto the Run*V1o/F1 and Run*V2o/F2 fields.
struct TwoPlaneRuns {
  Cx A0, B0, A1, B1, A2, B2;
};

// This writes into the shared Runs() record that the correction window reads. Callers therefore
// store the runs before showing the correction window.
void StoreRuns(const TwoPlaneRuns& r) {
  RunRecords& s = Runs();
  AsRun(r.A0.re, r.A0.im, s.Run0V1o, s.Run0F1);
  AsRun(r.B0.re, r.B0.im, s.Run0V2o, s.Run0F2);
  AsRun(r.A1.re, r.A1.im, s.Run1V1o, s.Run1F1);
  AsRun(r.B1.re, r.B1.im, s.Run1V2o, s.Run1F2);
  AsRun(r.A2.re, r.A2.im, s.Run2V1o, s.Run2F1);
  AsRun(r.B2.re, r.B2.im, s.Run2V2o, s.Run2F2);
}

// Runs whose coefficients are alpha = delta = (1, 0), beta = gamma = 0: the plane corrections
// are minus the reference vectors.
TwoPlaneRuns Uncoupled(Cx a0, Cx b0) { return {a0, b0, a0 + Cx{1, 0}, b0, a0, b0 + Cx{1, 0}}; }

// Converts polar to Cartesian: length r at an angle given in radians.
Cx Polar(double r, double radians) { return {r * std::cos(radians), r * std::sin(radians)}; }

}  // namespace

// v0/f0 and v1/f1 are Run#0 and Run#1 amplitude and phase. A trial of 0 means a result in percent.
// blades of 0 means the polar display. remove selects "Remove mass" before the window is shown.
struct SingleExample {
  double r11, r12;  // stored coefficient; 0: derived from the runs
  double v0, f0, v1, f1;
  double trial, radius;
  int blades;
  bool remove;
};
// The masses and radii are kept as texts so they reach BalancingInput through the initial-data
// window's own parsing, not by direct assignment.
struct TwoExample {
  TwoPlaneRuns runs;
  QString m1, m2, d1, d2;  // "Gramm" when m1 is not empty
  int blades;
  bool remove;
};
// These declarations let QTest::addColumn and QFETCH carry both example structs through QVariant
// in the data tables.
Q_DECLARE_METATYPE(SingleExample)
Q_DECLARE_METATYPE(TwoExample)

class TestBalancingWindows : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls init before each test function and cleanup after it, so every test starts with
  // fresh windows, services and a temporary directory.
  void init();
  void cleanup();

  // Each _data slot fills the table that the slot of the same name reads with QFETCH, one run per
  // row.
  void initialDataControlsAtFirstShowing_data();
  void initialDataControlsAtFirstShowing();
  void choicesEnableAndClearFields();
  void showClearsCoefficientsAndRadiiOnly();
  void continueThroughTheWindow_data();
  void continueThroughTheWindow();
  void initialDataKeys();

  void runWindowControls_data();
  void runWindowControls();
  void correctionControls_data();
  void correctionControls();
  void singlePlaneWorkedExamples_data();
  void singlePlaneWorkedExamples();
  void twoPlaneWorkedExamples_data();
  void twoPlaneWorkedExamples();
  void correctionKeysAndHooks();
  void windowsFitALaptop_data();
  void windowsFitALaptop();

 private:
  // Waiting for exposure makes sure showing, and anything the window does when shown, has finished
  // before the test checks controls. A failed QVERIFY here returns only from Show.
  void Show(QWidget* w) {
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
  }
  // Held by pointer so init can build a new one for each test and cleanup can destroy it after the
  // windows.
  std::unique_ptr<CurrentTempDir> dir_;
  std::unique_ptr<BalancingWindows> w_;
  // Stands in for the dialog service; its warnings list records each message text in the order
  // shown.
  RecordingDialogs dialogs_;
  FixedClock clock_;
  // Counts calls of the showAbout hook, which init points at this counter, so the F1 tests can
  // assert exactly one call.
  int abouts_ = 0;
};

// Global program, balancing and service state is reset first. The services then point at this
// object's fakes, and the windows are built last, after paths and settings are in place.
void TestBalancingWindows::init() {
  ResetProgramState();
  ResetBalancingState();
  ResetServices();
  // Assigning a new recorder drops any warnings left by the previous test before it is installed
  // again.
  dialogs_ = RecordingDialogs();
  Svc().dialogs = &dialogs_;
  Svc().clock = &clock_;
  abouts_ = 0;
  Kit().showAbout = [this] { ++abouts_; };
  // With the comma as separator, a typed "2.5" reads 2,5 in the "typed point" row.
  // twoPlaneWorkedExamples overrides this with a point, which is why its expected texts use '.'.
  SetDecimalSeparatorOverride(QChar(','));
  dir_ = std::make_unique<CurrentTempDir>();
  InitProgramPaths(dir_->path());
  Settings() = SensorSettings{20, 20, 0, 0, 100};
  w_ = std::make_unique<BalancingWindows>();
}

// Teardown runs in reverse: the windows go first, then the hooks, the temporary directory, the
// separator override (a null QChar clears it) and the services.
void TestBalancingWindows::cleanup() {
  w_.reset();
  Kit() = KitHooks{};
  dir_.reset();
  SetDecimalSeparatorOverride(QChar());
  ResetServices();
}

void TestBalancingWindows::initialDataControlsAtFirstShowing_data() {
  QTest::addColumn<bool>("two");
  QTest::addColumn<QStringList>("shown");
  // At first showing "New rotor", "Percent" and "Polar" are chosen. That is why Button3 is
  // disabled and every mass, radius and blade field shows "n.d." and is disabled.
  const QStringList common{"RadioGroup0=Balancing",
                           "RadioGroup0_0=New rotor",
                           "RadioGroup0_1=Select rotor",
                           "RadioGroup1=Trial mass weight",
                           "RadioGroup1_0=Percent",
                           "RadioGroup1_1=Gramm",
                           "RadioGroup2=Coordinate system",
                           "RadioGroup2_0=Polar",
                           "RadioGroup2_1=Blades",
                           "Button3=Select",
                           "Button3.enabled=no",
                           "EditM1=n.d.",
                           "EditM1.enabled=no",
                           "Edit2=n.d.",
                           "Edit2.enabled=no",
                           "GroupBox1=Trial mass place radius, mm",
                           "EditD1=n.d.",
                           "EditD1.enabled=no",
                           "Label4=Plane1",
                           "Button2=F9 - Continue",
                           "Button1=F10 - Exit",
                           "Button2.enabled=yes"};
  // The single-plane window has no second-plane controls, so the marker text asserts that EditM2
  // does not exist at all.
  QTest::newRow("single") << false << (common + QStringList{"EditM2.visible=<no EditM2>"});
  QTest::newRow("two") << true
                       << (common + QStringList{"EditM2=n.d.", "EditM2.enabled=no", "EditD2=n.d.",
                                                "EditD2.enabled=no", "Label2=1st plane",
                                                "Label3=2nd plane", "Label5=Plane2"});
}

void TestBalancingWindows::initialDataControlsAtFirstShowing() {
  QFETCH(bool, two);
  QFETCH(QStringList, shown);
  InitialDataForm& f = w_->Initial(two);
  QCOMPARE(f.windowTitle(), two ? QString("Two-Plane balancing, initial data")
                                : QString("Single Plane balancing, initial data"));
  Show(&f);
  CheckShown(&f, shown);
  // Item 0 of every radio group is checked at first showing; the disabled controls in the table
  // depend on these defaults.
  QVERIFY(f.RadioGroup0->Item(0)->isChecked());
  QVERIFY(f.RadioGroup1->Item(0)->isChecked());
  QVERIFY(f.RadioGroup2->Item(0)->isChecked());
}

// Uses the two-plane window because it has all four mass and radius fields. The selectRotor hook
// is replaced by a counter so Button3's click can be counted.
void TestBalancingWindows::choicesEnableAndClearFields() {
  FormB20& f = w_->b20;
  Show(&f);
  int selects = 0;
  f.selectRotor = [&] { ++selects; };
  f.RadioGroup0->Item(1)->click();
  QVERIFY(f.Button3->isEnabled());
  f.Button3->click();
  QCOMPARE(selects, 1);
  f.RadioGroup0->Item(0)->click();
  QVERIFY(!f.Button3->isEnabled());

  // Switching to Gramm enables all four fields without touching their texts. Switching back to
  // Percent resets them to "n.d." and disables them, so the typed "10" and "250" are lost.
  f.RadioGroup1->Item(1)->click();  // Gramm: masses and radii, texts kept
  for (QLineEdit* e : {f.EditM1, f.EditM2, f.EditD1, f.EditD2}) QVERIFY(e->isEnabled());
  f.EditM1->setText("10");
  f.EditD2->setText("250");
  f.RadioGroup1->Item(0)->click();  // Percent: "n.d." and off
  for (QLineEdit* e : {f.EditM1, f.EditM2, f.EditD1, f.EditD2}) {
    QVERIFY(!e->isEnabled());
    QCOMPARE(e->text(), QString("n.d."));
  }
  // "Blades" enables the blade count field. Going back to "Polar" clears the typed "6" to "n.d."
  // in the same way.
  f.RadioGroup2->Item(1)->click();
  QVERIFY(f.Edit2->isEnabled());
  f.Edit2->setText("6");
  f.RadioGroup2->Item(0)->click();
  QVERIFY(!f.Edit2->isEnabled());
  QCOMPARE(f.Edit2->text(), QString("n.d."));
}

// The input is filled with 1 to 13 in field order. After showing, R11, R12 and both radii read 0,
// while R21 (3), TrialM1 (9), TrialM2 (10) and BladeCount (13) survive. The window's own choice
// and text also stay.
void TestBalancingWindows::showClearsCoefficientsAndRadiiOnly() {
  FormB10& f = w_->b10;
  f.RadioGroup1->SetItemIndex(1);
  f.EditM1->setText("12");
  BalInput() = BalancingInput{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  Show(&f);
  const BalancingInput& b = BalInput();
  QCOMPARE(QList<double>({b.R11, b.R12, b.R21, b.PlaceRadius1, b.PlaceRadius2}),
           QList<double>({0, 0, 3, 0, 0}));
  QCOMPARE(QList<double>({b.TrialM1, b.TrialM2, double(b.BladeCount)}), QList<double>({9, 10, 13}));
  QCOMPARE(f.EditM1->text(), QString("12"));
  QVERIFY(f.RadioGroup1->Item(1)->isChecked());
  f.hide();
  // b refers to the same global input, so this checks that showing the two-plane window zeroes R41
  // as well.
  BalInput().R41 = 5;
  Show(&w_->b20);
  QCOMPARE(b.R41, 0.0);
}

// In entries, "select", "gramm" and "blades" click radio items. "Name:text" types keys into a
// field. "Name=text" sets text directly, which allows texts like "e.f." that typing would not
// produce. messages are the expected warnings in order, and trialM1 is BalInput().TrialM1 after
// F9.
void TestBalancingWindows::continueThroughTheWindow_data() {
  QTest::addColumn<bool>("two");
  QTest::addColumn<QStringList>("entries");  // radio choices and typed texts
  QTest::addColumn<QStringList>("messages");
  QTest::addColumn<double>("trialM1");
  // "2.5" typed on a system whose separator is the comma reads 2,5.
  QTest::newRow("typed point") << false << QStringList{"gramm", "EditM1:2.5"} << QStringList{}
                               << 2.5;
  // With Percent still chosen the mass stays 0, and a blade count of 3 passes.
  QTest::newRow("blades 3") << false << QStringList{"blades", "Edit2:3"} << QStringList{} << 0.0;
  // Three wrong entries give three warnings, in the order selection, mass, blade count. This shows
  // Continue reports every failed check, not only the first.
  QTest::newRow("several wrong entries, one message each in order")
      << false << QStringList{"select", "gramm", "EditM1:0", "blades", "Edit2:2"}
      << QStringList{"Select primary or repeated balancing", "Trial mass is wrong ",
                     "Blades quantity is wrong"}
      << 0.0;
  // Texts are compared exactly, including their double and trailing spaces.
  QTest::newRow("mass left n.d.") << false << QStringList{"gramm"}
                                  << QStringList{"Trial mass  is wrong "} << 0.0;
  // The mass 4 is already in BalInput although Continue fails on the radius afterwards.
  QTest::newRow("radius as a record without one leaves it")
      << false << QStringList{"gramm", "EditM1:4", "EditD1=e.f."}
      << QStringList{"Trial mass place radius is wrong"} << 4.0;
  // The first mass of 10 is stored before the second mass is rejected.
  QTest::newRow("two: second mass 0") << true << QStringList{"gramm", "EditM1:10", "EditM2:0"}
                                      << QStringList{"Trial weight is wrong "} << 10.0;
  // The one two-plane success row. Its TrialM2 of 5 and radii of 120 and 80 are checked after
  // Continue.
  QTest::newRow("two: new rotor, grams, radii")
      << true << QStringList{"gramm", "EditM1:10", "EditM2:5", "EditD1:120", "EditD2:80"}
      << QStringList{} << 10.0;
}

void TestBalancingWindows::continueThroughTheWindow() {
  QFETCH(bool, two);
  QFETCH(QStringList, entries);
  QFETCH(QStringList, messages);
  QFETCH(double, trialM1);
  InitialDataForm& f = w_->Initial(two);
  RunForm& runs = w_->Runs(two);
  CorrectionForm& corr = w_->Correction(two);
  Show(&f);
  for (const QString& e : entries) {
    if (e == "select") f.RadioGroup0->Item(1)->click();
    if (e == "gramm") f.RadioGroup1->Item(1)->click();
    if (e == "blades") f.RadioGroup2->Item(1)->click();
    // Focusing and selecting all first makes the keystrokes replace "n.d." instead of being
    // appended to it.
    if (e.contains(':')) {  // typed
      auto* edit = Control<QLineEdit>(&f, e.section(':', 0, 0));
      edit->setFocus();
      edit->selectAll();
      QTest::keyClicks(edit, e.section(':', 1));
    }
    if (e.contains('=')) Control<QLineEdit>(&f, e.section('=', 0, 0))->setText(e.section('=', 1));
  }
  f.Button1->setFocus();  // leaving a mass field mends its separator
  // These put the other windows into a non-initial state, with archive enabled and the tachometer
  // warning shown. The test can then see what a successful Continue resets and what a failed one
  // leaves.
  corr.EnableArchive();
  runs.WrongTachoShown(true);
  QTest::keyClick(&f, Qt::Key_F9);
  QCOMPARE(dialogs_.warnings, messages);
  QCOMPARE(BalInput().TrialM1, trialM1);
  QVERIFY(f.isVisible());
  QVERIFY(!runs.Label41->isVisibleTo(&runs));  // hidden whatever the checks found
  if (messages.isEmpty()) {
    QVERIFY(runs.isVisible());
    // Dark green marks the Run#0 group as the active step. The pale green checked in the failure
    // branch is the untouched colour.
    QCOMPARE(GroupColourOf(runs.GroupBox1), QColor(0, 128, 0));
    QVERIFY(runs.GroupBox1->isEnabled());
    QVERIFY(!corr.Button3->isEnabled());
    QVERIFY(!corr.Button2->isEnabled());
    if (two) {
      QCOMPARE(
          QList<double>({BalInput().TrialM2, BalInput().PlaceRadius1, BalInput().PlaceRadius2}),
          QList<double>({5, 120, 80}));
    }
    // The typed point is shown with the comma once focus has left the field.
    if (entries.contains("EditM1:2.5")) QCOMPARE(f.EditM1->text(), QString("2,5"));
  } else {
    // A failed Continue changes nothing in the run window.
    QVERIFY(!runs.isVisible());
    // On failure the archive button enabled before F9 is still enabled.
    QVERIFY(corr.Button3->isEnabled());
    QCOMPARE(GroupColourOf(runs.GroupBox1), QColor(131, 224, 147));
  }
}

// With the default choices, F9 passes every check and opens the run window. Escape does not close
// the initial-data window, but F10 does.
void TestBalancingWindows::initialDataKeys() {
  FormB10& f = w_->b10;
  Show(&f);
  QTest::keyClick(&f, Qt::Key_F1);
  QCOMPARE(abouts_, 1);
  QTest::keyClick(&f, Qt::Key_Escape);
  QVERIFY(f.isVisible());
  QTest::keyClick(&f, Qt::Key_F9);
  QVERIFY(w_->b11.isVisible());
  w_->b11.close();
  QTest::keyClick(&f, Qt::Key_F10);
  QVERIFY(!f.isVisible());
}

void TestBalancingWindows::runWindowControls_data() {
  QTest::addColumn<bool>("two");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QStringList>("shown");
  // Captions and hints are compared verbatim. At the start the tachometer warning is hidden and
  // the Run#0 and RunC groups are disabled.
  const QStringList common{"GroupBox1=Run#0 (initial, no trial mass)",
                           "GroupBox2=Run#1(Trial mass Plane 1)",
                           "GroupBox4=RunC (Check balance quality)",
                           "LabelN1=Nrev=",
                           "EditN1=n.d.",
                           "EditV11=n.d.",
                           "EditF11=n.d.",
                           "ButtonP1=F9 - Run",
                           "ButtonB1=F8 - Escape ",
                           "ButtonP2=F9 - Run",
                           "ButtonB2=F8-Prev.step",
                           "ButtonB2.hint=Repeate Run#0 once more.",
                           "ButtonP4=F9 - Run",
                           "ButtonB4=F8-Prev.step",
                           "Label41= Wrong tachometer signal! Try step again! ",
                           "Label41.visible=no",
                           "Button2=View archieves",
                           "Button1=F10 - Exit",
                           "RunSpkBtn.visible=no",
                           "GroupBox1.enabled=no",
                           "GroupBox4.enabled=no"};
  QTest::newRow("single") << false << "Single-Plane balancing"
                          << (common + QStringList{"ButtonB4.hint=Repeate Run#1 once more.",
                                                   "GroupBox3.visible=<no GroupBox3>",
                                                   "EditV21.visible=<no EditV21>"});
  // In the two-plane window each "previous step" hint names the run before its own group: Run#0
  // for group 2, Run#1 for group 3, Run#2 for RunC.
  QTest::newRow("two") << true << "Two plane balance"
                       << (common + QStringList{"GroupBox3=Run#2(Trial mass Plane 2)",
                                                "ButtonB3.hint=Repeate Run#1 once more.",
                                                "ButtonB4.hint=Repeate Run#2 once more.",
                                                "ButtonP2.hint=Repeate Run#0 once more.",
                                                "EditV21=n.d.", "EditF24=n.d."});
}

// The run window is never shown here. CheckShown's isVisibleTo still gives the visibility it would
// have.
void TestBalancingWindows::runWindowControls() {
  QFETCH(bool, two);
  QFETCH(QString, caption);
  QFETCH(QStringList, shown);
  RunForm& w = w_->Runs(two);
  QCOMPARE(w.windowTitle(), caption);
  CheckShown(&w, shown);
  // Before any step was entered every group is pale green.
  QCOMPARE(GroupColourOf(w.GroupBox2), QColor(131, 224, 147));
}

void TestBalancingWindows::correctionControls_data() {
  QTest::addColumn<bool>("two");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QStringList>("shown");
  // fromUtf8 is needed because these captions hold non-ASCII characters. Before any computation,
  // the polar group is visible, the blade group hidden, and both action buttons disabled.
  QTest::newRow("single")
      << false << "Single Plane balance - correction masses and residual unbalance"
      << QStringList{"RadioGroup1=Correction method",
                     "RadioGroup1_0=Add mass",
                     "RadioGroup1_1=Remove mass",
                     "GroupBoxP=Correction mass and angle",
                     QString::fromUtf8("Label17= М1="),
                     "EditM1=n.d.",
                     "Label19=f1=",
                     "EditF1=n.d.",
                     QString::fromUtf8("Label2=°"),
                     "EditF1.hint=Correction angle set from the trial mass point, by the rotor "
                     "rotation direction",
                     "GroupBoxL=Correction masses",
                     "Label3=Blade1",
                     "Label4=Blade2",
                     "LabelZ11=Z11",
                     "EditM11=n.d.",
                     "LabelM11= g",
                     "LabelZ12=Z12",
                     "EditM12=n.d.",
                     "LabelM12= g",
                     "GroupBoxD=Residual unbalance",
                     "Label1=D1,g*mm",
                     "EditD1=n.d.",
                     "Button2=F8 - Int. Ratio",
                     "Button2.hint=Correction plane interference ratios",
                     "Button3=F9 - Archive",
                     "Button1=F10-Exit",
                     "Button2.enabled=no",
                     "Button3.enabled=no",
                     "GroupBoxP.visible=yes",
                     "GroupBoxL.visible=no"};
  // The two-plane captions differ from the single-plane ones in spacing and wording, and each is
  // checked exactly as shown.
  QTest::newRow("two") << true << "Two-plane  balancing - correction masses and  residual imbalance"
                       << QStringList{"GroupBoxP=Correction masses and angles",
                                      QString::fromUtf8("Label17= М1="),
                                      QString::fromUtf8("Label18= М2="),
                                      "Label19= f1=",
                                      "Label20= f2=",
                                      "LabelM1= g",
                                      "LabelM2= g",
                                      "EditM2=n.d.",
                                      "EditF2=n.d.",
                                      "GroupBoxL=Correction masses (splitted to blades)",
                                      "Label3=Plane 1",
                                      "Label4=Plane2",
                                      "LabelZ21=Z21",
                                      "LabelZ22=Z22",
                                      "EditM22=n.d.",
                                      "Label1=D1,g*mm",
                                      "Label2=D2,g*mm",
                                      "EditD2=n.d.",
                                      "Button2=F8-Int.Ratio",
                                      "Button3=F9 - Archive",
                                      "Button1=F10 - Exit"};
}

void TestBalancingWindows::correctionControls() {
  QFETCH(bool, two);
  QFETCH(QString, caption);
  QFETCH(QStringList, shown);
  CorrectionForm& c = w_->Correction(two);
  QCOMPARE(c.windowTitle(), caption);
  CheckShown(&c, shown);
}

void TestBalancingWindows::singlePlaneWorkedExamples_data() {
  QTest::addColumn<SingleExample>("x");
  QTest::addColumn<QStringList>("shown");
  QTest::addColumn<bool>("failed");
  QTest::addColumn<double>("startD1");  // g*mm: grams times radius, none for percentages
  // A nonzero r12 marks the stored coefficient as given. Rows with both r11 and r12 at 0 derive it
  // from Run#0 and Run#1 instead.
  const double tiny = 1e-9;             // a stored coefficient along the cosine axis
  // Run#0 is 1 at 10 and Run#1 is 2 at 10, so the trial mass added 1 in the same direction as the
  // unbalance. Removing it takes 100 % placed opposite, at 180. D1 stays "n.d." because no grams
  // were given.
  QTest::newRow("1 at 10 and 2 at 10") << SingleExample{0, 0, 1, 10, 2, 10, 0, 0, 0, false}
                                       << QStringList{"EditM1=100", "LabelM1= %", "EditF1=180",
                                                      "EditD1=n.d.", "GroupBoxP.visible=yes"}
                                       << false << 0.0;
  // With "Remove mass" the same result is shown at 0 instead of 180.
  QTest::newRow("remove mass turns 180 into 0") << SingleExample{0, 0, 1, 10, 2, 10, 0, 0, 0, true}
                                                << QStringList{"EditF1=0"} << false << 0.0;
  // A trial mass of 10 g at a radius of 100 mm turns 100 % into 10,0 g and the moment D1 into 10 ×
  // 100 = 1000 g*mm. The single-plane archive button stays disabled.
  QTest::newRow("grams and radius")
      << SingleExample{0, 0, 1, 10, 2, 10, 10, 100, 0, false}
      << QStringList{"EditM1=10,0",   "LabelM1= g.",         "EditF1=180",
                     "EditD1=1000,0", "Button2.enabled=yes", "Button3.enabled=no"}
      << false << 1000.0;
  // 3 at 10 and 1 at 10: the trial mass took 2 away, so 150 % of 10 g goes where it was.
  QTest::newRow("grams and radius, 150 percent")
      << SingleExample{0, 0, 3, 10, 1, 10, 10, 100, 0, false}
      << QStringList{"EditM1=15,0", "LabelM1= g.", "EditF1=0", "EditD1=1500,0"} << false << 1500.0;
  // A radius times a percentage is no moment.
  QTest::newRow("percent with a radius")
      << SingleExample{0, 0, 1, 10, 2, 10, 0, 100, 0, false}
      << QStringList{"EditM1=100", "LabelM1= %", "EditD1=n.d."} << false << 0.0;
  // A correction angle of 0 is shown as "0", not 360.
  QTest::newRow("raw angle 0 stays 0") << SingleExample{1, tiny, 1, 180, 0, 0, 0, 0, 0, false}
                                       << QStringList{"EditF1=0"} << false << 0.0;
  // The blades sit 60 degrees apart, with Z1 at 0 and Z2 at 60. A 100 % correction at 45 splits
  // into 100·sin15/sin60 ≈ 29,9 on Z1 and 100·sin45/sin60 ≈ 81,6 on Z2.
  QTest::newRow("six blades at 45") << SingleExample{1, tiny, 1, 135, 0, 0, 0, 0, 6, false}
                                    << QStringList{"GroupBoxL.visible=yes",
                                                   "GroupBoxP.visible=no",
                                                   "LabelZ11=Z1=",
                                                   "EditM11=29,9",
                                                   "LabelZ12=Z2=",
                                                   "EditM12=81,6",
                                                   "LabelM11= %"}
                                    << false << 0.0;
  // At 330 the correction lies 30 degrees from both Z6 (300) and Z1 (0), so each gets
  // 100·sin30/sin60 ≈ 57,7.
  QTest::newRow("six blades at 330")
      << SingleExample{1, tiny, 1, 210, 0, 0, 0, 0, 6, false}
      << QStringList{"LabelZ11=Z6=", "EditM11=57,7", "LabelZ12=Z1=", "EditM12=57,7"} << false
      << 0.0;
  // Exactly on blade 2, Z2 takes all 100, and the second blade label reads Z0 with 0,000.
  QTest::newRow("six blades at 60")
      << SingleExample{1, tiny, 1, 120, 0, 0, 0, 0, 6, false}
      << QStringList{"LabelZ11=Z2=", "EditM11=100", "LabelZ12=Z0=", "EditM12=0,000"} << false
      << 0.0;
  // The removal angle of 0 lands on blade Z1, which takes the whole 100.
  QTest::newRow("remove mass on blades puts 180 on blade 1")
      << SingleExample{1, tiny, 1, 0, 0, 0, 0, 0, 6, true}
      << QStringList{"EditF1=0", "LabelZ11=Z1=", "EditM11=100", "LabelZ12=Z0="} << false << 0.0;
  // An amplitude of 9.999 gives 999.9 %, shown rounded as "1000". It is still accepted, while 10
  // in the next row is not.
  QTest::newRow("999.9 percent") << SingleExample{1, tiny, 9.999, 0, 0, 0, 0, 0, 0, false}
                                 << QStringList{"EditM1=1000", "EditF1=180"} << false << 0.0;
  // 1000 % is refused. The fields stay "n.d." and the interference-ratio button stays disabled.
  QTest::newRow("1000 percent fails")
      << SingleExample{1, tiny, 10, 0, 0, 0, 0, 0, 0, false}
      << QStringList{"EditM1=n.d.", "EditF1=n.d.", "Button2.enabled=no"} << true << 0.0;
  // Identical Run#0 and Run#1 mean the trial mass changed nothing, so there is no effect to divide
  // by and the computation fails.
  QTest::newRow("no trial effect fails")
      << SingleExample{0, 0, 1, 10, 1, 10, 0, 0, 0, false}
      << QStringList{"EditM1=n.d.", "EditF1=n.d."} << true << 0.0;
}

void TestBalancingWindows::singlePlaneWorkedExamples() {
  QFETCH(SingleExample, x);
  QFETCH(QStringList, shown);
  QFETCH(bool, failed);
  QFETCH(double, startD1);
  BalancingInput& in = BalInput();
  // The shared inputs are set before Show because the window computes its result when shown; the
  // method choice is also clicked before showing.
  in.R11 = x.r11, in.R12 = x.r12, in.TrialM1 = x.trial, in.PlaceRadius1 = x.radius;
  in.BladeCount = x.blades;
  RunRecords& r = Runs();
  r.Run0V1o = x.v0, r.Run0F1 = x.f0, r.Run1V1o = x.v1, r.Run1F1 = x.f1;
  FormB12& c = w_->b12;
  if (x.remove) c.RadioGroup1->Item(1)->click();
  Show(&c);
  CheckShown(&c, shown);
  // Warnings appear in the run window's log, so the test reads it from b11, not from the
  // correction window.
  const QStringList log = w_->b11.Memo1->toPlainText().split('\n', Qt::SkipEmptyParts);
  if (failed) {
    QCOMPARE(dialogs_.warnings, QStringList{"Trial mass weight is wrong"});
    QCOMPARE(log, QStringList{"---Trial mass weight is wrong---"});
    QCOMPARE(QList<double>({in.R11, in.R12}), QList<double>({0, 0}));
    // The method choice leaves "n.d." in place.
    c.RadioGroup1->Item(x.remove ? 0 : 1)->click();
    QCOMPARE(c.EditF1->text(), QString("n.d."));
  } else {
    QVERIFY(dialogs_.warnings.isEmpty());
    QVERIFY(log.isEmpty());
  }
  QCOMPARE(Corr().StartD1, startD1);  // the first computation's moment; none after a failure
}

void TestBalancingWindows::twoPlaneWorkedExamples_data() {
  QTest::addColumn<TwoExample>("x");
  QTest::addColumn<QStringList>("shown");
  QTest::addColumn<QString>("line");  // the result line of the log; empty: the computation fails
  // The angles below are divided by this constant. They are not converted with cos and sin in
  // degrees.
  const double k = 57.2829;
  // Reference vectors of length 1 and 2 give corrections of 100 % and 200 % in the two planes.
  const TwoPlaneRuns uncoupled = Uncoupled({1, 0}, {0, 2});
  QTest::newRow("no coupling, percent")
      << TwoExample{uncoupled, "", "", "", "", 0, false}
      << QStringList{"EditM1=100",          "EditF1=180",           "EditM2=200",
                     "EditF2=90",           "LabelM1= %",           "LabelM2= %",
                     "EditD1=n.d.",         "EditD2=n.d.",          "Button2.enabled=yes",
                     "Button3.enabled=yes", "GroupBoxP.visible=yes"}
      << "M1=100 U1=180 M2=200 U2=90";
  // The removal angles are shown turned by 180, to 0 and 270, but the log line keeps the add-mass
  // angles.
  QTest::newRow("no coupling, remove mass")
      << TwoExample{uncoupled, "", "", "", "", 0, true} << QStringList{"EditF1=0", "EditF2=270"}
      << "M1=100 U1=180 M2=200 U2=90";
  // On four blades each plane's correction falls exactly on one blade: 100 on Z3 and 200 on Z2,
  // with 0.0 on the second blade.
  QTest::newRow("no coupling on four blades")
      << TwoExample{uncoupled, "", "", "", "", 4, false}
      << QStringList{"GroupBoxL.visible=yes", "LabelZ11=Z3=", "EditM11=100",
                     "LabelZ12=Z0=",          "EditM12=0.0",  "LabelZ21=Z2=",
                     "EditM21=200",           "LabelZ22=Z0=", "EditM22=0.0"}
      << "M1=100 U1=180 M2=200 U2=90";
  // 120 % of 10 g at 40 and 70 % of 5 g at 300.
  const Cx y = Polar(1.2, -40.5 / k), xv = Polar(0.7, 59.5 / k);
  // 120 % of 10 g is 12.0 g, and 70 % of 5 g is 3.50 g. The moments are 12.0 × 100 = 1200.0 and
  // 3.50 × 200 = 700.0.
  QTest::newRow("12.0 g at 40, 3.50 g at 300")
      << TwoExample{Uncoupled(-y, -xv), "10", "5", "100", "200", 0, false}
      << QStringList{"EditM1=12.0", "EditF1=40",    "EditM2=3.50",   "EditF2=300",
                     "LabelM1= g.", "LabelM22= g.", "EditD1=1200.0", "EditD2=700.0"}
      << "M1=12.0 U1=40 M2=3.50 U2=300";
  const Cx a{1, 1}, b{2, -1};
  // All three runs are equal, so neither trial mass had any effect and the two-plane computation
  // fails with the same warning as a single plane.
  QTest::newRow("singular") << TwoExample{{a, b, a, b, a, b}, "", "", "", "", 0, false}
                            << QStringList{"EditM1=n.d.", "EditF2=n.d.", "Button2.enabled=no",
                                           "Button3.enabled=no"}
                            << "";
}

void TestBalancingWindows::twoPlaneWorkedExamples() {
  QFETCH(TwoExample, x);
  QFETCH(QStringList, shown);
  QFETCH(QString, line);
  // A point separator here, overriding init's comma, so the expected texts use '.'.
  SetDecimalSeparatorOverride(QChar('.'));
  FormB20& f = w_->b20;
  Show(&f);
  if (!x.m1.isEmpty()) {
    f.RadioGroup1->Item(1)->click();
    f.EditM1->setText(x.m1);
    f.EditM2->setText(x.m2);
    f.EditD1->setText(x.d1);
    f.EditD2->setText(x.d2);
  }
  if (x.blades) {
    f.RadioGroup2->Item(1)->click();
    f.Edit2->setText(QString::number(x.blades));
  }
  // Continue stores the masses, radii and blades in BalInput first. The runs are stored only after
  // it, because Continue prepares a new job.
  QTest::keyClick(&f, Qt::Key_F9);  // the run window is up while the correction is shown
  QVERIFY(w_->b21.isVisible());
  StoreRuns(x.runs);
  FormB22& c = w_->b22;
  if (x.remove) c.RadioGroup1->Item(1)->click();
  Show(&c);
  CheckShown(&c, shown);
  // Without SkipEmptyParts, a successful computation must leave exactly the four lines compared
  // below and nothing else.
  const QStringList log = w_->b21.Memo1->toPlainText().split('\n');
  if (line.isEmpty()) {
    QCOMPARE(dialogs_.warnings, QStringList{"Trial mass weight is wrong"});
    QCOMPARE(log, QStringList{"---Trial mass weight is wrong---"});
    QCOMPARE(BalInput().R11, 0.0);
  } else {
    QVERIFY(dialogs_.warnings.isEmpty());
    // The fixed clock makes the log stamp predictable.
    QCOMPARE(log, QStringList({"---", "Corr.Mass and angles " + BalancingLogStamp(clock_.now), line,
                               "---"}));
    // The result line is also kept in Corr().CorrLine2, which other code can read later.
    QCOMPARE(Corr().CorrLine2, line);
  }
}

// Both correction hooks are replaced by counters. The archive hook also checks that the working
// directory is current when it runs.
void TestBalancingWindows::correctionKeysAndHooks() {
  FormB22& c = w_->b22;
  int ratios = 0, records = 0;
  c.showIntRatio = [&] { ++ratios; };
  c.addArchiveRecord = [&] {
    ++records;
    QCOMPARE(QDir::current().canonicalPath(), QDir(Paths().WorkDir).canonicalPath());
  };
  // Continue followed by uncoupled runs gives a successful computation, and only then are F8 and
  // F9 available.
  Show(&w_->b20);
  QTest::keyClick(&w_->b20, Qt::Key_F9);
  StoreRuns(Uncoupled({1, 0}, {0, 2}));
  Show(&c);
  QTest::keyClick(&c, Qt::Key_F8);
  QTest::keyClick(&c, Qt::Key_F9);
  QCOMPARE(ratios, 1);
  QCOMPARE(records, 1);
  c.DisableButtons();  // as the run window's closing does: the keys do nothing
  QTest::keyClick(&c, Qt::Key_F8);
  QTest::keyClick(&c, Qt::Key_F9);
  // After DisableButtons the two keys add nothing, so the total stays at the 2 counted before.
  QCOMPARE(ratios + records, 2);
  QTest::keyClick(&c, Qt::Key_F1);
  QCOMPARE(abouts_, 1);
  QTest::keyClick(&c, Qt::Key_F10);
  QVERIFY(!c.isVisible());
  // Closing the correction window leaves the archive directory as the current directory.
  QCOMPARE(QDir::current().canonicalPath(), QDir(Paths().ArcDir).canonicalPath());
}

void TestBalancingWindows::windowsFitALaptop_data() {
  QTest::addColumn<QString>("window");
  // One row per window, named by the object name that windowsFitALaptop searches for.
  for (const char* name : {"FormB10", "FormB11", "FormB12", "FormB20", "FormB21", "FormB22"})
    QTest::newRow(name) << name;
}

// A 1366 x 768 screen leaves about 690 pixels below the task bar and the title bar: no window
// may need more, and none opens larger.
void TestBalancingWindows::windowsFitALaptop() {
  QFETCH(QString, window);
  // The window is found by object name. If none matches, w stays null and QVERIFY stops the row.
  QWidget* w = nullptr;
  for (QWidget* candidate :
       std::initializer_list<QWidget*>{&w_->b10, &w_->b11, &w_->b12, &w_->b20, &w_->b21, &w_->b22})
    if (candidate->objectName() == window) w = candidate;
  QVERIFY(w);
  // Takes the larger of the layout's minimum hint and any explicit minimum size, in each
  // dimension.
  const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
  QVERIFY2(least.height() <= 690 && least.width() <= 1366,
           qPrintable(QStringLiteral("needs %1 x %2").arg(least.width()).arg(least.height())));
  // The size the window has when built, without ever being shown, must fit as well.
  QVERIFY2(w->height() <= 690 && w->width() <= 1366,
           qPrintable(QStringLiteral("opens at %1 x %2").arg(w->width()).arg(w->height())));
}

QTEST_MAIN(TestBalancingWindows)
#include "test_balancingwindows.moc"
