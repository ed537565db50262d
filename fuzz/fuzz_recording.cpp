// The raw recording and its .par as the program reads them, and everything that processes the
// samples: the measurement cycle (with and without the sighting pass), the meter's spectrum,
// the spectrum view, the broadband lines and the harmonics. Every result must be a number.
#include <algorithm>
#include <cmath>

#include "fuzz/FuzzKit.h"
#include "measurement/Broadband.h"
#include "measurement/MeasCycle.h"
#include "measurement/MeasState.h"
#include "measurement/RawRecording.h"
#include "measurement/Spectrum.h"

using namespace vintor;

namespace {

// True when every value is finite; an empty vector passes as well.
bool Finite(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

// Each result is checked even when a step throws MeasError, so a thrown error must not leave a
// non-finite value behind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString dat = fuzz::PutFile(QStringLiteral("X.dat"), data, size);
  // The .par: the same bytes' beginning, read as the parameter file is.
  const size_t parSize = std::min<size_t>(size, 16);
  const QString par = fuzz::PutFile(QStringLiteral("X.par"), data, parSize);
  std::optional<int16_t> gain;
  try {
    gain = ReadParFile(par);
  } catch (const MeasError&) {
  }
  // A throw leaves gain empty, so the file reader and the text parser must agree on the same
  // leading bytes (at most 16), including when there is no gain.
  FUZZ_CHECK(gain == GainCodeFromParText(fuzz::Bytes(data, parSize)));

  // The last byte picks the run. Bit 0 turns on the sighting pass, bit 1 maps recordings, bit 2
  // sets the third setting to 0.5, and the high nibble sets the averaging count. For example, 0x35
  // gives 2 + 3*8 = 26 and bits 0 and 2. Empty input gives 0.
  const uint8_t flags = size > 0 ? data[size - 1] : 0;
  ResetProgramState();
  Settings() = SensorSettings{20.0, 20.0, (flags & 4) ? 0.5 : 0.0, 0.0, 100.0};
  MeasState& m = Meas();
  m.GainCode = gain.value_or(0);
  m.AdcRate = 100.0;
  m.AverNumText = QString::number(2 + (flags >> 4) * 8);
  m.NeedSighting = (flags & 1) != 0;
  Paths().TestDatPath = dat;
  CycleIo io;
  // The acquire step only sets AcqStatus to 1; the samples come from the scratch X.dat named by
  // TestDatPath.
  io.acquire = [] { Meas().AcqStatus = 1; };
  io.outputPath = fuzz::ScratchFile(QStringLiteral("Output.txt"));
  io.pauseBeforeAveraging = false;
  io.mapRecordings = (flags & 2) != 0;
  CycleDetails details;
  try {
    MeasCycle(io, &details);
  } catch (const MeasError&) {
  }
  FUZZ_CHECK(Finite({m.RPM, m.RevPeriod, m.V1o, m.F1, m.V2o, m.F2, m.V1s, m.V2s}));

  const RawRecording rec = RawRecording::Read(dat);
  // A frame is 8 bytes and any trailing part is dropped: 20 bytes give 2 frames.
  FUZZ_CHECK(rec.frames() == static_cast<int64_t>(size / 8));
  const ChannelMeans means = ChannelMeansOf(rec.data(), rec.frames());
  const SpectrumData meter =
      MeterSpectrum(rec.data(), rec.frames(), means, ChanScale(1), ChanScale(2));
  // The meter spectrum has kSpectrumBins bins whatever the frame count, zero included.
  FUZZ_CHECK(Finite(meter.p1) && Finite(meter.p2) && meter.p1.size() == kSpectrumBins);
  const SpectrumData band =
      BandSpectrum(rec.data(), rec.frames(), *BandwidthFromItem("640"), ChanScale(1), ChanScale(2));
  FUZZ_CHECK(Finite(band.p1) && Finite(band.p2));

  const std::vector<OutputLine> lines = BroadbandLines(rec.data(), rec.frames(), means);
  FUZZ_CHECK(static_cast<int64_t>(lines.size()) == rec.frames());
  const std::vector<GroupAverage> groups = GroupAverages(lines, 1, rec.frames());
  FUZZ_CHECK(static_cast<int64_t>(groups.size()) <= rec.frames() / kGroupLines);

  // The top three bits give 1 to 8 revolutions: 0xE0 gives 7 + 1 = 8.
  const int revs = 1 + (flags >> 5);
  const std::vector<ExtractedLine> extracted = ExtractRevolutions(rec.data(), rec.frames(), revs);
  std::vector<std::array<int32_t, 2>> columns;
  for (const ExtractedLine& l : extracted) columns.push_back({l.c1, l.c2});
  // The analysis may return nothing; only a result it does return is checked.
  if (const auto h = AnalyseHarmonics(columns, ChanScale(1), ChanScale(2), revs, 32)) {
    FUZZ_CHECK(h->N >= kMinHarmonicLines && h->N <= kMaxHarmonicPoints && h->N <= h->j);
    for (const HarmonicRow& row : h->rows)
      FUZZ_CHECK(std::isfinite(row.h1) && std::isfinite(row.h2));
  }
  return 0;
}
