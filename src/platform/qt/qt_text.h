// Texts between the program and the widgets. The program's texts are bytes: UTF-8, or a Windows
// code page when they come from files written on Windows. Bytes that are valid UTF-8 are shown as
// UTF-8, any other text as Latin-1, so that every byte shows as something. The widgets never hand a
// text back through these: the controls keep the program's bytes and give those back unchanged;
// only what the user typed is turned back into bytes (FromQt).
#pragma once

#include <QString>
#include <string>

// The text as the widgets show it; *latin1 tells whether it was read as Latin-1.
inline QString ToQt(const std::string& text, bool* latin1 = nullptr) {
  QString shown = QString::fromStdString(text);
  const bool utf8 = shown.toStdString() == text;
  if (!utf8) shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  if (latin1) *latin1 = !utf8;
  return shown;
}

// Typed text back to bytes: Latin-1 when the text it replaces was Latin-1 and every character fits,
// else UTF-8.
inline std::string FromQt(const QString& text, bool latin1) {
  if (latin1) {
    bool fits = true;
    for (QChar c : text) fits = fits && c.unicode() < 256;
    if (fits) return text.toLatin1().toStdString();
  }
  return text.toStdString();
}
