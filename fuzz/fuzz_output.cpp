// Output.txt as the charts window and the harmonics analysis read it: three (or two) whole
// numbers a line. What parses writes back as the same lines, and the group averages of any
// limits stay within the lines.
#include "fuzz/FuzzKit.h"
#include "measurement/Broadband.h"
#include "measurement/RawRecording.h"
#include "measurement/Spectrum.h"

using namespace vintor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = fuzz::Bytes(data, size);
  for (int columns : {2, 3}) {
    std::vector<OutputLine> lines;
    try {
      lines = ParseOutputFile(bytes, QStringLiteral("Output.txt"), columns);
    } catch (const MeasError&) {
      continue;
    }
    const std::vector<OutputLine> again =
        ParseOutputFile(OutputFileBytes(lines), QStringLiteral("again"), columns);
    FUZZ_CHECK(again.size() == lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
      FUZZ_CHECK(again[i].c1 == lines[i].c1 && again[i].c2 == lines[i].c2 &&
                 again[i].c3 == lines[i].c3);
    const int64_t n = static_cast<int64_t>(lines.size());
    const int64_t begin = size > 0 ? data[0] * 7 - 100 : 1;
    const int64_t end = size > 1 ? data[1] * 31 : n;
    for (const GroupAverage& g : GroupAverages(lines, begin, end))
      FUZZ_CHECK(g.frame >= 0 && g.frame + kGroupLines <= n && g.frame < end);
  }
  // The harmonics analysis reads its two columns from the file.
  const QString path = fuzz::PutFile(QStringLiteral("Output.txt"), data, size);
  try {
    const auto columns = ReadOutputColumns(path);
    if (const auto h = AnalyseHarmonics(columns, 0.012, 0.012, 1 + int(size % 4), 32))
      FUZZ_CHECK(h->N <= h->j && !h->rows.empty());
  } catch (const MeasError&) {
  }
  return 0;
}
