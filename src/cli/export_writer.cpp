#include "cli/export_writer.h"

#include "cli/export_nccsv.h"
#include "cli/export_netcdf.h"
#include "cli/export_seabass.h"
#include "core/source_line.h"
#include "core/status.h"

int ExportWriter::Add(const SourceLine& record, const AncillaryRow* ancillary) {
  return Add(ExportLayout::Of(record, ancillary));
}

int ExportWriter::Add(const ExportRecord& record) {
  layout_.Fill(record, &row_);
  coverage_.Add(layout_, row_);
  return AddRow(row_);
}

int ExportWriter::Finish() { return Close(coverage_); }

std::string ExportRefusal(const std::string& format, const ExportLayout& layout, const ExportMetadata& metadata) {
  return format == "seabass" ? SeabassExport::Refusal(layout, metadata) : "";
}

int NewExportWriter(const std::string& format, ExportLayout layout, const ExportMetadata& metadata,
                    const std::string& output, OutputMode mode, bool* made, std::unique_ptr<ExportWriter>* writer) {
  *made = false;
  if (format == "netcdf") return NetCdfExport::Create(std::move(layout), output, mode, made, writer);
  if (format == "nccsv") return NccsvExport::Create(std::move(layout), output, mode, made, writer);
  if (format == "seabass") return SeabassExport::Create(std::move(layout), metadata, output, mode, made, writer);
  return ERR_BAD_ARGUMENT;
}
