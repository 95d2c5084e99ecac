/*
 * Turns ancillary settings into editable text and typed text back into settings. Reading fills a
 * local copy, field by field, and stops at the first check that fails, so the caller gets one
 * reason and its own settings change only when everything has passed. Single fields are trimmed,
 * parsed and range-checked first; rules that span fields follow, and the settings' own check comes
 * last.
 */
#include "app/ancillary_form.h"

#include <charconv>
#include <cstdio>

namespace {

constexpr long kMostBaud = 4000000;
constexpr int kMostField = 99;
// The settings file keeps no shorter tolerance.
constexpr double kLeastTolerance = 1.0e-3;

// Strips spaces and tabs only, and text made of nothing else comes back empty. " 42 " has its
// first kept character at 1 and its last at 2, so two characters are taken.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Parsing stops at the first character that does not fit, so the end pointer must be compared too:
// "96x" is refused, though 96 has by then been stored in *value.
template <class T>
bool Whole(const std::string& text, T* value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Text such as "nan" or "inf" also parses here, so callers must still test the range.
bool Decimal(const std::string& text, double* value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Ten significant digits keep a value such as 0.1 from showing its binary rounding, and the
// longest result still fits the buffer.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

bool ReadBaud(const char* what, const std::string& typed, long* baud, std::string* reason) {
  const std::string text = Trimmed(typed);
  // The range is tested only after a full parse; a refused number may already be in *baud, which
  // is harmless while callers pass a scratch copy.
  if (Whole(text, baud) && *baud >= 1 && *baud <= kMostBaud) return true;
  *reason = std::string("the ") + what + "'s line speed must be a whole number of baud from 1 to 4000000, not " +
            Quoted(text);
  return false;
}

bool ReadField(const char* what, const std::string& typed, int* field, std::string* reason) {
  const std::string text = Trimmed(typed);
  if (Whole(text, field) && *field >= 1 && *field <= kMostField) return true;
  *reason =
      std::string("the ") + what + " field must be a number from 1 to 99 (fields count from 1), not " + Quoted(text);
  return false;
}

}  // namespace

AncillaryForm AncillaryForm::Of(const AncillarySettings& settings) {
  AncillaryForm form;
  form.gpsPort = settings.gpsPort;
  form.gpsBaud = std::to_string(settings.gpsBaud);
  form.tsgPort = settings.tsgPort;
  form.tsgBaud = std::to_string(settings.tsgBaud);
  form.delimiter = settings.tsgFormat.DelimiterText();
  form.temperatureField = std::to_string(settings.tsgFormat.temperatureField);
  form.salinityField = std::to_string(settings.tsgFormat.salinityField);
  // Field 0 means that conductivity is not read and shows as blank; Read turns a blank back into
  // 0.
  form.conductivityField =
      settings.tsgFormat.conductivityField > 0 ? std::to_string(settings.tsgFormat.conductivityField) : "";
  form.lag = Number(settings.lag);
  form.tolerance = Number(settings.tolerance);
  return form;
}

bool AncillaryForm::Read(const std::string& meterPort, AncillarySettings* settings, std::string* reason) const {
  AncillarySettings read;
  read.gpsPort = Trimmed(gpsPort);
  read.tsgPort = Trimmed(tsgPort);
  for (const std::string* port : {&read.gpsPort, &read.tsgPort}) {
    if (!meterPort.empty() && *port == meterPort) {
      *reason = meterPort + " is the meter's port: the GPS and the thermosalinograph need ports of their own";
      return false;
    }
  }
  if (!ReadBaud("GPS", gpsBaud, &read.gpsBaud, reason)) return false;
  if (!ReadBaud("thermosalinograph", tsgBaud, &read.tsgBaud, reason)) return false;

  const std::string delimiterText = Trimmed(delimiter);
  if (!read.tsgFormat.SetDelimiter(delimiterText)) {
    *reason =
        "the delimiter must be one character such as , ; or |, or the word tab or blank, not " + Quoted(delimiterText);
    return false;
  }
  int t = 0, s = 0, c = 0;
  if (!ReadField("temperature", temperatureField, &t, reason)) return false;
  if (!ReadField("salinity", salinityField, &s, reason)) return false;
  const bool conductivity = !Trimmed(conductivityField).empty();
  if (conductivity && !ReadField("conductivity", conductivityField, &c, reason)) return false;
  // Fields 3, 4 and 3 are refused because conductivity repeats temperature; a blank conductivity
  // takes no part.
  if (t == s || (conductivity && (c == t || c == s))) {
    *reason = "the temperature, salinity and conductivity fields must be different fields";
    return false;
  }
  read.tsgFormat.temperatureField = t;
  read.tsgFormat.salinityField = s;
  read.tsgFormat.conductivityField = conductivity ? c : 0;

  const std::string lagText = Trimmed(lag);
  // The test asks for "inside the range" and negates it, because comparisons with NaN are false:
  // "lag < 0 or lag > longest" would let NaN through.
  if (!Decimal(lagText, &read.lag) || !(read.lag >= 0.0 && read.lag <= AncillarySettings::kLongest)) {
    *reason = "the lag must be 0 to 86400 seconds, not " + Quoted(lagText);
    return false;
  }
  const std::string toleranceText = Trimmed(tolerance);
  if (!Decimal(toleranceText, &read.tolerance) ||
      !(read.tolerance >= kLeastTolerance && read.tolerance <= AncillarySettings::kLongest)) {
    *reason = "the tolerance must be 0.001 to 86400 seconds, not " + Quoted(toleranceText);
    return false;
  }
  // What only the ports together can tell (two inputs on one port, a UDP address that does not read).
  const std::string problem = read.Problem();
  if (!problem.empty()) {
    *reason = problem;
    return false;
  }
  *settings = read;
  return true;
}
