/*
 * Implements the program's dialog calls as real modal Qt windows, and each call blocks until its
 * window closes. Warning reuses the form passed at construction. The other calls build a
 * QMessageBox or QFileDialog on the stack, run it with exec and turn the operator's choice into
 * the return value.
 */
#include "kit/WidgetDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "kit/NSOUnit.h"

namespace vintor {

void WidgetDialogs::Warning(const QString& message) {
  // A null message keeps whatever text the warning form already shows; an empty but non-null one
  // clears it.
  if (!message.isNull()) warning_->Label1->setText(message);
  warning_->exec();
}

void WidgetDialogs::Message(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok);
  box.exec();
}

QString WidgetDialogs::AskSaveFileName() {
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);  // existing pictures are replaced
  // Cancelling, or accepting with no file selected, returns a null QString.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

bool WidgetDialogs::Confirm(const QString& text) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text,
                  QMessageBox::Ok | QMessageBox::Cancel);
  // With Cancel as the default, pressing Enter answers false, and only a click on Ok answers true.
  box.setDefaultButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Ok;
}

bool WidgetDialogs::AskResume(const QString& text) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Balancing"), text);
  box.setObjectName(QStringLiteral("ResumeQuestion"));
  QPushButton* resume = box.addButton(QStringLiteral("Resume"), QMessageBox::AcceptRole);
  QPushButton* newJob = box.addButton(QStringLiteral("New job"), QMessageBox::RejectRole);
  // Taking the job up loses nothing: it is what Enter does; closing the box starts anew.
  box.setDefaultButton(resume);
  box.setEscapeButton(newJob);
  box.exec();
  // When the box is closed by Escape or its title bar, clickedButton is the escape button, so only
  // Resume or Enter returns true.
  return box.clickedButton() == resume;
}

void WidgetDialogs::Error(const QString& text) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok);
  box.exec();
}

}  // namespace vintor
