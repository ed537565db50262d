#pragma once

// Working modal windows by keys: typing into a field as the operator does, a step queued for
// each showing of a watched window, and the answer to the question after a weak trial run.

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>
#include <QtTest>
#include <deque>
#include <functional>
#include <map>
#include <utility>

#include "balancing/TrialRepeatForm.h"

namespace vintor::test {

// Types into a field as the operator does: in its active window, the old text selected and
// typed over. (The windows act on Space for the focused button, so the focus must be right.)
inline void Type(QLineEdit* field, const QString& text) {
  QWidget* window = field->window();
  window->activateWindow();
  QTRY_COMPARE(QApplication::activeWindow(), window);
  field->setFocus();
  QCOMPARE(QApplication::focusWidget(), field);
  field->selectAll();
  QTest::keyClicks(field, text);
}

// Runs the step queued for a watched window each time the window is shown, once its own event
// loop turns. A showing with nothing queued, and a modal window its step left open, are noted
// and the window closed, so a test that goes wrong fails instead of waiting.
class ModalSteps final : public QObject {
 public:
  void Watch(QWidget* window) { window->installEventFilter(this); }
  void Expect(QWidget* window, std::function<void()> step) {
    queue_[window].push_back(std::move(step));
  }
  int Pending() const {
    int n = 0;
    for (const auto& [w, steps] : queue_) n += static_cast<int>(steps.size());
    return n;
  }
  QStringList problems;
  QStringList TakeProblems() { return std::exchange(problems, QStringList()); }
  // Forgets every step still queued; returns how many there were.
  int Clear() {
    const int n = Pending();
    queue_.clear();
    return n;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      QTimer::singleShot(0, w, [this, w] { Run(w); });
    }
    return false;
  }

 private:
  static void Close(QWidget* w) {
    if (auto* d = qobject_cast<QDialog*>(w))
      d->reject();
    else
      w->close();
  }
  void Run(QWidget* w) {
    if (!w->isVisible()) return;
    std::deque<std::function<void()>>& steps = queue_[w];
    if (steps.empty()) {
      problems << "unexpected " + w->objectName();
      Close(w);
      return;
    }
    const std::function<void()> step = std::move(steps.front());
    steps.pop_front();
    step();
    if (w->isVisible() && w->isModal()) {
      problems << "left open " + w->objectName();
      Close(w);
    }
  }
  std::map<QWidget*, std::deque<std::function<void()>>> queue_;
};

// Answers the question after a weak trial run by keys: `mass` (unless null) typed over its
// field (empty: the field emptied), then `key` (Enter or Escape repeat, F9 goes on).
inline void AnswerTrialQuestion(TrialRepeatForm& question, const QString& mass, Qt::Key key) {
  if (!mass.isNull()) Type(question.EditMass, mass);
  if (!mass.isNull() && mass.isEmpty()) QTest::keyClick(question.EditMass, Qt::Key_Delete);
  QWidget* target = QApplication::focusWidget();
  if (!target || target->window() != &question) target = &question;
  QTest::keyClick(target, key);
}

}  // namespace vintor::test
