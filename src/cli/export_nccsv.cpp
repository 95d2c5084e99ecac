#include "cli/export_nccsv.h"

#include <cerrno>
#include <cstdio>

#include "cli/cli_options.h"
#include "core/status.h"

namespace {

// A String value: always quoted, quotes doubled, the JSON escapes for backslash and control characters.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\"\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned char>(c));
          out += code;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// An attribute's value: a String, or numbers with the suffix of their type.
std::string Value(const ExportAttribute& attribute) {
  if (attribute.type == ExportType::kText) return Quoted(attribute.text);
  std::string out;
  for (double number : attribute.numbers) {
    if (!out.empty()) out += ',';
    if (attribute.type == ExportType::kInt) {
      out += std::to_string(static_cast<long long>(number)) + "i";
    } else if (attribute.type == ExportType::kByte) {
      out += std::to_string(static_cast<long long>(number)) + "b";
    } else {
      out += ExactText(number) + "d";
    }
  }
  return out;
}

void Line(FILE* out, const std::string& variable, const ExportAttribute& attribute) {
  std::fprintf(out, "%s,%s,%s\n", variable.c_str(), attribute.name.c_str(), Value(attribute).c_str());
}

}  // namespace

int NccsvExport::Create(ExportLayout layout, const std::string& output, OutputMode mode, bool* made,
                        std::unique_ptr<ExportWriter>* writer) {
  std::unique_ptr<NccsvExport> file(new NccsvExport(std::move(layout), output));
  const int status = file->Open(mode, made);
  if (status != SUCCESS) return status;
  *writer = std::move(file);
  return SUCCESS;
}

int NccsvExport::AddRow(const ExportRow& row) {
  line_ = ExactText(row.seconds);
  for (double value : row.values) {
    line_ += ',';
    line_ += ExactText(value);
  }
  line_ += '\n';
  if (std::fputs(line_.c_str(), Rows()) == EOF) {
    SayErrno(Shown(path_), errno);
    return ERR_WRITE_FAILED;
  }
  return SUCCESS;
}

int NccsvExport::WriteHead(FILE* out, const ExportCoverage& coverage) {
  for (const ExportAttribute& attribute : layout_.globals) {
    ExportAttribute written = attribute;
    if (written.name == "Conventions") written.text += ", NCCSV-1.2";
    Line(out, "*GLOBAL*", written);
  }
  for (const ExportAttribute& attribute : coverage.Attributes(layout_)) Line(out, "*GLOBAL*", attribute);

  std::fprintf(out, "time,*DATA_TYPE*,double\n");
  for (const ExportAttribute& attribute : layout_.time.attributes) Line(out, "time", attribute);
  std::string header = "time";
  for (const ExportVariable& variable : layout_.variables) {
    if (!variable.perRecord) {
      Line(out, variable.name,
           variable.type == ExportType::kText ? TextAttribute("*SCALAR*", variable.scalarText)
                                              : NumberAttribute("*SCALAR*", {variable.scalar}));
      for (const ExportAttribute& attribute : variable.attributes) Line(out, variable.name, attribute);
      continue;
    }
    for (std::size_t c = 0; c < variable.columns.size(); ++c) {
      const std::string& column = variable.columns[c];
      header += "," + column;
      std::fprintf(out, "%s,*DATA_TYPE*,%s\n", column.c_str(), variable.type == ExportType::kByte ? "byte" : "double");
      // The variable's attributes, those of the column replacing any of the same name.
      const std::vector<ExportAttribute>& own = variable.columnAttributes[c];
      for (const ExportAttribute& attribute : variable.attributes) {
        bool replaced = false;
        for (const ExportAttribute& mine : own) replaced = replaced || mine.name == attribute.name;
        if (!replaced) Line(out, column, attribute);
      }
      for (const ExportAttribute& attribute : own) Line(out, column, attribute);
    }
  }
  std::fprintf(out, "*END_METADATA*\n%s\n", header.c_str());
  return std::ferror(out) ? ERR_WRITE_FAILED : SUCCESS;
}

int NccsvExport::WriteTail(FILE* out) {
  std::fputs("*END_DATA*\n", out);
  return std::ferror(out) ? ERR_WRITE_FAILED : SUCCESS;
}
