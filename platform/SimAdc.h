#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>

#include "platform/AdcLibrary.h"
#include "platform/Seams.h"
#include "platform/SimConfig.h"
#include "platform/SimRotor.h"

namespace vintor {

// The simulated E-154 library. Each CreateLInstance takes its parameters from a fixed SimConfig
// when one was set, else from the parameter file (default: "SimE154.cfg" in the current
// directory; defaults when it is absent).
class SimAdcLibrary final : public AdcLibrary {
 public:
  static constexpr const char* kDefaultFile = "SimE154.cfg";

  SimAdcLibrary() = default;
  ~SimAdcLibrary() override;

  void SetConfig(const SimConfig& config);
  // The clock the module's blocks are paced by, from the next CreateLInstance; null (the
  // default): the system clock.
  void SetClock(Clock* clock);
  void SetConfigFile(const QString& path);  // empty: kDefaultFile in the current directory
  void UseConfigFile();                     // drops a config set by SetConfig

  uint32_t GetDllVersion() override;
  ILE154* CreateLInstance(const char* deviceName) override;
  bool CancelIo(AdcDeviceHandle handle) override;

  // What the tests look at.
  int LiveInstances() const { return live_.load(); }
  int OpenAttempts() const { return openAttempts_.load(); }
  int BlocksDelivered() const { return blocksDelivered_.load(); }
  AdcParsE154 LastSetPars() const;
  QStringList LastConfigErrors() const;

 private:
  friend class SimE154;
  SimConfig CurrentConfig();

  mutable std::mutex mutex_;
  bool fixed_ = false;
  SimConfig config_;
  QString file_;
  QStringList configErrors_;
  AdcParsE154 lastSetPars_;
  std::set<void*> instances_;
  Clock* clock_ = nullptr;
  uint64_t recordings_ = 0;  // instances created since the last configuration
  std::atomic<int> live_{0};
  std::atomic<int> openAttempts_{0};
  std::atomic<int> blocksDelivered_{0};
};

// The process-wide simulated library: the default AdcLib() on this platform.
SimAdcLibrary& DefaultSimAdc();
// Whether the ADC library in use is the simulated module (no real library was installed).
bool SimulatedModuleInUse();

}  // namespace vintor
