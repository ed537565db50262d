#pragma once

// Option readers and JSON writers shared by the balancing commands (balance1, balance2,
// balance-ls): run vectors, trial masses, radii, blade counts and the correction texts.

#include <QJsonObject>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "app/cli/CliCommand.h"
#include "balancing/core/CorrectionView.h"

namespace vintor::cli {

struct Polar {
  double amplitude = 0.0;
  double phase = 0.0;
};

// "AMP@DEG": amplitude in mm/s (not negative), phase in degrees.
std::optional<Polar> ToPolar(const QString& text);
// "V1@F1,V2@F2": both channels of one run.
std::optional<std::array<Polar, 2>> ToPolarPair(const QString& text);
// "V@F,V@F,...": one vector per point, at least one.
std::optional<std::vector<Polar>> ToPolarList(const QString& text);
// Exactly `count` comma-separated numbers; count < 0: any number of them, at least one.
std::optional<std::vector<double>> ToNumbers(const QString& text, qsizetype count);

// Each reads its option into `target` when given; false (with `error` set) when it is wrong.
bool ReadPositive(const ParsedArgs& a, const QString& name, double& target, QString& error);
bool ReadRadius(const ParsedArgs& a, const QString& name, double& target, QString& error);
bool ReadBlades(const ParsedArgs& a, int32_t& target, QString& error);

QString MethodName(CorrectionMethod m);
// Every text of the correction window by control name; two planes add the plane-2 texts.
void PutTexts(QJsonObject& o, const CorrectionTexts& t, bool twoPlanes);
void PutOutcome(QJsonObject& o, const CorrectionOutcome& out);

}  // namespace vintor::cli
