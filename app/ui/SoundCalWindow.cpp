/*
 * Dialog that calibrates one input of the chosen sound card: the operator picks an input and a
 * reference signal, enters its voltage and presses Calibrate. ButtonCalibrateClick records the
 * input and derives the full-scale volts, plus the roll-off corner when the reference is a square
 * wave. It stores them in its copy of the module choice, saves Module.cfg and passes the choice to
 * the calibrated callback. FormShow lists the card's inputs from the sound system on each showing,
 * and ShowInputs lists the stored calibration of each input.
 */
#include "app/ui/SoundCalWindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "acquisition/SoundCalibration.h"
#include "app/core/DeviceChoice.h"
#include "base/Formatting.h"
#include "kit/NumericField.h"
#include "platform/Services.h"
#include "platform/SoundCapture.h"

namespace vintor {
namespace {

// The references in the order of ComboReference.
const QStringList kReferences{QStringLiteral("Square wave, V peak-to-peak (roll-off and scale)"),
                              QStringLiteral("Sine, V RMS (scale)")};
// Recording lengths in seconds for the square-wave and sine references.
constexpr double kSquareSeconds = 3.0;
constexpr double kSineSeconds = 2.0;

// Fixed-point text with the given number of decimals, e.g. Num(2.15, 3) gives "2.150".
QString Num(double v, int decimals) { return QString::number(v, 'f', decimals); }

}  // namespace

FormSoundCal::FormSoundCal(QWidget* parent)
    : KitDialog(parent, QStringLiteral("FormSoundCal"), QStringLiteral("Sound card calibration")) {
  LabelCard = MakeLabel(this, "LabelCard", QString());
  ComboInput = MakeCombo(this, "ComboInput", {}, false);
  ComboReference = MakeCombo(this, "ComboReference", kReferences, false);
  EditVolts = MakeEdit(this, "EditVolts", QStringLiteral("1"));
  MakeNumeric(EditVolts, ExitMend::PointAndComma);
  ButtonCalibrate = MakeBoldButton(this, "ButtonCalibrate", "F9 - Calibrate", 34);
  LabelResult = MakeLabel(this, "LabelResult", QString());
  LabelResult->setWordWrap(true);
  LabelInputs = MakeLabel(this, "LabelInputs", QString());
  ButtonClose = MakeBoldButton(this, "ButtonClose", "F10 - Close", 34);

  auto* grid = new QGridLayout(this);
  grid->addWidget(LabelCard, 0, 0, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Input")), 1, 0);
  grid->addWidget(ComboInput, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Reference")), 2, 0);
  grid->addWidget(ComboReference, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("Volts")), 3, 0);
  grid->addWidget(EditVolts, 3, 1);
  grid->addWidget(ButtonCalibrate, 4, 0, 1, 2);
  grid->addWidget(LabelResult, 5, 0, 1, 2);
  grid->addWidget(LabelInputs, 6, 0, 1, 2);
  grid->addWidget(ButtonClose, 7, 0, 1, 2);
  setFixedWidth(440);

  connect(ButtonCalibrate, &QPushButton::clicked, this, &FormSoundCal::ButtonCalibrateClick);
  connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
  // Changing the reference also replaces any voltage typed before.
  connect(ComboReference, &QComboBox::currentIndexChanged, this, [this](int index) {
    // A common square wave, and a calibrator's 10 mm/s RMS through 20 mV per mm/s.
    EditVolts->setText(index == 0 ? QStringLiteral("1") : QStringLiteral("0.2"));
  });
  Keys().Click(Qt::Key_F9, ButtonCalibrate).Click(Qt::Key_F10, ButtonClose);
}

// Looks up the chosen device among the listed inputs, where an empty device matches the input
// marked default. With no match, the count stays 2 and the name stays the stored device.
void FormSoundCal::FormShow() {
  int channels = 2;
  QString name = module_.device;
  for (const AcqInput& input : SoundInputs()) {
    if (module_.device.isEmpty() ? input.isDefault : input.name == module_.device) {
      channels = input.channels;
      name = input.name;
    }
  }
  LabelCard->setText(QStringLiteral("Sound input: %1 (%2 inputs)")
                         .arg(name.isEmpty() ? QStringLiteral("none") : name)
                         .arg(channels));
  // Keeps the selected input across showings: index 3 with two inputs becomes 1, and -1 from an
  // empty list becomes 0.
  const int keep = ComboInput->currentIndex();
  ComboInput->clear();
  for (int i = 1; i <= channels; ++i) ComboInput->addItem(QString::number(i));
  ComboInput->setCurrentIndex(std::clamp(keep, 0, channels - 1));
  LabelResult->clear();
  ShowInputs();
}

void FormSoundCal::ShowInputs() {
  QStringList lines;
  // Calibrations for inputs beyond the card's count are still listed.
  const int channels = std::max(ComboInput->count(), int(module_.inputs.size()));
  for (int i = 1; i <= channels; ++i) {
    const SoundInputCal c = module_.Input(i);
    // LowestCorrectedHz of the corner, times 60, gives the lowest speed in rev/min.
    const double lowest = 60 * LowestCorrectedHz(c.cornerHz);
    lines << QStringLiteral("Input %1: %2 V at full scale, %3")
                 .arg(i)
                 .arg(Num(c.voltsFullScale, 3))
                 .arg(c.cornerHz > 0 ? QStringLiteral("roll-off %1 Hz, from %2 rev/min")
                                           .arg(Num(c.cornerHz, 2), Num(lowest, 0))
                                     : QStringLiteral("no roll-off correction"));
  }
  LabelInputs->setText(lines.join(QLatin1Char('\n')));
}

void FormSoundCal::ButtonCalibrateClick() {
  bool ok = false;
  // A comma is taken as the decimal point, so "0,2" reads as 0.2; !(volts > 0) refuses zero,
  // negative values and NaN.
  const double volts = EditVolts->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  if (!ok || !(volts > 0)) {
    Svc().dialogs->Warning(QStringLiteral("Set the reference voltage!"));
    return;
  }
  const int input = ComboInput->currentIndex() + 1;
  const bool square = ComboReference->currentIndex() == 0;
  LabelResult->setText(QStringLiteral("Recording the reference..."));
  // The button is disabled and the dialog repainted, so the message shows before the blocking
  // recording starts.
  ButtonCalibrate->setEnabled(false);
  repaint();
  std::vector<float> x;
  double rate = 0.0;
  QString error;
  SoundCalibration cal;
  std::unique_ptr<SoundCapture> capture = MakeQtSoundCapture();
  if (!RecordSoundInput(*capture, module_.device, input, square ? kSquareSeconds : kSineSeconds, &x,
                        &rate, &error)) {
    cal.error = error;
  } else if (square) {
    cal = CalibrateFromSteps(x, rate, volts);
  } else {
    // A sine gives only the scale: the stored corner is passed in and kept unchanged.
    cal = CalibrateFromSine(x, rate, volts, module_.Input(input).cornerHz);
    cal.cornerHz = module_.Input(input).cornerHz;
  }
  ButtonCalibrate->setEnabled(true);
  if (!cal.error.isEmpty()) {
    LabelResult->setText(QStringLiteral("Input %1 not calibrated: %2").arg(input).arg(cal.error));
    return;
  }
  // Stored only after a calibration without error; a failed one leaves the input as it was.
  module_.SetInput(input, SoundInputCal{cal.voltsFullScale, cal.cornerHz});
  LabelResult->setText(
      square ? QStringLiteral("Input %1: %2 steps at %3 Hz, %4 V at full scale, roll-off %5 Hz")
                   .arg(input)
                   .arg(cal.steps)
                   .arg(Num(cal.hz, 2), Num(cal.voltsFullScale, 3), Num(cal.cornerHz, 2))
             : QStringLiteral("Input %1: sine at %2 Hz, %3 V at full scale")
                   .arg(input)
                   .arg(Num(cal.hz, 1), Num(cal.voltsFullScale, 3)));
  ShowInputs();
  // Saved to the working directory's Module.cfg at once; a failed save is warned about, but the
  // callback still gets the new choice.
  if (!SaveModuleConfig(ModuleConfigPath(), module_, &error))
    Svc().dialogs->Warning(kModuleConfigName + QStringLiteral(" not saved: ") + error);
  if (calibrated) calibrated(module_);
}

}  // namespace vintor
