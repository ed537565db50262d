/*
 * Builds every window of the program and wires them together. The constructor resets the shared
 * program and balancing state and creates the windows with the main window as parent. It registers
 * the measurement views with one observer, gives each balancing window set its own JobKeeper, and
 * fills callbacks so that buttons in one window open another. It also sets global seams (dialogs,
 * shell, observer, acquisition binding, simulated module file), which the destructor clears again.
 * UseModule applies a module choice to the device choice and creates or drops the simulated rig
 * window to match.
 */
#include "app/ui/AppWindows.h"

#include <QDir>
#include <QLineEdit>

#include "acquisition/AdcAcquire.h"
#include "app/core/ModuleConfig.h"
#include "balancing/BalancingLinks.h"
#include "balancing/core/BalancingState.h"
#include "measurement/MeasCycle.h"
#include "measurement/MeasState.h"
#include "platform/Services.h"
#include "platform/SimAdc.h"
#include "platform/SimRig.h"
#include "platform/TextFile.h"

namespace vintor {

// Forwards each log line the measurement observer produces to the main window's device log.
class AppWindows::MainLogView final : public MeasObserver {
 public:
  explicit MainLogView(Form0* form) : form_(form) {}
  void LogLine(const QString& line) override { form_->AppendLog(line); }

 private:
  Form0* form_;
};

AppWindows::AppWindows() {
  // State is reset before any window exists, so the windows built next start from the defaults.
  ResetProgramState();
  ResetBalancingState();
  // In the program's creation order.
  form0_ = std::make_unique<Form0>();
  formB11_ = std::make_unique<FormB11>(form0_.get());
  formB10_ = std::make_unique<FormB10>(form0_.get());
  nsoForm_ = std::make_unique<NSOForm>(form0_.get());
  formB12_ = std::make_unique<FormB12>(form0_.get());
  formKft1_ = std::make_unique<FormKft1>(form0_.get());
  // The ratio entry window gets the table window it belongs to, so formKft1_ must already exist.
  formKft1L_ = std::make_unique<FormKft1L>(form0_.get(), formKft1_.get());
  formArch1_ = std::make_unique<FormArch1>(form0_.get());
  formIzm1_ = std::make_unique<FormIzm1>(form0_.get());
  formB20_ = std::make_unique<FormB20>(form0_.get());
  formB21_ = std::make_unique<FormB21>(form0_.get());
  formB22_ = std::make_unique<FormB22>(form0_.get());
  formKft2_ = std::make_unique<FormKft2>(form0_.get());
  formKft2L_ = std::make_unique<FormKft2L>(form0_.get(), formKft2_.get());
  formArch2_ = std::make_unique<FormArch2>(form0_.get());
  formAbout_ = std::make_unique<FormAbout>(form0_.get());
  formIzm2_ = std::make_unique<FormIzm2>(form0_.get());
  formCoast_ = std::make_unique<FormCoast>(form0_.get());
  formSoundCal_ = std::make_unique<FormSoundCal>(form0_.get());
  formBMS_ = std::make_unique<MultiSpeedForm>(form0_.get());
  formKftMS_ = std::make_unique<MsRotorTableForm>(form0_.get());

  // Message boxes are parented on nsoForm_, and Svc().dialogs points here from now on, so any
  // dialog shown later in construction already has an owner.
  dialogs_ = std::make_unique<WidgetDialogs>(nsoForm_.get());
  Svc().dialogs = dialogs_.get();
  Svc().shell = &shell_;
  logView_ = std::make_unique<MainLogView>(form0_.get());
  // Only these views get the measurement notifications; a new measuring window has to be added
  // here as well.
  observer_.Add(logView_.get());
  observer_.Add(formIzm1_.get());
  observer_.Add(formB11_.get());
  observer_.Add(formB21_.get());
  observer_.Add(formIzm2_.get());
  observer_.Add(formCoast_.get());
  observer_.Add(formBMS_.get());
  LinkBalancingWindows(*formB10_, *formB11_, *formB12_);
  LinkBalancingWindows(*formB20_, *formB21_, *formB22_);
  keeper1_ = std::make_unique<JobKeeper>(*formB10_, *formB11_, *formB12_);
  keeper2_ = std::make_unique<JobKeeper>(*formB20_, *formB21_, *formB22_);
  // The coefficient-table and archive windows behind the balancing windows' buttons.
  formKft1_->SelectInto({formB10_->RadioGroup1, formB10_->RadioGroup2, formB10_->EditM1, nullptr,
                         formB10_->Edit2, formB10_->EditD1, nullptr});
  formKft2_->SelectInto({formB20_->RadioGroup1, formB20_->RadioGroup2, formB20_->EditM1,
                         formB20_->EditM2, formB20_->Edit2, formB20_->EditD1, formB20_->EditD2});
  formB10_->selectRotor = [this] { formKft1_->ShowForSelection(); };
  formB20_->selectRotor = [this] { formKft2_->ShowForSelection(); };
  formB12_->showIntRatio = [this] { formKft1L_->ShowForEntry(); };
  formB22_->showIntRatio = [this] { formKft2L_->ShowForEntry(); };
  formB12_->addArchiveRecord = [this] { formArch1_->ShowAfterAdding(formB12_.get()); };
  formB22_->addArchiveRecord = [this] { formArch2_->ShowAfterAdding(formB22_.get()); };
  formB11_->viewArchives = [this] { formArch1_->ShowForBrowsing(false, formB11_.get()); };
  formB21_->viewArchives = [this] { formArch2_->ShowForBrowsing(false, formB21_.get()); };
  // The coast-down window reads the speed of the last run at call time, not at construction.
  formCoast_->serviceSpeed = [] { return Runs().LastRunRPM; };
  formIzm2_->showCoastDown = [this] { formCoast_->ShowModeless(formIzm2_.get()); };
  formBMS_->selectRotor = [this] { formKftMS_->ShowForSelection(); };
  formKftMS_->selected = [this](const MsRotor& rotor) { formBMS_->SelectRotor(rotor); };
  formB10_->openMultiSpeed = [this] {
    const InitialDataEntries entries = formB10_->Entries();
    formBMS_->OpenForPlanes(1, &entries);
  };
  formB20_->openMultiSpeed = [this] {
    const InitialDataEntries entries = formB20_->Entries();
    formBMS_->OpenForPlanes(2, &entries);
  };
  // Installed only after every view has been added.
  SetObserver(&observer_);

  BindCycleAcquisition([] { AdcAcquire(); });
  // The simulated module reads its parameters from the working directory (the current one at
  // start); the two-plane windows later make the archive directory current.
  DefaultSimAdc().SetConfigFile(
      JoinPath(QDir::currentPath(), QString::fromLatin1(SimAdcLibrary::kDefaultFile)));
  Kit().showAbout = [this] { formAbout_->ShowModal(); };
  Form0::Actions actions;
  actions.about = [] { ShowAbout(); };
  actions.vibrationMeter = [this](bool twoPlane) {
    // Clears any stop request left from an earlier measurement before the meter window opens.
    Meas().StopRequested = false;
    Meas().NeedSighting = true;
    formIzm1_->SetPlaneTwoShown(twoPlane);
    formIzm1_->ShowModal();
  };
  actions.reports = [this](bool twoPlane) {
    if (twoPlane) {
      formArch2_->ShowForBrowsing(true, form0_.get());
    } else {
      formArch1_->ShowForBrowsing(true, form0_.get());
    }
  };
  actions.balancing = [this](bool twoPlane) {
    // A card with no input for vibration 2 measures one plane only.
    if (const QString refusal = TwoPlaneRefusal(); twoPlane && !refusal.isEmpty()) {
      Svc().dialogs->Warning(refusal);
      return;
    }
    Meas().NeedSighting = true;
    Keeper(twoPlane).Open();
  };
  actions.charts = [this] { formIzm2_->ShowModeless(); };
  actions.coastDown = [this] { formCoast_->ShowModeless(form0_.get()); };
  actions.moduleChosen = [this](const ModuleChoice& choice) { UseModule(choice); };
  actions.soundCalibration = [this] {
    ModuleChoice choice;
    QString error;
    // When the main window's channel map does not parse, the last accepted module is calibrated
    // instead of the edited one.
    if (!form0_->ChosenModule(&choice, &error)) choice = form0_->Module();
    formSoundCal_->SetModule(choice);
    formSoundCal_->ShowModal();
  };
  actions.multiSpeed = [this](bool twoPlane) {
    Meas().NeedSighting = true;
    formBMS_->OpenForPlanes(twoPlane ? 2 : 1);
  };
  form0_->SetActions(actions);
  // After a calibration the main window takes the new calibrations, so its next save writes them
  // too, and the devices use them at once.
  formSoundCal_->calibrated = [this](const ModuleChoice& choice) {
    form0_->SetModule(choice);
    UseModule(choice);
  };

  // The module of the working directory's Module.cfg (the current directory at start). The rig
  // window, last of the windows, is shown beside the main window after its first showing.
  ModuleChoice module;
  // The load result is ignored: a missing file leaves the default choice, the simulated module.
  LoadModuleConfig(JoinPath(QDir::currentPath(), kModuleConfigName), module);
  UseModule(module);
}

void AppWindows::UseModule(const ModuleChoice& choice) {
  devices_.Apply(choice);
  // The rig window needs both the simulated kind and SimulatedModuleInUse() after devices_.Apply.
  const bool rig = choice.kind == ModuleKind::Simulated && SimulatedModuleInUse();
  // Created only once; choosing the simulated module again while the window exists changes nothing
  // here.
  if (rig && !formRig_) {
    formRig_ = std::make_unique<FormRig>(form0_.get());
    formRig_->Accompany(form0_.get());
    // The multi-speed window brings the rig to each speed, as an operator would. The rotor runs
    // at the end speed from the start; `rpm` stays the speed its coefficients are given at, so
    // its resonances act.
    formBMS_->setRigSpeed = [this](double rpm) {
      // On failure RunAt returns a reason, which is shown as an error; the rig window reloads
      // either way.
      const QString why = SimRig::RunAt(
          JoinPath(Paths().WorkDir, QString::fromLatin1(SimAdcLibrary::kDefaultFile)), rpm);
      if (!why.isEmpty()) Svc().dialogs->Error(why);
      if (formRig_) formRig_->Reload();
    };
    // Shown at once only when the main window is already on screen.
    if (form0_->isVisible()) formRig_->ShowBeside(form0_.get());
  } else if (!rig && formRig_) {
    // The callback is cleared before the window is destroyed, so the multi-speed window stops
    // asking the rig for speeds.
    formBMS_->setRigSpeed = nullptr;
    formRig_.reset();
  }
}

AppWindows::~AppWindows() {
  // Seams set in the constructor are cleared before the members are destroyed, so no global still
  // points at a window or dialog object that is gone.
  Kit().showAbout = nullptr;
  BindCycleAcquisition(nullptr);
  DefaultSimAdc().SetConfigFile(QString());
  SetObserver(nullptr);
  ResetServices();
}

}  // namespace vintor
