/*
 * Table editing widgets: a row-selecting grid, a ten-button navigator and a TableBrowser that ties
 * them to a BalTableModel through a TableNavigator that owns the current row and edit state.
 * Navigator clicks go to Act, grid row changes are queued to FollowGrid, and both commit pending
 * edits first, apply the move to the navigator, then call ShowCurrent to put the grid selection
 * back in line. The syncing_ flag marks changes the browser causes itself so its own signal
 * handlers ignore them. Refused edits are reported through a deferred error box, failed moves
 * through a warning.
 */
#include "balancing/TableWidgets.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMetaProperty>
#include <QPushButton>
#include <QScreen>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "balancing/core/SystemDates.h"
#include "platform/Services.h"

namespace vintor {
namespace {

// Standard error display, after the event that found the error has finished: an editor that
// loses its focus to the message box must not commit a second time.
void ReportLater(const QString& text) {
  // An empty text shows nothing, e.g. when the model is not a BalTableModel and has no error text
  // to give.
  if (text.isEmpty()) return;
  // The zero-delay timer shows the box from the event loop, after the current editor commit has
  // returned; the text is captured by value.
  QTimer::singleShot(0, [text] { Svc().dialogs->Error(text); });
}

// Keeps the grid's read-only columns uneditable and reports an entry the model refuses.
class GridDelegate final : public QStyledItemDelegate {
 public:
  explicit GridDelegate(RecordGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    // Returning no editor makes the view leave the cell unedited.
    if (grid_->IsReadOnlyColumn(index.column())) return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
  }

  // As the base class does it, but a refused entry is not dropped silently.
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    // The editor's user property, e.g. text for a line edit; an editor without one writes nothing.
    const QByteArray property = editor->metaObject()->userProperty().name();
    if (property.isEmpty()) return;
    if (!model->setData(index, editor->property(property.constData()), Qt::EditRole)) {
      // Only a BalTableModel has an error text; any other model gives an empty text, which
      // ReportLater ignores.
      auto* table = dynamic_cast<BalTableModel*>(model);
      ReportLater(table ? table->ErrorText() : QString());
    }
  }

 private:
  RecordGrid* grid_;
};

struct NavButtonDef {
  NavAction action;
  const char* name;
  const char* glyph;
  const char* hint;
};

// The glyphs and hints a database navigator shows.
constexpr std::array<NavButtonDef, 10> kNavButtons = {{
    {NavAction::First, "nbFirst", "|\u25C0", "First record"},
    {NavAction::Prior, "nbPrior", "\u25C0", "Prior record"},
    {NavAction::Next, "nbNext", "\u25B6", "Next record"},
    {NavAction::Last, "nbLast", "\u25B6|", "Last record"},
    {NavAction::Insert, "nbInsert", "+", "Insert record"},
    {NavAction::Delete, "nbDelete", "\u2212", "Delete record"},
    {NavAction::Edit, "nbEdit", "\u25B2", "Edit record"},
    {NavAction::Post, "nbPost", "\u2713", "Post edit"},
    {NavAction::Cancel, "nbCancel", "\u2717", "Cancel edit"},
    {NavAction::Refresh, "nbRefresh", "\u21BB", "Refresh data"},
}};

}  // namespace

// Centres the whole frame, title bar included, on the usable area of the window's screen, or the
// primary screen; with no screen it does nothing.
void CentreOnScreen(QWidget* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

// The grid takes all spare height; the navigator sits at the bottom left and the given buttons at
// the bottom right after the stretch.
void LayOutRecordWindow(QWidget* window, RecordGrid* grid, RecordNavigator* navigator,
                        std::initializer_list<QPushButton*> buttons) {
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(navigator);
  bottom->addStretch();
  for (QPushButton* b : buttons) bottom->addWidget(b);
  auto* layout = new QVBoxLayout(window);
  layout->addWidget(grid, 1);
  layout->addLayout(bottom);
}

// ---- RecordGrid ------------------------------------------------------------------------------

RecordGrid::RecordGrid(QWidget* parent, const QString& name) : QTableView(parent) {
  setObjectName(name);
  setItemDelegate(new GridDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                  QAbstractItemView::AnyKeyPressed);
  setAlternatingRowColors(true);
  setWordWrap(false);
  // Fixed row heights: a grid of ten thousand records must not measure every row.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // E.g. a font 16 pixels high gives rows 22 pixels high.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(true);
}

// Null when there is no model or it is not a BalTableModel.
BalTableModel* RecordGrid::Model() const { return dynamic_cast<BalTableModel*>(model()); }

void RecordGrid::SetRowNumbers(bool shown) { verticalHeader()->setVisible(shown); }

// A column is read-only when there is no table model, the index is negative, or its field name is
// in readOnly_, compared without case.
bool RecordGrid::IsReadOnlyColumn(int column) const {
  BalTableModel* m = Model();
  if (!m || column < 0) return true;
  const QString name = m->record().fieldName(column);
  return readOnly_.contains(name, Qt::CaseInsensitive);
}

void RecordGrid::SetTable(BalTableModel* model) {
  // Each model gets a new selection model; the old one is the grid's to drop.
  QItemSelectionModel* old = selectionModel();
  setModel(model);
  // Deferred deletion, as the old selection model may still be in use within the current event.
  if (old && old != selectionModel()) old->deleteLater();
  if (!model) return;
  const std::vector<int> shown = model->GridColumns();
  // Columns not listed by GridColumns are hidden.
  for (int c = 0; c < model->columnCount(); ++c)
    setColumnHidden(c, std::find(shown.begin(), shown.end(), c) == shown.end());
  // The grid's order, whatever order the file keeps its fields in.
  QHeaderView* header = horizontalHeader();
  const QFontMetrics fm = fontMetrics();
  const BalTable& table = model->Table();
  for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
    const int column = shown[static_cast<size_t>(i)];
    // Moves each listed column to visual position i; e.g. GridColumns {3, 0} shows column 3 first,
    // then column 0.
    header->moveSection(header->visualIndex(column), i);
    const int f = table.Shape().IndexOf(model->record().fieldName(column));
    // The field's type, found by name in the table's shape, picks the default width below.
    const FieldType type = table.Shape().fields[static_cast<size_t>(f)].type;
    const QString title = model->headerData(column, Qt::Horizontal).toString();
    // Wide enough for a typical value; texts longer than that are cut, the operator widens.
    int width = fm.horizontalAdvance(QStringLiteral("-000.000"));
    if (type == FieldType::Key) width = fm.horizontalAdvance(QStringLiteral("0000"));
    if (type == FieldType::Text) width = fm.averageCharWidth() * 20;
    if (title == QLatin1String("Date"))
      width = fm.horizontalAdvance(
          SystemDateTimeText(QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59))));
    setColumnWidth(column,
                   std::max(fm.horizontalAdvance(title), width) + fm.averageCharWidth() * 2);
  }
}

void RecordGrid::CommitEdit() {
  // Does nothing unless an editor is open; commitData goes through GridDelegate::setModelData, so
  // a refused value is reported later.
  if (state() != QAbstractItemView::EditingState) return;
  if (QWidget* editor = indexWidget(currentIndex())) {
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

// True only when an open editor was closed; its text is dropped and the focus returns to the grid
// so keys go on there.
bool RecordGrid::CancelEdit() {
  if (state() != QAbstractItemView::EditingState) return false;
  if (QWidget* editor = indexWidget(currentIndex())) {
    closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    setFocus();
    return true;
  }
  return false;
}

// ---- RecordNavigator -------------------------------------------------------------------------

RecordNavigator::RecordNavigator(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Buttons are sized from the font: side + 6 pixels wide, side high.
  const int side = fontMetrics().height() + 10;
  for (size_t i = 0; i < kNavButtons.size(); ++i) {
    const NavButtonDef& d = kNavButtons[i];
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(d.name));
    b->setText(QString::fromUtf8(d.glyph));
    b->setToolTip(QString::fromLatin1(d.hint));
    // Clicking a button does not take the focus away from the grid.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(side + 6, side);
    layout->addWidget(b);
    // Button() indexes this array by NavAction value, so kNavButtons must list the actions in the
    // enum's order.
    buttons_[i] = b;
    const NavAction action = d.action;
    connect(b, &QToolButton::clicked, this, [this, action] { emit actionClicked(action); });
  }
}

QToolButton* RecordNavigator::Button(NavAction action) const {
  return buttons_[static_cast<size_t>(action)];
}

// ---- TableBrowser ----------------------------------------------------------------------------

TableBrowser::TableBrowser(QObject* parent, RecordGrid* grid, RecordNavigator* buttons)
    : QObject(parent), grid_(grid), buttons_(buttons) {
  // No table yet, so every button starts disabled.
  connect(buttons_, &RecordNavigator::actionClicked, this, [this](NavAction a) { Act(a); });
  UpdateButtons();
}

TableBrowser::~TableBrowser() = default;

void TableBrowser::Attach(BalTableModel* model) {
  // Re-attaching the same table keeps the current record; Clamp brings it back in range if rows
  // were removed elsewhere.
  if (model && model == model_.data() && nav_) {
    // The same table: keep the position, but take in what others changed meanwhile.
    nav_->Clamp();
    ShowCurrent();
    emit recordChanged();
    return;
  }
  Detach();
  if (!model) return;
  model_ = model;
  // The navigator holds the model by reference; Detach drops it before the model pointer is
  // cleared.
  nav_ = std::make_unique<TableNavigator>(*model);
  grid_->SetTable(model);
  // The grid's current row follows the operator; moving it may post, which selects the rows
  // again, so that happens after the grid's own handling of the click or key.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    // Changes made by ShowCurrent itself (syncing_) are ignored, and several changes before the
    // queued call runs give a single FollowGrid.
    if (syncing_ || followQueued_) return;
    followQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      // CommitEdits clears followQueued_ after following the grid itself, so this queued call then
      // does nothing.
      if (!followQueued_) return;  // done already by an action that came first
      followQueued_ = false;
      FollowGrid();
    });
  });
  // Edits in the grid, and selects from elsewhere (a record saved or added by another window).
  connect(model, &QAbstractItemModel::dataChanged, this, [this] {
    UpdateButtons();
    emit recordChanged();
  });
  connect(model, &QAbstractItemModel::modelReset, this, [this] {
    // A reset caused by the browser's own action is already followed by its ShowCurrent.
    if (syncing_) return;
    QTimer::singleShot(0, this, [this] {
      // Detach may have run before the deferred call.
      if (!nav_ || !model_) return;
      nav_->Clamp();
      ShowCurrent();
      emit recordChanged();
    });
  });
  ShowCurrent();
  emit recordChanged();
}

void TableBrowser::Detach() {
  if (model_) disconnect(model_, nullptr, this, nullptr);
  if (grid_->selectionModel()) disconnect(grid_->selectionModel(), nullptr, this, nullptr);
  // The grid lets go of the model before the table may drop it.
  grid_->SetTable(nullptr);
  nav_.reset();
  model_ = nullptr;
  UpdateButtons();
  emit recordChanged();
}

// -1 when no table is attached.
int TableBrowser::CurrentRow() const { return Nav() ? nav_->CurrentRow() : -1; }

TableRecord TableBrowser::CurrentValues() const {
  if (!Nav()) return TableRecord();
  return model_->RecordAt(nav_->CurrentRow());
}

bool TableBrowser::ReadOnly() const {
  const BalTableModel* model = model_.data();
  // With no table attached, nothing is editable.
  return !model || model->Table().ReadOnly();
}

void TableBrowser::Warn(const QString& text) {
  if (!text.isEmpty()) Svc().dialogs->Warning(text);
}

// Order: a pending grid move, then the grid's open editor, then the commitFields callback for
// fields outside the grid.
void TableBrowser::CommitEdits() {
  // A move in the grid not yet followed comes first: the action is for the record shown.
  if (followQueued_) {
    followQueued_ = false;
    FollowGrid();
  }
  grid_->CommitEdit();
  if (commitFields) commitFields();
}

bool TableBrowser::MoveToRecord(int number) {
  if (!Nav()) return false;
  CommitEdits();
  // Numbers are 1-based and leave out a record being inserted; e.g. 10 rows while inserting allow
  // 1 to 9, and 10 returns false without a warning.
  const int rows = model_->rowCount() - (nav_->Inserting() ? 1 : 0);
  if (number < 1 || number > rows) return false;
  const bool ok = nav_->MoveToRecord(number);
  if (!ok) Warn(nav_->ErrorText());
  ShowCurrent();
  emit recordChanged();
  return ok;
}

bool TableBrowser::Act(NavAction action) {
  if (!Nav()) return false;
  CommitEdits();
  if (!nav_->Enabled(action)) {
    // The click came from a stale button; refreshing shows it disabled.
    UpdateButtons();
    return false;
  }
  // Deleting a record still being inserted asks for no confirmation.
  if (action == NavAction::Delete && !nav_->Inserting() &&
      !Svc().dialogs->Confirm(QStringLiteral("Delete record?")))
    return false;
  // Model resets and row changes caused by the navigator are not handled as the operator's moves;
  // ShowCurrent syncs the grid afterwards.
  syncing_ = true;
  const bool ok = nav_->Apply(action);
  syncing_ = false;
  if (!ok) Warn(nav_->ErrorText());
  ShowCurrent();
  emit recordChanged();
  if (ok && action == NavAction::Edit) {
    // Editing starts in the grid's current cell when the grid has the focus.
    const QModelIndex at = grid_->currentIndex();
    if (grid_->hasFocus() && at.isValid() && !grid_->IsReadOnlyColumn(at.column())) grid_->edit(at);
  }
  return ok;
}

// True when no table is attached or nothing is being edited; false only when the post fails.
bool TableBrowser::PostPending() {
  if (!Nav()) return true;
  CommitEdits();
  if (!nav_->Editing()) return true;
  syncing_ = true;
  const bool ok = nav_->Apply(NavAction::Post);
  syncing_ = false;
  if (!ok) Warn(nav_->ErrorText());
  ShowCurrent();
  emit recordChanged();
  return ok;
}

bool TableBrowser::SetField(const QString& field, const QString& text) {
  if (!Nav() || ReadOnly()) return false;
  // With no current record, an empty or blank text is taken as done; any other text first inserts
  // a record to hold it.
  if (nav_->CurrentRow() < 0) {
    if (text.trimmed().isEmpty()) return true;
    syncing_ = true;
    const bool inserted = nav_->Apply(NavAction::Insert);
    syncing_ = false;
    if (!inserted) {
      Warn(nav_->ErrorText());
      return false;
    }
    ShowCurrent();
  }
  BalTableModel* model = model_.data();
  if (!model) return false;
  // The error box is deferred so the editor losing its focus does not commit again; recordChanged
  // lets the form show the record's values again.
  if (!model->SetField(nav_->CurrentRow(), field, text)) {
    ReportLater(model->ErrorText());
    emit recordChanged();
    return false;
  }
  UpdateButtons();
  return true;
}

void TableBrowser::FollowGrid() {
  if (!Nav() || syncing_) return;
  const int row = grid_->currentIndex().row();
  // An invalid row, or the row already current, only refreshes the buttons.
  if (row < 0 || row == nav_->CurrentRow()) {
    UpdateButtons();
    return;
  }
  // Field edits are committed to the record being left before the move.
  if (commitFields) commitFields();
  syncing_ = true;
  const bool ok = nav_->MoveToRow(row);
  syncing_ = false;
  if (!ok) Warn(nav_->ErrorText());
  ShowCurrent();
  emit recordChanged();
}

void TableBrowser::ShowCurrent() {
  if (Nav()) {
    nav_->Clamp();
    const int row = nav_->CurrentRow();
    syncing_ = true;
    if (row >= 0) {
      int column = grid_->currentIndex().column();
      // The current column is kept when visible; otherwise the first listed grid column, or 0 when
      // none is listed.
      if (column < 0 || grid_->isColumnHidden(column)) {
        const std::vector<int> shown = model_->GridColumns();
        column = shown.empty() ? 0 : shown.front();
      }
      const QModelIndex at = model_->index(row, column);
      // The selection is set only when it differs, and under syncing_, so it does not trigger
      // FollowGrid.
      if (grid_->currentIndex() != at) {
        grid_->selectionModel()->setCurrentIndex(
            at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      }
      grid_->scrollTo(at);
    } else {
      // With no current record the grid shows no selection.
      grid_->selectionModel()->clear();
    }
    syncing_ = false;
  }
  UpdateButtons();
}

void TableBrowser::UpdateButtons() {
  // Ten actions, as in kNavButtons; all are disabled when no table is attached.
  for (int a = 0; a < 10; ++a) {
    const auto action = static_cast<NavAction>(a);
    buttons_->Button(action)->setEnabled(Nav() && nav_->Enabled(action));
  }
}

}  // namespace vintor
