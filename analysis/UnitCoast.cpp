/*
 * A dialog that records a machine while its speed changes and shows the 1x vector of both channels
 * against the speed. Run checks the duration and the coefficients, switches the measurement to
 * 100.0 kHz and the widest range, records into Test.dat through AdcAcquire, then restores the rate
 * and, after the analysis, the range. Stop only raises flags for the running acquisition.
 * ShowRecording analyses the file into recorded_, Derive copies it into analysis_, taking the slow
 * roll off when that box is checked, and ShowAnalysis draws the Bode and polar charts, lists the
 * critical speeds with their margins to the service speed and writes the status. Save and List
 * export what analysis_ holds, as two JPEG images or a CSV file.
 */
#include "analysis/UnitCoast.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "acquisition/AdcAcquire.h"
#include "base/Formatting.h"
#include "charts/DiagramExport.h"
#include "charts/SpeedCharts.h"
#include "kit/NumericField.h"
#include "measurement/MeasState.h"
#include "measurement/RawRecording.h"
#include "platform/DecimalSeparator.h"
#include "platform/Services.h"
#include "platform/TextFile.h"

namespace vintor {
namespace {

const QString kSetCoefficient = QStringLiteral("Set proper coefficient!");
const QString kWrongDuration =
    QStringLiteral("Set duration! Enter whole seconds from 1 to %1.").arg(FormCoast::kMaxDuration);
const QString kWrongService =
    QStringLiteral("Wrong service speed! Enter rev/min above 0, or leave the field empty.");
// Fixed sizes in pixels: each chart row's least height, the polar charts' width and the width of
// the critical-speed lists.
constexpr int kChartsHeight = 270;
constexpr int kPolarSide = 270;
constexpr int kListWidth = 270;

QString Rpm(double v) { return FormatPicture(v, 0); }

// Prefixes + to positive values only, so a phase change reads with its sign; zero gets none.
QString Signed(double v) { return (v > 0 ? QStringLiteral("+") : QString()) + FormatPicture(v, 0); }

// Channel 1 takes V1o and F1; any other channel number takes V2o and F2.
SpeedTrace TraceOf(const std::vector<TrackPoint>& points, int channel) {
  SpeedTrace t;
  for (const TrackPoint& p : points) {
    t.rpm.push_back(p.rpm);
    t.amplitude.push_back(channel == 1 ? p.V1o : p.V2o);
    t.phase.push_back(channel == 1 ? p.F1 : p.F2);
  }
  return t;
}

// Both charts of a kind, one above the other, as drawn on screen.
template <class Chart>
QImage Stacked(Chart* const (&charts)[2], bool sideBySide) {
  // Side by side the widths add and the taller height is kept; stacked the heights add and the
  // wider width is kept. Two charts of 600 by 270 stacked give 600 by 540.
  const QSize a = charts[0]->size(), b = charts[1]->size();
  const QSize whole = sideBySide ? QSize(a.width() + b.width(), std::max(a.height(), b.height()))
                                 : QSize(std::max(a.width(), b.width()), a.height() + b.height());
  QImage image(whole, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  // Each chart renders at its on-screen size; the white fill shows where the two sizes differ.
  p.drawImage(0, 0, charts[0]->Render(a));
  p.drawImage(sideBySide ? a.width() : 0, sideBySide ? 0 : a.height(), charts[1]->Render(b));
  return image;
}

}  // namespace

FormCoast::FormCoast(QWidget* parent)
    : KitDialog(parent, QStringLiteral("FormCoast"), QStringLiteral("Run-up / coast-down")) {
  resize(1330, 680);
  setMinimumSize(960, 600);

  // Duration choices in seconds; Run parses the text again and refuses anything outside 1 to
  // kMaxDuration.
  ComboDuration =
      MakeCombo(this, QStringLiteral("ComboDuration"), {"10", "20", "30", "60", "90", "120"}, true);
  ComboDuration->setCurrentText(QStringLiteral("30"));
  // Revolutions per point are read when a recording is analysed, not when this combo changes.
  ComboRevs = MakeCombo(this, QStringLiteral("ComboRevs"), {"1", "2", "4", "8", "16"}, false);
  // Starts as kNoData; FormShow fills in the service speed unless the operator has edited the
  // field.
  EditService = MakeEdit(this, QStringLiteral("EditService"), kNoData);
  EditService->setFixedWidth(70);
  MakeNumeric(EditService, ExitMend::PointAndComma);
  CheckSlowRoll = new QCheckBox(QStringLiteral("Subtract slow roll"), this);
  CheckSlowRoll->setObjectName(QStringLiteral("CheckSlowRoll"));
  CheckSlowRoll->setToolTip(
      QStringLiteral("Takes the 1x vector at the lowest speed (runout, electrical noise) off "
                     "every point"));
  ButtonRun = MakeButton(this, QStringLiteral("ButtonRun"), QStringLiteral("F9 - Run"));
  ButtonStop = MakeButton(this, QStringLiteral("ButtonStop"), QStringLiteral("F8 - Stop"));
  ButtonSave = MakeButton(this, QStringLiteral("ButtonSave"), QStringLiteral("F7 - Save Diagram"));
  ButtonList = MakeButton(this, QStringLiteral("ButtonList"), QStringLiteral("F6 - Save List"));
  ButtonExit = MakeButton(this, QStringLiteral("ButtonExit"), QStringLiteral("F10 - Exit"));
  for (QComboBox* c : {ComboDuration, ComboRevs}) c->setMinimumWidth(60);

  // Counts recorded blocks: Run sets its maximum to the block count, and the Gauges methods move
  // it.
  Gauge1 = new QProgressBar(this);
  Gauge1->setObjectName(QStringLiteral("Gauge1"));
  Gauge1->setRange(0, 100);
  Gauge1->setValue(0);
  Gauge1->setTextVisible(false);
  Gauge1->setFixedHeight(12);

  auto* controls = new QHBoxLayout;
  controls->addWidget(new QLabel(QStringLiteral("Duration, sec"), this));
  controls->addWidget(ComboDuration);
  controls->addSpacing(10);
  controls->addWidget(new QLabel(QStringLiteral("Revolutions per point"), this));
  controls->addWidget(ComboRevs);
  controls->addSpacing(10);
  controls->addWidget(new QLabel(QStringLiteral("Service speed, rpm"), this));
  controls->addWidget(EditService);
  controls->addSpacing(10);
  controls->addWidget(CheckSlowRoll);
  controls->addStretch();
  for (QPushButton* b : {ButtonRun, ButtonStop, ButtonSave, ButtonList, ButtonExit})
    controls->addWidget(b);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(4);
  // Row ch holds the channel's Bode chart in column 0, the only column that stretches, its
  // fixed-width polar chart and its rich-text list of critical speeds.
  for (int ch = 0; ch < 2; ++ch) {
    const QString n = QString::number(ch + 1);
    Bode[ch] = new BodeChart(
        QStringLiteral("Channel ") + n + QStringLiteral(": 1x amplitude and phase"), this);
    Bode[ch]->setObjectName(QStringLiteral("Bode") + n);
    Bode[ch]->setMinimumHeight(200);
    Polar[ch] =
        new SpeedPolarChart(QStringLiteral("Channel ") + n + QStringLiteral(": 1x vector"), this);
    Polar[ch]->setObjectName(QStringLiteral("Polar") + n);
    Polar[ch]->setFixedWidth(kPolarSide);
    LabelCritical[ch] = MakeLabel(this, QStringLiteral("LabelCritical") + n, QString());
    LabelCritical[ch]->setFixedWidth(kListWidth);
    LabelCritical[ch]->setWordWrap(true);
    LabelCritical[ch]->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    LabelCritical[ch]->setTextFormat(Qt::RichText);
    LabelCritical[ch]->setFrameShape(QFrame::StyledPanel);
    LabelCritical[ch]->setMargin(4);
    grid->addWidget(Bode[ch], ch, 0);
    grid->addWidget(Polar[ch], ch, 1);
    grid->addWidget(LabelCritical[ch], ch, 2);
    grid->setRowMinimumHeight(ch, kChartsHeight);
    grid->setRowStretch(ch, 1);
  }
  grid->setColumnStretch(0, 1);

  LabelStatus = MakeLabel(this, QStringLiteral("LabelStatus"), QString());
  LabelStatus->setWordWrap(true);
  LabelStatus->setMinimumHeight(34);
  LabelStatus->setAlignment(Qt::AlignTop | Qt::AlignLeft);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  layout->addLayout(controls);
  layout->addWidget(Gauge1);
  layout->addLayout(grid, 1);
  layout->addWidget(LabelStatus);

  setTabOrder(ComboDuration, ComboRevs);
  setTabOrder(ComboRevs, EditService);
  setTabOrder(EditService, CheckSlowRoll);
  setTabOrder(CheckSlowRoll, ButtonRun);

  connect(ButtonRun, &QPushButton::clicked, this, &FormCoast::ButtonRunClick);
  connect(ButtonStop, &QPushButton::clicked, this, &FormCoast::ButtonStopClick);
  connect(ButtonSave, &QPushButton::clicked, this, &FormCoast::ButtonSaveClick);
  connect(ButtonList, &QPushButton::clicked, this, &FormCoast::ButtonListClick);
  connect(ButtonExit, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  connect(EditService, &QLineEdit::editingFinished, this, &FormCoast::EditServiceExit);
  connect(CheckSlowRoll, &QCheckBox::toggled, this, [this] {
    // The points shown change, not the recording's: the raw data file may hold another
    // window's recording by now.
    if (running_ || !recorded_.ok() || recorded_.track.points.empty()) return;
    // Derive starts again from recorded_, so unchecking the box restores the points as recorded.
    Derive();
    ShowAnalysis();
  });
  Keys()
      .Click(Qt::Key_F9, ButtonRun)
      .Click(Qt::Key_F8, ButtonStop)
      .Click(Qt::Key_F7, ButtonSave)
      .Click(Qt::Key_F6, ButtonList)
      .Click(Qt::Key_F10, ButtonExit);
  // With no points yet, SetRunning below leaves Save and List disabled.
  analysis_.message = QStringLiteral("Nothing recorded yet.");
  SetRunning(false);
  Say(QStringLiteral("F9 records the machine while its speed changes (start the recording, "
                     "then trip or start the machine) and shows the 1x vector against the speed."),
      false);
}

FormCoast::~FormCoast() { DisconnectControls(this); }

// Centres the dialog on its screen on the first show only. The service speed comes from the
// serviceSpeed callback, if set, only while the operator has not edited the field; 0 or less shows
// kNoData.
void FormCoast::FormShow() {
  if (!placed_ && screen()) {
    placed_ = true;
    move(screen()->availableGeometry().center() - rect().center());
  }
  if (!serviceEdited_) {
    const double rpm = serviceSpeed ? serviceSpeed() : 0.0;
    EditService->setText(rpm > 0 ? Rpm(rpm) : kNoData);
  }
  ButtonRun->setFocus();
}

void FormCoast::FormClose() {
  // Closing ends a recording; what it holds is still analysed.
  if (running_) ButtonStopClick();
}

// Everything that could change a recording in progress is disabled while running, Exit included;
// Save and List need a finished analysis that has points.
void FormCoast::SetRunning(bool running) {
  running_ = running;
  ButtonRun->setEnabled(!running);
  ButtonStop->setEnabled(running);
  ButtonExit->setEnabled(!running);
  const bool shown = !running && analysis_.ok() && !analysis_.track.points.empty();
  ButtonSave->setEnabled(shown);
  ButtonList->setEnabled(shown);
  for (QWidget* w : std::initializer_list<QWidget*>{ComboDuration, ComboRevs, CheckSlowRoll})
    w->setEnabled(!running);
}

// Problems show in red; other text takes the dialog's own text colour, which undoes an earlier
// red.
void FormCoast::Say(const QString& text, bool problem) {
  LabelStatus->setText(text);
  QPalette p = LabelStatus->palette();
  p.setColor(QPalette::WindowText,
             problem ? QColor(200, 0, 0) : palette().color(QPalette::WindowText));
  LabelStatus->setPalette(p);
}

// 0 stands for no service speed: empty, kNoData, unparsable and non-positive text all give 0,
// which the analysis display treats as unknown.
double FormCoast::ServiceRpm() const {
  double v = 0;
  if (!ParseNumber(MendSeparators(EditService->text().trimmed()), &v) || !(v > 0)) return 0.0;
  return v;
}

void FormCoast::EditServiceExit() {
  const QString text = EditService->text().trimmed();
  serviceEdited_ = true;
  // Any value outside 0 to 100000 rev/min warns and clears the field, while kNoData and empty text
  // pass: 3000 passes, 0 or -5 warns.
  if (!text.isEmpty() && text != kNoData && !(ServiceRpm() > 0 && ServiceRpm() <= 100000)) {
    Svc().dialogs->Warning(kWrongService);
    EditService->setText(kNoData);
  }
  // Empty is shown as kNoData, the field's sign for no value.
  if (text.isEmpty()) EditService->setText(kNoData);
  // Redraws so the margins and the Bode chart's service line follow the new speed; the recording
  // is not analysed again.
  if (analysis_.ok() && !analysis_.track.points.empty()) ShowAnalysis();
}

void FormCoast::ButtonRunClick() {
  if (running_) return;
  bool whole = false;
  // Parsed from the combo's text, so anything not a whole number from 1 to kMaxDuration is refused
  // before any setting changes.
  const int duration = ComboDuration->currentText().trimmed().toInt(&whole);
  if (!whole || duration < 1 || duration > kMaxDuration) {
    Svc().dialogs->Warning(kWrongDuration);
    return;
  }
  // Both coefficients Kpr1 and Kpr2 must be positive before a recording may start.
  if (!(Settings().Kpr1 > 0 && Settings().Kpr2 > 0)) {
    Svc().dialogs->Warning(kSetCoefficient);
    return;
  }
  MeasState& m = Meas();
  // The widest input range: the vibration grows many times through a resonance. The speed
  // constant of the marks holds at 100.0 kHz.
  const double rate = m.AdcRate;
  const int16_t gain = m.GainCode;
  m.AdcRate = 100.0;
  m.GainCode = 0;
  // Dlit is the number of blocks to record: the duration times the frames per second over the
  // frames per block, rounded up so the recording is never shorter than asked. With 30 s at 100.0
  // kHz it is ceil(30 × 100000 / ChannelsQuantity / FramesPerBlock).
  m.Dlit = static_cast<int16_t>(
      std::ceil(duration * (m.AdcRate * 1000.0 / ChannelsQuantity) / FramesPerBlock));
  // The recording's file is Test.dat in the work directory; ShowRecording reads it back from this
  // path.
  Paths().TestDatPath = JoinPath(Paths().WorkDir, QStringLiteral("Test.dat"));
  // Both stop flags are cleared so a stop left from an earlier run cannot end this one at once.
  m.StopRequested = false;
  stopAsked_ = false;
  Gauge1->setMaximum(m.Dlit);
  Gauge1->setValue(0);
  SetRunning(true);
  Say(QStringLiteral("Recording %1 s. F8 ends the recording and analyses what it holds.")
          .arg(duration),
      false);
  // The rate is restored only once AdcAcquire has returned, and the range only after the analysis
  // below.
  AdcAcquire();
  m.AdcRate = rate;
  // Blocks that arrive together move the gauge once: a complete recording fills it.
  if (m.AcqStatus == 1) Gauge1->setValue(Gauge1->maximum());
  // A status of -1 after the operator's stop still goes to the analysis, which uses what was
  // recorded.
  const bool failed = m.AcqStatus == -1 && !stopAsked_;
  SetRunning(false);
  if (failed)
    Say(QStringLiteral("The recording failed (see the device log); the plots are as they were."),
        true);
  else
    ShowRecording(Paths().TestDatPath);
  // The range a balancing job's next run measures on without a sighting pass stays as it was.
  m.GainCode = gain;
}

// Only raises flags: Meas().StopRequested is the flag Run clears before recording, and stopAsked_
// keeps the stopped recording from being reported as a failure.
void FormCoast::ButtonStopClick() {
  if (!running_) return;
  stopAsked_ = true;
  Meas().StopRequested = true;
}

// Returns false and leaves recorded_, analysis_ and the plots untouched when reading the file
// throws MeasError or the analysis reports it is not usable.
bool FormCoast::ShowRecording(const QString& path) {
  CoastDownOptions o;
  o.track.revsPerPoint = ComboRevs->currentText().toInt();
  o.track.scale1 = ChanScale(1);
  o.track.scale2 = ChanScale(2);
  CoastDownAnalysis a;
  try {
    a = AnalyseCoastDownFile(path, o);
  } catch (const MeasError& e) {
    Svc().dialogs->Error(QString::fromUtf8(e.what()));
    Say(QString::fromUtf8(e.what()), true);
    return false;
  }
  if (!a.ok()) {
    // The plots keep what they showed.
    Say(a.message + QStringLiteral(" The plots are as they were."), true);
    Svc().dialogs->Warning(a.message);
    // Called again so Save and List follow analysis_, which still holds the earlier result.
    SetRunning(false);
    return false;
  }
  recorded_ = std::move(a);
  // Kept with the result, so the status keeps naming the value the points were made with even if
  // the combo changes later.
  revsPerPoint_ = o.track.revsPerPoint;
  Derive();
  ShowAnalysis();
  SetRunning(false);
  return true;
}

// analysis_ is always rebuilt from recorded_. With the box checked, the slow roll is subtracted
// and the critical speeds are found again on the changed points; unchecked, the recorded result
// stands as analysed.
void FormCoast::Derive() {
  analysis_ = recorded_;
  if (!CheckSlowRoll->isChecked()) return;
  SubtractSlowRoll(analysis_.track.points);
  analysis_.speeds = FindCriticalSpeeds(analysis_.track.points);
}

// Each channel gets its own marks and text: critical speeds first, then peaks with only a phase
// change, then peaks at the ends of the speed range, or one line saying none lies in the range.
void FormCoast::ShowAnalysis() {
  const double service = ServiceRpm();
  const SpeedTrack& t = analysis_.track;
  const CriticalSpeedResult& r = analysis_.speeds;
  for (int ch = 1; ch <= 2; ++ch) {
    std::vector<SpeedMark> marks;
    QStringList lines;
    for (const SpeedPeak& c : r.critical) {
      if (c.channel != ch) continue;
      // The margin is computed for every critical speed, but it is shown and a mark flagged only
      // when a service speed is set.
      const SeparationMargin m = MarginTo(c, service);
      marks.push_back({c.rpm, Rpm(c.rpm), service > 0 && m.warn});
      QString line =
          QStringLiteral("<b>Critical %1 rpm</b>: %2 mm/s, Q %3, phase %4°")
              .arg(Rpm(c.rpm), FormatPicture(c.amplitude, 2),
                   c.hasQ ? FormatPicture(c.Q, 1) : QStringLiteral("n.d."), Signed(c.phaseChange));
      // How well the band is resolved tells how far to trust Q.
      line += QStringLiteral("; half-power band %1 to %2 rpm, %3 points%4")
                  .arg(Rpm(c.n1), Rpm(c.n2))
                  .arg(c.points)
                  .arg(c.hasQ ? QString() : QStringLiteral(", too few for Q"));
      if (service > 0) {
        line += QStringLiteral("; margin %1 %").arg(FormatPicture(m.percent, 1));
        if (m.requiredKnown)
          line += QStringLiteral(" (API 684 asks %1 %)").arg(FormatPicture(m.required, 1));
        if (m.warn)
          line += QStringLiteral(
              "<br><font color=\"#c80000\"><b>Under 15 % with Q of 2.5 or "
              "more: too close to the service speed.</b></font>");
      }
      lines << line;
    }
    for (const SpeedPeak& c : r.peaksOnly) {
      if (c.channel != ch) continue;
      lines << QStringLiteral(
                   "Peak %1 rpm, %2 mm/s: phase only %3°, not taken for a critical "
                   "speed")
                   .arg(Rpm(c.rpm), FormatPicture(c.amplitude, 2), Signed(c.phaseChange));
    }
    for (const EdgePeak& e : r.edge) {
      if (e.channel != ch) continue;
      lines << QStringLiteral(
                   "At the edge: %1 mm/s at %2 rpm, the %3 end of the range; a "
                   "critical speed may lie %4")
                   .arg(FormatPicture(e.amplitude, 2), Rpm(e.rpm),
                        e.top ? QStringLiteral("top") : QStringLiteral("bottom"),
                        e.top ? QStringLiteral("above") : QStringLiteral("below"));
    }
    if (lines.isEmpty())
      lines << QStringLiteral("No critical speed between %1 and %2 rpm.")
                   .arg(Rpm(t.rpmMin), Rpm(t.rpmMax));
    const int i = ch - 1;
    const SpeedTrace trace = TraceOf(t.points, ch);
    // The Bode chart gets the service speed; the polar chart is given 0 instead.
    Bode[i]->SetTrace(trace, marks, service);
    Polar[i]->SetTrace(trace, marks, 0.0);
    LabelCritical[i]->setText(lines.join(QStringLiteral("<br><br>")));
  }
  // 42 points from 600 to 3000 rpm at 2 revolutions per point read "42 points from 600 to 3000
  // rpm, 2 revolutions a point."; the track's notes follow, joined by semicolons.
  QString status =
      QStringLiteral("%1 points from %2 to %3 rpm, %4 revolution%5 a point%6.")
          .arg(t.points.size())
          .arg(Rpm(t.rpmMin), Rpm(t.rpmMax))
          .arg(revsPerPoint_)
          .arg(revsPerPoint_ == 1 ? "" : "s")
          .arg(CheckSlowRoll->isChecked() ? QStringLiteral(", slow roll taken off") : QString());
  if (!t.notes.isEmpty()) status += QLatin1Char(' ') + t.notes.join(QStringLiteral("; ")) + '.';
  Say(status, false);
}

// Returns at once while Save is disabled, so no image is written without an analysis. One name
// gives two files: _bd.jpg with both Bode charts stacked and _pl.jpg with both polar charts side
// by side. Each file that was written is opened.
void FormCoast::ButtonSaveClick() {
  if (!ButtonSave->isEnabled()) return;
  const QString f = AskDiagramFileName({QStringLiteral("_bd.jpg"), QStringLiteral("_pl.jpg")});
  if (f.isEmpty()) return;
  const QString bode = f + QStringLiteral("_bd.jpg"), polar = f + QStringLiteral("_pl.jpg");
  const bool wroteBode = WriteDiagramJpeg(Stacked(Bode, false), bode);
  const bool wrotePolar = WriteDiagramJpeg(Stacked(Polar, true), polar);
  if (wroteBode) OpenDocument(bode);
  if (wrotePolar) OpenDocument(polar);
}

// The points go to a .csv file, the extension added when missing; a path RefusedDiagramFile
// rejects is reported and nothing is written. Numbers use the separator DecimalSeparator gives.
void FormCoast::ButtonListClick() {
  if (!ButtonList->isEnabled()) return;
  QString path = AskDiagramFileName({});
  if (path.isEmpty()) return;
  if (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) path += QStringLiteral(".csv");
  if (const QString reason = RefusedDiagramFile(path); !reason.isEmpty()) {
    Svc().dialogs->Warning(reason + QStringLiteral("; nothing was written"));
    return;
  }
  QString error;
  if (!WriteTextLines(path, CoastDownCsvLines(analysis_.track.points, DecimalSeparator()),
                      &error)) {
    Svc().dialogs->Error(QStringLiteral("Cannot write %1: %2").arg(path, error));
    return;
  }
  OpenDocument(path);
}

// A maximum below 1 becomes 1, and progress never passes the maximum, so extra blocks leave the
// gauge full.
void FormCoast::GaugesSetMax(int max) { Gauge1->setMaximum(std::max(max, 1)); }
void FormCoast::GaugesSetProgress(int value) {
  Gauge1->setValue(std::min(value, Gauge1->maximum()));
}
void FormCoast::GaugesStep() { Gauge1->setValue(std::min(Gauge1->value() + 1, Gauge1->maximum())); }

}  // namespace vintor
