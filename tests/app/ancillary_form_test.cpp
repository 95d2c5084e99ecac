// The fields of Settings > Ancillary inputs... read into settings, and every wrong value refused with
// a sentence that names it.
#include "app/ancillary_form.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Passes typed text through AncillaryForm::Read and checks either the settings it fills or the
// reason it gives for refusing. Good() supplies a form whose values are accepted when the meter is
// on COM1. The refusal cases start from it and overwrite a single field, so a refusal comes from
// that field or from its clash with the rest. The accepted form is also turned back into text with
// Of and read a second time.
AncillaryForm Good() {
  AncillaryForm form;
  form.gpsPort = " COM2 ";
  form.gpsBaud = "4800";
  form.tsgPort = "udp:5601";
  form.tsgBaud = "9600";
  form.delimiter = "tab";
  form.temperatureField = "3";
  form.salinityField = "5";
  form.conductivityField = "4";
  form.lag = "42.5";
  form.tolerance = "2";
  return form;
}

TEST(AncillaryForm, ReadsEveryField) {
  AncillarySettings settings;
  std::string reason;
  ASSERT_TRUE(Good().Read("COM1", &settings, &reason)) << reason;
  EXPECT_EQ(settings.gpsPort, "COM2");
  EXPECT_EQ(settings.gpsBaud, 4800);
  EXPECT_EQ(settings.tsgPort, "udp:5601");
  EXPECT_EQ(settings.tsgBaud, 9600);
  EXPECT_EQ(settings.tsgFormat.delimiter, '\t');
  // The list runs temperature, salinity, conductivity whatever their order in the line, so 3, 5
  // and 4 must not come out sorted.
  EXPECT_EQ(settings.tsgFormat.FieldsText(), "3,5,4");
  EXPECT_DOUBLE_EQ(settings.lag, 42.5);
  EXPECT_DOUBLE_EQ(settings.tolerance, 2.0);

  // Shown again as they were read; no conductivity is an empty field.
  settings.tsgFormat.conductivityField = 0;
  const AncillaryForm shown = AncillaryForm::Of(settings);
  EXPECT_EQ(shown.gpsPort, "COM2");
  EXPECT_EQ(shown.delimiter, "tab");
  EXPECT_EQ(shown.temperatureField, "3");
  EXPECT_EQ(shown.conductivityField, "");
  EXPECT_EQ(shown.lag, "42.5");
  AncillarySettings again;
  // The blank conductivity field has to be accepted and read as none, so the list ends after
  // salinity: "3,5", with no trailing comma or 0.
  ASSERT_TRUE(shown.Read("", &again, &reason)) << reason;
  EXPECT_EQ(again.tsgFormat.FieldsText(), "3,5");
}

TEST(AncillaryForm, RefusesWrongValuesSayingWhich) {
  struct Case {
    const char* name;
    // A pointer to member lets one loop type into whichever field the row names.
    std::string AncillaryForm::*field;
    const char* typed;
    // A fragment looked for anywhere in the reason, so a row may give just the words that name the
    // field.
    const char* says;
  };
  // The clash rows depend on Good(): salinity "3" meets temperature 3, and port "COM2" meets "
  // COM2 " once the blanks are trimmed.
  const Case cases[] = {
      {"temperature field 0", &AncillaryForm::temperatureField, "0",
       "the temperature field must be a number from 1 to 99 (fields count from 1), not \"0\""},
      {"salinity field not a number", &AncillaryForm::salinityField, "two", "the salinity field must be"},
      {"conductivity field 100", &AncillaryForm::conductivityField, "100", "the conductivity field must be"},
      {"one field twice", &AncillaryForm::salinityField, "3", "must be different fields"},
      {"negative lag", &AncillaryForm::lag, "-1", "the lag must be 0 to 86400 seconds, not \"-1\""},
      {"lag of more than a day", &AncillaryForm::lag, "86401", "the lag must be"},
      {"zero tolerance", &AncillaryForm::tolerance, "0", "the tolerance must be 0.001 to 86400 seconds, not \"0\""},
      {"empty tolerance", &AncillaryForm::tolerance, "", "the tolerance must be"},
      {"delimiter of two characters", &AncillaryForm::delimiter, ";;", "the delimiter must be one character"},
      {"digit for delimiter", &AncillaryForm::delimiter, "1", "the delimiter must be"},
      {"baud not a number", &AncillaryForm::gpsBaud, "fast", "the GPS's line speed must be"},
      {"baud 0", &AncillaryForm::tsgBaud, "0", "the thermosalinograph's line speed must be"},
      {"the meter's port", &AncillaryForm::gpsPort, "COM1", "COM1 is the meter's port"},
      {"both on one port", &AncillaryForm::tsgPort, "COM2", "cannot share the port COM2"},
      {"a UDP port out of range", &AncillaryForm::tsgPort, "udp:70000", "a UDP port is a number from 1 to 65535"},
  };
  for (const Case& c : cases) {
    AncillaryForm form = Good();
    form.*c.field = c.typed;
    AncillarySettings settings;
    // A marker that a refused Read must leave in place, which shows that the settings are not half
    // filled.
    settings.gpsPort = "untouched";
    std::string reason;
    EXPECT_FALSE(form.Read("COM1", &settings, &reason)) << c.name;
    EXPECT_NE(reason.find(c.says), std::string::npos) << c.name << ": " << reason;
    EXPECT_EQ(settings.gpsPort, "untouched") << c.name;
  }
}

}  // namespace
