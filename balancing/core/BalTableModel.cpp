/*
 * Backs a grid over one table with a QSqlTableModel that reads the whole table at once, sorted by
 * Thr, and converts values between their stored form and what the operator sees and types. data()
 * turns numbers into general-format text and stored dates into the system's date-time text.
 * setData() parses typed text back into numbers or the fixed archive date text before the base
 * model caches the edit. TableNavigator keeps the current row and the editing and inserting flags
 * over one model. A move to another row while editing first posts the cached edits with submitAll,
 * then re-fetches every row and finds the target again by its key.
 */
#include "balancing/core/BalTableModel.h"

#include <QSqlRecord>
#include <algorithm>

#include "balancing/core/SystemDates.h"
#include "base/Formatting.h"

namespace vintor {

// OnManualSubmit keeps edits cached in the model until TableNavigator::Post calls submitAll.
// Column types are recorded in the file's column order, which may differ from the shape's order,
// so later lookups go through ColumnOf rather than shape indices.
BalTableModel::BalTableModel(BalTable& table)
    : QSqlTableModel(nullptr, table.Database()), table_(table) {
  setEditStrategy(QSqlTableModel::OnManualSubmit);
  // The file's own spelling of the table name; setTable quotes it.
  QString name = table.SqlTable();
  // SqlTable() returns the name wrapped in quotes with inner quotes doubled: for example "A""B"
  // becomes A"B once the outer quotes are cut and each doubled quote is halved.
  name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
  setTable(name);
  const QSqlRecord columns = record();
  for (int c = 0; c < columns.count(); ++c) {
    const int i = table.Shape().IndexOf(columns.fieldName(c));
    // A column the program does not know is shown as the file holds it.
    types_.push_back(i < 0 ? FieldType::Text : table.Shape().fields[static_cast<size_t>(i)].type);
  }
  // Sorting by Thr keeps row r equal to record r + 1, the same numbering BalTable uses with ORDER
  // BY Thr; without a Thr column no sort is set.
  const int key = ColumnOf(QStringLiteral("Thr"));
  if (key >= 0) setSort(key, Qt::AscendingOrder);
  for (const FieldDef& f : table.Shape().fields) {
    const int column = ColumnOf(f.name);
    // A field with an empty title, such as the archives' hidden key, keeps the column name as its
    // header; GridColumns leaves such columns out.
    if (column >= 0 && !f.title.isEmpty()) setHeaderData(column, Qt::Horizontal, f.title);
  }
  // The constructor cannot return a failure, so a failed read is left in ErrorText() for the
  // caller to check.
  select();
}

bool BalTableModel::select() {
  // The previous message is cleared first, so ErrorText() afterwards speaks only of this read.
  error_.clear();
  if (!QSqlTableModel::select()) {
    error_ = table_.Describe(lastError(), QStringLiteral("cannot read the records"));
    return false;
  }
  // Everything at once: the rows then match the records, and the read on the file ends.
  while (canFetchMore()) fetchMore();
  // fetchMore reports a read error only through lastError, so the check is needed even after the
  // first select succeeded.
  if (lastError().isValid()) {
    error_ = table_.Describe(lastError(), QStringLiteral("cannot read the records"));
    return false;
  }
  return true;
}

// Linear scan of the file's columns on each call, comparing names without regard to case; for
// example "thr" finds Thr.
int BalTableModel::ColumnOf(const QString& field) const {
  const QSqlRecord r = record();
  for (int i = 0; i < r.count(); ++i)
    if (r.fieldName(i).compare(field, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

std::vector<int> BalTableModel::GridColumns() const {
  std::vector<int> out;
  // The order follows the shape's field list, not the file's column order.
  for (const FieldDef& f : table_.Shape().fields) {
    const int column = ColumnOf(f.name);
    if (column >= 0 && !f.title.isEmpty()) out.push_back(column);
  }
  return out;
}

QString BalTableModel::NameOfColumn(int column) const { return record().fieldName(column); }

FieldType BalTableModel::TypeOfColumn(int column) const {
  // Any column outside the recorded range counts as Text, so it is shown and stored as the file
  // holds it.
  return column >= 0 && column < static_cast<int>(types_.size())
             ? types_[static_cast<size_t>(column)]
             : FieldType::Text;
}

// Display and edit roles pass through the same conversion, so an editor opens on the same text the
// cell shows.
QVariant BalTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  const FieldType type = TypeOfColumn(index.column());
  if (role == Qt::TextAlignmentRole && type != FieldType::Text)
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole && role != Qt::EditRole) return QSqlTableModel::data(index, role);
  const QVariant v = QSqlTableModel::data(index, Qt::EditRole);
  // A null field shows as empty text rather than 0, and typing empty text stores null again.
  if (v.isNull()) return QString();
  switch (type) {
    case FieldType::Real: {
      bool ok = false;
      const double x = v.toDouble(&ok);
      // A value that cannot convert to a number is shown as stored rather than as 0.
      return ok ? FormatGeneral(x) : v.toString();
    }
    case FieldType::Key:
      return QString::number(v.toLongLong());
    case FieldType::Text:
      break;
  }
  // Date columns are typed Text, so they reach this point after the switch; a date that does not
  // parse is shown unchanged.
  if (IsDateColumn(index.column())) {
    // Stored in one fixed form; the operator reads and types the system's.
    const auto when = ParseArchiveDate(v.toString());
    if (when) return SystemDateTimeText(*when);
  }
  return v.toString();
}

// True only for a column named Date in a table whose shape has Date, which is the archives; a Date
// column in a coefficient file stays plain text.
bool BalTableModel::IsDateColumn(int column) const {
  return NameOfColumn(column).compare(QStringLiteral("Date"), Qt::CaseInsensitive) == 0 &&
         table_.Shape().IndexOf(QStringLiteral("Date")) >= 0;
}

// Converts the input to its stored form before the base model caches it; on refusal error_ holds
// the reason and nothing is cached.
bool BalTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  const FieldType type = TypeOfColumn(index.column());
  const QString name = NameOfColumn(index.column());
  if (type == FieldType::Key) {
    error_ = QStringLiteral("%1 is numbered by the program").arg(name);
    return false;
  }
  QVariant stored;
  const bool isText = value.typeId() == QMetaType::QString;
  // Null or whitespace-only text stores NULL whatever the field's type, so clearing a cell empties
  // the field.
  if (value.isNull() || (isText && value.toString().trimmed().isEmpty())) {
    stored = QVariant();
  } else if (type == FieldType::Real) {
    if (isText) {
      double x = 0.0;
      const QString text = MendSeparators(value.toString().trimmed());
      if (!ParseNumber(text, &x)) {
        error_ = QStringLiteral("'%1' is not a valid number for %2").arg(value.toString(), name);
        return false;
      }
      stored = x;
    } else {
      bool ok = false;
      const double x = value.toDouble(&ok);
      if (!ok) {
        error_ = QStringLiteral("'%1' is not a valid number for %2").arg(value.toString(), name);
        return false;
      }
      stored = x;
    }
  } else if (IsDateColumn(index.column())) {
    // Kept in one form so that the report can read it back.
    const auto when = value.typeId() == QMetaType::QDateTime
                          ? std::optional<QDateTime>(value.toDateTime())
                          : ParseArchiveDate(value.toString());
    // The message shows the system's short-date and long-time formats so the operator sees what to
    // type.
    if (!when || !when->isValid()) {
      const QLocale locale = QLocale::system();
      error_ = QStringLiteral("'%1' is not a valid date and time (%2 %3)")
                   .arg(value.toString(), locale.dateFormat(QLocale::ShortFormat),
                        LongTimeFormat(locale));
      return false;
    }
    stored = ArchiveDateText(*when);
  } else {
    stored = value.toString();
  }
  // The base model may still refuse, for example for an index outside the rows; its error is
  // described with the file's name.
  if (!QSqlTableModel::setData(index, stored, role)) {
    error_ = table_.Describe(lastError(), QStringLiteral("cannot change %1").arg(name));
    return false;
  }
  return true;
}

Qt::ItemFlags BalTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QSqlTableModel::flags(index);
  // Read-only tables and key columns are not editable, so the grid opens no editor on them.
  if (table_.ReadOnly() || TypeOfColumn(index.column()) == FieldType::Key) f &= ~Qt::ItemIsEditable;
  return f;
}

int BalTableModel::RowOfRecord(int number) const {
  // Record numbers start at 1: record 3 is row 2, and 0 or anything above rowCount gives -1.
  return number >= 1 && number <= rowCount() ? number - 1 : -1;
}

int BalTableModel::RowOfKey(qint64 key) const {
  const int column = ColumnOf(QStringLiteral("Thr"));
  // A negative key, which is KeyOfRow's answer for a row without one, matches nothing.
  if (column < 0 || key < 0) return -1;
  // Rows are in key order, apart from a row being inserted.
  int lo = 0, hi = rowCount() - 1;
  // Example: keys 2, 5, 9 and key 9: mid 1 reads 5 < 9 so lo becomes 2, then mid 2 finds 9. A null
  // key from an inserted row stops the search, and the scan below then checks every row.
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const QVariant v = QSqlTableModel::data(QSqlTableModel::index(mid, column), Qt::EditRole);
    if (v.isNull()) break;
    const qint64 k = v.toLongLong();
    if (k == key) return mid;
    if (k < key) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  for (int r = 0; r < rowCount(); ++r)
    if (KeyOfRow(r) == key) return r;
  return -1;
}

qint64 BalTableModel::KeyOfRow(int row) const {
  const int column = ColumnOf(QStringLiteral("Thr"));
  if (column < 0 || row < 0 || row >= rowCount()) return -1;
  const QVariant v = QSqlTableModel::data(QSqlTableModel::index(row, column), Qt::EditRole);
  return v.isNull() ? -1 : v.toLongLong();
}

// Fields are read in shape order from their file columns; a field the file lacks stays null.
TableRecord BalTableModel::RecordAt(int row) const {
  TableRecord r(table_.Kind());
  if (row < 0 || row >= rowCount()) return r;
  const auto& fields = table_.Shape().fields;
  for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
    const FieldDef& f = fields[static_cast<size_t>(i)];
    const int column = ColumnOf(f.name);
    if (column < 0) continue;
    QVariant v = QSqlTableModel::data(QSqlTableModel::index(row, column), Qt::EditRole);
    // A row being edited holds its other fields as data() shows them (Qt builds the edited row
    // through it): numbers as text with the decimal separator in use, the date in the system's
    // form.
    if (f.type != FieldType::Text && v.typeId() == QMetaType::QString) {
      double x = 0.0;
      const QString text = v.toString().trimmed();
      // Empty text becomes null; text that does not parse is passed to SetAt unchanged.
      if (text.isEmpty())
        v = QVariant();
      else if (ParseNumber(MendSeparators(text), &x))
        v = f.type == FieldType::Key ? QVariant(static_cast<qlonglong>(x)) : QVariant(x);
    } else if (IsDateColumn(column) && !v.isNull()) {
      // A date is rewritten in the archive form, so the record holds what the file stores whether
      // or not the row is being edited.
      if (const auto when = ParseArchiveDate(v.toString())) v = ArchiveDateText(*when);
    }
    r.SetAt(i, v);
  }
  r.SetNumber(RecordOfRow(row));
  return r;
}

bool BalTableModel::SetField(int row, const QString& field, const QVariant& value) {
  // Goes through setData, so the value gets the same conversions and refusals as a typed edit.
  const int column = ColumnOf(field);
  if (column < 0) {
    error_ = QStringLiteral("the table has no field %1").arg(field);
    return false;
  }
  return setData(index(row, column), value, Qt::EditRole);
}

// ---------------------------------------------------------------------------------------------

TableNavigator::TableNavigator(BalTableModel& model) : model_(model) { Clamp(); }

// Example: row 7 with 5 rows becomes 4, and -1 with rows present becomes 0.
void TableNavigator::Clamp() {
  const int rows = model_.rowCount();
  if (rows == 0) {
    row_ = -1;
  } else {
    row_ = std::clamp(row_, 0, rows - 1);
  }
}

// isDirty also covers edits made through the model without the Edit action.
bool TableNavigator::Editing() const { return editing_ || inserting_ || model_.isDirty(); }

bool TableNavigator::Enabled(NavAction action) const {
  const bool canModify = !model_.Table().ReadOnly();
  const int rows = model_.rowCount();
  switch (action) {
    case NavAction::First:
    case NavAction::Prior:
      // First and Prior are off on the first row and on an empty table, where row_ is -1.
      return row_ > 0;
    case NavAction::Next:
    case NavAction::Last:
      return row_ >= 0 && row_ < rows - 1;
    case NavAction::Insert:
      return canModify;
    case NavAction::Delete:
      return canModify && row_ >= 0;
    case NavAction::Edit:
      return canModify && row_ >= 0 && !Editing();
    case NavAction::Post:
    case NavAction::Cancel:
      return canModify && Editing();
    case NavAction::Refresh:
      return !Editing();
  }
  return false;
}

// Without pending edits this is a plain move. Otherwise the target's key is read before posting,
// because posting reselects and rows can shift.
bool TableNavigator::MoveAfterPost(int target) {
  if (!Editing()) {
    row_ = target;
    Clamp();
    return true;
  }
  // Posting selects the rows again; find the target by its key where it has one.
  const qint64 key = model_.KeyOfRow(target);
  // The target is the row being inserted; its key is unknown until the post, so the last-row
  // position Post sets stands.
  const bool toNew = inserting_ && target == row_;
  if (!Post()) return false;
  if (key >= 0) {
    row_ = model_.RowOfKey(key);
  } else if (!toNew) {
    row_ = target;
  }
  Clamp();
  return true;
}

bool TableNavigator::MoveToRow(int row) {
  error_.clear();
  // Staying on the same row does not post, so edits stay cached.
  if (row == row_) return true;
  return MoveAfterPost(row);
}

bool TableNavigator::MoveToRecord(int number) {
  error_.clear();
  // An unposted inserted row is not a record yet, so it is not counted.
  const int rows = model_.rowCount() - (inserting_ ? 1 : 0);
  if (number < 1 || number > rows) {
    error_ = model_.Table().FilePath() + QStringLiteral(": there is no record %1").arg(number);
    return false;
  }
  // Records are rows once the insertion in progress is posted.
  if (!Editing()) return MoveAfterPost(number - 1);
  if (!Post()) return false;
  // After the post every row is fetched, so record number n is row n - 1.
  row_ = number - 1;
  Clamp();
  return true;
}

bool TableNavigator::Post() {
  if (!Editing()) return true;
  const bool wasInserting = inserting_;
  // The key is read before submitting so the edited row can be found again after the reselect.
  const qint64 key = model_.KeyOfRow(row_);
  if (wasInserting) {
    // An empty new record is still a record: an insert names at least one field.
    const QModelIndex first =
        model_.index(row_, model_.ColumnOf(model_.Table().Shape().fields[1].name));
    // Writing the field's own value back through the base class marks it changed without this
    // model's conversions.
    model_.QSqlTableModel::setData(first, model_.QSqlTableModel::data(first, Qt::EditRole),
                                   Qt::EditRole);
  }
  // On failure the cached edits and the editing flags stay, so the operator can correct the record
  // or cancel.
  if (!model_.submitAll()) {
    error_ =
        model_.Table().Describe(model_.lastError(), QStringLiteral("the record was not saved"));
    return false;
  }
  // submitAll selected again; fetch the rest as select() does.
  while (model_.canFetchMore()) model_.fetchMore();
  editing_ = inserting_ = false;
  // A new record gets the highest key, so it is the last row.
  row_ = wasInserting ? model_.rowCount() - 1 : model_.RowOfKey(key);
  Clamp();
  return true;
}

void TableNavigator::Cancel() {
  // revertAll drops every cached edit, including an inserted row, so the row count may shrink
  // before Clamp.
  model_.revertAll();
  editing_ = inserting_ = false;
  Clamp();
}

bool TableNavigator::Delete() {
  // An inserted row is not in the file yet, so deleting it only drops it from the model.
  if (inserting_) {
    Cancel();
    return true;
  }
  if (row_ < 0) return true;
  // Pending edits are dropped first so submitAll writes only the removal.
  if (model_.isDirty()) model_.revertAll();
  editing_ = false;
  if (!model_.removeRow(row_) || !model_.submitAll()) {
    error_ =
        model_.Table().Describe(model_.lastError(), QStringLiteral("the record was not deleted"));
    // Reverting restores the row in the model after a failed removal.
    model_.revertAll();
    return false;
  }
  while (model_.canFetchMore()) model_.fetchMore();
  // The same row index now shows the record that followed, or the last record if the deleted one
  // was last.
  Clamp();
  return true;
}

bool TableNavigator::Refresh() {
  // If the record is gone after the reselect, the old row index is kept and then clamped.
  const qint64 key = model_.KeyOfRow(row_);
  const int before = row_;
  if (!model_.select()) {
    error_ = model_.ErrorText();
    Clamp();
    return false;
  }
  const int found = model_.RowOfKey(key);
  row_ = found >= 0 ? found : before;
  Clamp();
  return true;
}

bool TableNavigator::Apply(NavAction action) {
  error_.clear();
  // A disabled action returns false with ErrorText() empty.
  if (!Enabled(action)) return false;
  switch (action) {
    case NavAction::First:
      return MoveAfterPost(0);
    case NavAction::Prior:
      return MoveAfterPost(row_ - 1);
    case NavAction::Next:
      return MoveAfterPost(row_ + 1);
    case NavAction::Last:
      return MoveAfterPost(model_.rowCount() - 1);
    case NavAction::Insert: {
      // Inserting while editing posts first, so only one row is ever pending.
      if (Editing() && !Post()) return false;
      const int at = row_ < 0 ? 0 : row_;
      if (!model_.insertRow(at)) {
        error_ = model_.Table().Describe(model_.lastError(), QStringLiteral("cannot add a record"));
        return false;
      }
      row_ = at;
      inserting_ = editing_ = true;
      return true;
    }
    case NavAction::Delete:
      return Delete();
    case NavAction::Edit:
      // Edit only sets the flag; the model caches nothing until a cell is changed.
      editing_ = true;
      return true;
    case NavAction::Post:
      return Post();
    case NavAction::Cancel:
      Cancel();
      return true;
    case NavAction::Refresh:
      return Refresh();
  }
  return false;
}

}  // namespace vintor
