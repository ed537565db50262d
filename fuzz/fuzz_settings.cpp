// Kavero.cfg as the program loads it, with either decimal separator: whatever the bytes, the
// load ends, and every value it takes is a number the measurement can use or the empty-line
// value.
#include <cmath>

#include "app/core/ConfigFile.h"
#include "fuzz/FuzzKit.h"

using namespace vintor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = fuzz::Bytes(data, size);
  for (QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
    SensorSettings values{};
    SettingsTexts texts = InitialSettingsTexts();
    const ConfigLoad result = ParseSensorConfig(bytes, values, texts, separator);
    FUZZ_CHECK(result != ConfigLoad::NotRead);
    for (double v : {values.Kpr1, values.Kpr2, values.Vs1Offset, values.Vs2Offset, values.MaxV})
      FUZZ_CHECK(std::isfinite(v));
    // Saved and loaded again, the texts give the same values (a line break in a text cannot
    // come from a file read line by line). An empty file sets nothing: the fields keep texts
    // the values never came from.
    if (result == ConfigLoad::Loaded && !bytes.isEmpty()) {
      QByteArray saved;
      for (const QString& t : texts) saved += t.toLatin1() + "\r\n";
      SensorSettings again{};
      SettingsTexts againTexts = InitialSettingsTexts();
      if (ParseSensorConfig(saved, again, againTexts, separator) == ConfigLoad::Loaded) {
        FUZZ_CHECK(again.Kpr1 == values.Kpr1 && again.Kpr2 == values.Kpr2);
        FUZZ_CHECK(again.Vs1Offset == values.Vs1Offset && again.Vs2Offset == values.Vs2Offset);
      }
    }
  }
  // The same through the file reader.
  const QString path = fuzz::PutFile(QStringLiteral("Kavero.cfg"), data, size);
  SensorSettings values{};
  SettingsTexts texts = InitialSettingsTexts();
  FUZZ_CHECK(LoadSensorConfig(path, values, texts, QLatin1Char(',')) != ConfigLoad::NotRead);
  return 0;
}
