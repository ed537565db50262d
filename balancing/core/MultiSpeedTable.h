#pragma once

// The multi-speed coefficient table "KftTableMS.db": one record per rotor, saved after a job
// with trial runs and selected for a later job, which then needs no trial runs.

#include <optional>
#include <vector>

#include "balancing/core/BalTables.h"
#include "balancing/core/MultiSpeedRotor.h"

namespace vintor {

TableRecord MsRotorRecord(const MsRotor& rotor);
// The rotor of a record; none, with `problem` saying why, when the record is not a whole
// description (a list edited out of shape in the grid, a missing field).
std::optional<MsRotor> MsRotorFromRecord(const TableRecord& record, QString* problem);

// Saves a rotor with known coefficients as a new record: its number, or none with `error`.
std::optional<int> SaveMsRotor(BalTable& table, const MsRotor& rotor, QString* error);
// The last record named `name` (exactly); none with `error` when there is none or it is damaged.
std::optional<MsRotor> FindMsRotor(BalTable& table, const QString& name, QString* error);

}  // namespace vintor
