/*
 * Builds one sample job journal for the given balancing mode by filling each of its parts in turn:
 * input, run records, correction records, job records, aids, measurement, recorded runs,
 * run-window state, correction result and follow-up. The mode flag switches the plane-2 values on
 * in two-plane mode and leaves them zero, false or "n.d." otherwise, so each mode gives a
 * different journal to write and read back.
 */
#pragma once

// A journal of a job at its check run, with values that only survive a writer and a reader
// that keep every digit: long fractions, a tiny and a huge number, phases at the ends of their
// range, texts with quotes, backslashes and Cyrillic letters.

#include <QDateTime>

#include "balancing/core/JobJournal.h"

namespace vintor::test {

inline JobJournal SampleJournal(BalancingMode mode) {
  // Every mode-dependent value below branches on this flag; for example, TrialM2 is 2.5 against
  // 0.0 and BladeCount is 6 against 0.
  const bool two = mode == BalancingMode::TwoPlane;
  JobJournal j;
  j.mode = mode;
  j.changed = QDateTime(QDate(2026, 1, 8), QTime(14, 3, 5));
  // The texts mix a comma ("3,25") and a dot ("2.5") as decimal separators.
  j.initial = {false, true, two, "3,25", two ? "2.5" : "n.d.", two ? "6" : "n.d.", "100", "e.f."};
  j.input.R11 = 0.1234567890123456789;
  j.input.R12 = -2.718281828459045;
  if (two) j.input.R42 = 1e-17;
  j.input.TrialM1 = 3.25;
  j.input.TrialM2 = two ? 2.5 : 0.0;
  j.input.PlaceRadius1 = 100;
  j.input.BladeCount = two ? 6 : 0;
  j.records.Run0RPM = 1497.3333333333333;
  j.records.Run1RPM = 1496.9;
  j.records.RunCRPM = 1501.25;
  j.records.LastRunRPM = 1501.25;
  j.records.Run0V1o = 0.30000000000000004;
  j.records.Run0F1 = 359.99999999999994;
  j.records.Run0V2o = two ? 2.0000000000000004 : 0.0;
  j.records.Run0F2 = 0.0;
  j.records.Run1V1o = 5.4123;
  j.records.Run1F1 = 93.7;
  j.records.StartV1o = 4.5;
  // EndV1o repeats Run0V1o's value.
  j.records.EndV1o = 0.30000000000000004;
  j.corrRecords.CorrAngle = 359;
  j.corrRecords.CorrAngleShown = 179;
  j.corrRecords.CorrMassP1 = 15.075;
  j.corrRecords.StartD1 = 1507.5000000000002;
  j.corrRecords.EndD1 = 98.76543210987654;
  j.corrRecords.CorrLine2 = "M1=15.1 U1=359 M2=0.000 U2=0";
  j.jobRecords.CheckRunStored = true;
  j.jobRecords.TrialCoefficientsKept = two;
  // Mixes signs with a huge, a tiny and a repeating fraction (7/3), and ends in zero.
  j.jobRecords.TrialCoefficients = {0.1, -0.2, 0.3, -0.4, 1e9, -1e-9, 7.0 / 3.0, 0};
  j.aids.RotorMass = 120.5;
  j.aids.Grade = 6.3;
  j.aids.Share1 = 0.4;
  j.measurement = {false, 2, 1002.3456789, 6, -3};
  // Only the Run0 entry's recording name and plane-2 values depend on the mode; the RunC entry is
  // all false and zero.
  j.runs = {{kRun0, "260108140305" + QString(two ? "P2" : "P1") + "Run0", true, true, false,
             1497.3333333333333, 4.5, 60.25, two ? 2.0 : 0.0, two ? 200.0 : 0.0},
            {kRun1, "260108141011P1Run1", true, true, true, 1496.9, 4.6, 61, 0, 0},
            {kRunC, "260108150000P1RunC", false, false, false, 0, 0, 0, 0, 0}};
  // A reference, so the assignments below land in j.window.sequence.
  RunWindowState& s = j.window.sequence;
  s.RunStep = kRunC;
  s.BackToRun0 = true;
  s.tachoLabelShown = true;
  s.group[kRun0] = {false, StepColour::Lime, false, false};
  s.group[kRun1] = {false, StepColour::Lime, false, false};
  // Run2's group is lime only in two-plane mode; RunC is the one red group.
  s.group[kRun2] = {false, two ? StepColour::Lime : StepColour::PaleGreen, false, false};
  s.group[kRunC] = {true, StepColour::Red, true, false};
  j.window.steps[kRun0] = {
      {"1497", "4,50", "60", two ? "2,00" : "n.d.", two ? "200" : "n.d."}, "0.177 in/s", ""};
  j.window.steps[kRunC] = {{"1501", "0,300", "360", "n.d.", "n.d."}, "", ""};
  // The empty last line checks that an empty string survives the round trip.
  j.window.log = {"Run#0 08.01.2026 14:03:05 RPM=1497 V01=4,50 F1=60",
                  QString::fromUtf8("Quote \" backslash \\ and Cyrillic М1= ЖЁ"), ""};
  j.window.polarRun0 = RunVectors{{4.5, 60.25}, {2.0, 200.0}};
  // The check-run phase repeats Run0F1's value.
  j.window.polarCheckRuns = {RunVectors{{0.3, 359.99999999999994}, {0.1, 0.0}}};
  j.window.correctionInJob = true;
  j.window.lastRecording = "260108150000P1RunC";
  j.correction.method = CorrectionMethod::RemoveMass;
  j.correction.valid = true;
  j.correction.intRatio = true;
  j.correction.archive = two;
  j.correction.single.ok = true;
  // Copied from the input so both fields hold the same value.
  j.correction.single.R11 = j.input.R11;
  j.correction.single.M = 15.075;
  j.correction.single.CorrAngle = 359;
  j.correction.two.ok = two;
  // In single-plane mode the two-plane result is not ok and carries the Singular failure.
  j.correction.two.failure = two ? CorrFailure::None : CorrFailure::Singular;
  j.correction.two.R = {1, 2, 3, 4, 5, 6, 7, 8.000000000000002};
  j.correction.two.X = {-1.5, 0.25};
  j.correction.two.CorrAngleP2 = 270;
  j.correction.texts.EditM1 = "15,1";
  j.correction.texts.EditF1 = "179";
  j.correction.texts.LabelM1 = " g.";
  j.correction.texts.Note = "No correction needed in plane 2";
  j.correction.texts.BladesShown = two;
  j.followUp.pending = true;
  j.followUp.step = kRunC;
  j.followUp.measured = true;
  j.followUp.success = true;
  j.followUp.next = 1;
  j.followUp.correctionShown = true;
  // Equal to corrRecords.StartD1.
  j.followUp.before.StartD1 = 1507.5000000000002;
  return j;
}

}  // namespace vintor::test
