// Message boxes, the file-selection dialog and the cursor of the Qt backend.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "platform/qt/qt_backend.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A modal box with plain text (messages may hold "<" and must not turn into markup).
void Prepare(QMessageBox* box, const std::string& title, const std::string& message) {
  box->setWindowTitle(Q(title));
  box->setTextFormat(Qt::PlainText);
  box->setText(Q(message));
  box->setIcon(QMessageBox::NoIcon);
  box->setWindowModality(Qt::ApplicationModal);
}

// ".dev" for "*.dev"; empty when the pattern names no single extension.
QString Extension(const std::string& pattern) {
  // suffix() takes what follows the last dot, so "*.tar.gz" yields ".gz".
  const QString suffix = QFileInfo(Q(pattern)).suffix();
  // "*.*" and "*.d?v" end here with an empty result, which makes FileSelectPopup append nothing.
  if (suffix.isEmpty() || suffix.contains('*') || suffix.contains('?')) return {};
  return "." + suffix;
}

}  // namespace

int QtBackend::MessagePopup(const std::string& title, const std::string& message) {
  QMessageBox box(DialogParent());
  Prepare(&box, title, message);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  box.setDefaultButton(ok);
  // With one button as both default and escape, Enter, Escape and closing the window all end the
  // box.
  box.setEscapeButton(ok);
  box.exec();
  return 0;
}

int QtBackend::ConfirmPopup(const std::string& title, const std::string& message) {
  QMessageBox box(DialogParent());
  Prepare(&box, title, message);
  QPushButton* yes = box.addButton(QMessageBox::Yes);
  QPushButton* no = box.addButton(QMessageBox::No);
  box.setDefaultButton(yes);
  box.setEscapeButton(no);
  box.exec();
  // Escape or closing the window counts as the No button, so anything but an explicit Yes returns
  // 0.
  return box.clickedButton() == yes ? 1 : 0;
}

int QtBackend::GenericMessagePopup(const std::string& title, const std::string& message,
                                   const std::vector<std::string>& buttons) {
  QMessageBox box(DialogParent());
  Prepare(&box, title, message);
  std::vector<QPushButton*> pushed;
  // At most three labels become buttons; further ones are ignored.
  for (std::size_t i = 0; i < buttons.size() && i < 3; ++i) {
    pushed.push_back(box.addButton(Q(buttons[i]), QMessageBox::AcceptRole));
  }
  // With no labels an OK button stands in, which also keeps front() and back() below valid.
  if (pushed.empty()) pushed.push_back(box.addButton(QMessageBox::Ok));
  box.setDefaultButton(pushed.front());
  box.setEscapeButton(pushed.back());
  box.exec();
  // The result is the 1-based position of the button: with "Save", "Discard" and "Back", a click
  // on "Discard" returns 2.
  for (std::size_t i = 0; i < pushed.size(); ++i) {
    if (box.clickedButton() == pushed[i]) return static_cast<int>(i) + 1;
  }
  return static_cast<int>(pushed.size());
}

int QtBackend::FileSelectPopup(const FileSelectRequest& request, std::string* path) {
  if (path) path->clear();  // a cancelled choice leaves no stale name behind
  // Made absolute because the directory restriction below compares it as text with other absolute
  // paths.
  const QString base = QDir(request.directory.empty() ? QDir::currentPath() : Q(request.directory)).absolutePath();
  QFileDialog dialog(DialogParent(), Q(request.title), base);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // Without the permission, the dialog offers no "new folder" (nor renaming or deleting).
  dialog.setOption(QFileDialog::ReadOnly, !request.allowMakeDirectory);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // AnyFile accepts a name that does not exist yet; the return value tells the caller which case
  // it was.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setLabelText(QFileDialog::Accept, request.buttonLabel == VAL_SELECT_BUTTON ? "Select" : "OK");

  QStringList filters;
  if (!request.pattern.empty()) filters << Q(request.pattern);
  for (const QString& type : Q(request.typeList).split(';', Qt::SkipEmptyParts)) {
    // The request's own pattern went in first, so it is the filter the dialog starts with; a type
    // repeating it is not listed twice.
    if (!filters.contains(type.trimmed())) filters << type.trimmed();
  }
  if (!request.restrictExtension) filters << "All files (*)";
  dialog.setNameFilters(filters);

  if (request.restrictDirectory) {
    dialog.setSidebarUrls({QUrl::fromLocalFile(base)});
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&dialog, base](const QString& entered) {
      if (QDir(entered).absolutePath() != base) dialog.setDirectory(base);
    });
  }

  const QString extension = request.restrictExtension ? Extension(request.pattern) : QString();
  for (;;) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
      if (request.allowCancel) return VAL_NO_FILE_SELECTED;
      // Where cancelling is not allowed, the dialog simply opens again until a file is accepted.
      continue;
    }
    QString file = QFileInfo(dialog.selectedFiles().front()).absoluteFilePath();
    // With the pattern "*.dev", a typed "run" becomes "run.dev", while "RUN.DEV" stays as it is.
    if (!extension.isEmpty() && !file.endsWith(extension, Qt::CaseInsensitive)) file += extension;
    // Snapping back on directoryEntered covers browsing only; a path typed into the name field can
    // still point elsewhere, so the result is checked too.
    if (request.restrictDirectory && QFileInfo(file).absolutePath() != base) {
      dialog.setDirectory(base);
      continue;
    }
    if (path) *path = QDir::toNativeSeparators(file).toStdString();
    const QFileInfo info(file);
    return info.exists() && info.isFile() ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED;
  }
}
