// Number parsing: the operator's and the files' numbers (ParseNumber with either separator, the
// separator mending), the archive's dates and the .par's gain code. A number that parses is
// finite and comes back from its shown form; the formats take any finite number.
#include <cmath>

#include "balancing/core/BalTables.h"
#include "base/Formatting.h"
#include "fuzz/FuzzKit.h"
#include "measurement/RawRecording.h"

using namespace vintor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = fuzz::Bytes(data, size);
  for (const QString& text : {QString::fromUtf8(bytes), QString::fromLatin1(bytes)}) {
    for (QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
      const QString mended = MendSeparators(text, separator);
      FUZZ_CHECK(MendSeparators(mended, separator) == mended);
      double v = 0.0;
      if (!ParseNumber(text, &v, separator)) continue;
      FUZZ_CHECK(std::isfinite(v));
      double again = 0.0;
      FUZZ_CHECK(ParseNumber(FormatGeneral(v, separator), &again, separator));
      FUZZ_CHECK(again == v || std::fabs(again - v) <= 1e-13 * std::fabs(v));
      for (int decimals : {0, 2, 4}) FUZZ_CHECK(!FormatPicture(v, decimals, separator).isEmpty());
      FUZZ_CHECK(!FormatVibValue(v, separator).isEmpty());
      FUZZ_CHECK(!FormatMassValue(v, separator).isEmpty());
    }
    if (const auto when = ParseArchiveDate(text)) {
      FUZZ_CHECK(when->isValid());
      FUZZ_CHECK(ParseArchiveDate(ArchiveDateText(*when)).has_value());
    }
  }
  const auto gain = GainCodeFromParText(bytes);
  FUZZ_CHECK(!gain || (*gain >= 0 && *gain <= 3));
  return 0;
}
