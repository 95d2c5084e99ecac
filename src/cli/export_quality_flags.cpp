/*
 * Extends a finished layout with byte variables for quality flags and rewords the trace variables
 * as corrected values. A single pass over the variables builds a flag variable from each
 * per-record trace variable and edits that variable's attributes; a summary flag follows. The new
 * variables are collected apart and get their row columns at the end, behind the existing ones.
 * The layout must therefore already hold its trace variables and its row width.
 */
#include "cli/export_quality_flags.h"

namespace {

// Overwrites the first attribute of that name where it stands, so the order is kept; without a
// match the attribute goes to the end.
void Replace(std::vector<ExportAttribute>* attributes, ExportAttribute attribute) {
  for (ExportAttribute& existing : *attributes) {
    if (existing.name == attribute.name) {
      existing = std::move(attribute);
      return;
    }
  }
  attributes->push_back(std::move(attribute));
}

// A missing attribute and one with empty text look the same to the caller, which leaves out the
// attributes built from them.
std::string TextOf(const ExportVariable& variable, const std::string& name) {
  const ExportAttribute* attribute = variable.Attribute(name);
  return attribute ? attribute->text : "";
}

}  // namespace

void AddQualityFlags(const std::vector<int>& flagValues, const std::string& flagMeanings, ExportLayout* layout) {
  const std::vector<double> values(flagValues.begin(), flagValues.end());
  const auto flagAttributes = [&](const std::string& longName, const std::string& standardName,
                                  const std::string& coordinates) {
    std::vector<ExportAttribute> attributes;
    if (!standardName.empty()) attributes.push_back(TextAttribute("standard_name", standardName));
    attributes.push_back(TextAttribute("long_name", longName));
    attributes.push_back(ByteAttribute("flag_values", values));
    attributes.push_back(TextAttribute("flag_meanings", flagMeanings));
    attributes.push_back(TextAttribute("coverage_content_type", "qualityInformation"));
    if (!coordinates.empty()) attributes.push_back(TextAttribute("coordinates", coordinates));
    return attributes;
  };

  // Collected here because appending to layout->variables inside the loop could reallocate it and
  // leave the loop's reference dangling.
  std::vector<ExportVariable> flags;
  // Outlives the loop on purpose: the summary flag takes the coordinates of the last trace
  // variable, or none if there was no such variable.
  std::string coordinates;
  for (ExportVariable& variable : layout->variables) {
    if (!variable.perRecord || variable.source != ExportSource::kTraces) continue;
    coordinates = TextOf(variable, "coordinates");
    // Read before Replace changes it below, so the flag is named after the quantity without the ",
    // corrected" ending.
    const std::string longName = TextOf(variable, "long_name");
    const std::string standardName = TextOf(variable, "standard_name");
    ExportVariable flag;
    flag.name = variable.name + "_qc";
    flag.type = ExportType::kByte;
    flag.axis = variable.axis;
    flag.source = ExportSource::kFlags;
    // The same traces in the same order as the values, so flag column i belongs to value column i.
    flag.traces = variable.traces;
    flag.attributes = flagAttributes("quality flag of the " + longName,
                                     standardName.empty() ? "" : standardName + " status_flag", coordinates);
    for (std::size_t c = 0; c < variable.columns.size(); ++c) {
      flag.columns.push_back(variable.columns[c] + "_qc");
      std::vector<ExportAttribute> own;
      for (const ExportAttribute& attribute : variable.columnAttributes[c]) {
        if (attribute.name == "long_name") {
          own.push_back(TextAttribute("long_name", "quality flag of the " + attribute.text));
        } else {
          own.push_back(attribute);
        }
      }
      flag.columnAttributes.push_back(own);
      // An empty field name keeps the flag out of the SeaBASS rows and field list, while the list
      // stays as long as columns.
      flag.seabassFields.push_back("");
    }
    variable.attributes.push_back(TextAttribute("ancillary_variables", flag.name));
    Replace(&variable.attributes, TextAttribute("long_name", longName + ", corrected"));
    Replace(&variable.attributes,
            TextAttribute("comment",
                          "relative to pure water, corrected as the processing_* global attributes say; the fill "
                          "value where the correction had no value, flagged 9"));
    flags.push_back(flag);
  }
  ExportVariable summary;
  summary.name = "qc";
  summary.type = ExportType::kByte;
  summary.source = ExportSource::kSummaryFlag;
  summary.columns = {"qc"};
  summary.columnAttributes = {{}};
  summary.seabassFields = {""};
  summary.attributes = flagAttributes("summary quality flag of the record: the worst of its traces' flags",
                                      "aggregate_quality_flag", coordinates);
  flags.push_back(summary);

  for (ExportVariable& flag : flags) {
    // Each flag starts where the row ends so far. With a row width of 10, a flag 3 wide gets
    // column 10 and a summary 1 wide gets column 13, which leaves the width at 14.
    flag.column = layout->rowWidth;
    layout->rowWidth += flag.Width();
    layout->variables.push_back(std::move(flag));
  }
}
