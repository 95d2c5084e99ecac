#include "cli/export_netcdf.h"

#include <H5public.h>
#include <netcdf.h>
#include <stdlib.h>

#include <cerrno>
#include <cmath>

#include "cli/cli_options.h"
#include "core/status.h"

NetCdfExport::NetCdfExport(ExportLayout layout, std::string path)
    : ExportWriter(std::move(layout)), path_(std::move(path)) {}

NetCdfExport::~NetCdfExport() {
  // After a failed write (a full disk) the HDF5 library beneath crashes when it flushes the file again,
  // at a close or at the program's exit: such a file is abandoned, and removed by the caller.
  if (id_ >= 0 && failure_ == NC_NOERR) nc_close(id_);
  if (lock_) std::fclose(lock_);
}

int NetCdfExport::Create(ExportLayout layout, const std::string& output, OutputMode mode, bool* made,
                         std::unique_ptr<ExportWriter>* writer) {
  // The file is made (exclusively unless it is to be replaced) and locked as every output is; the
  // library then writes it by name while the lock is held. Its own lock would meet ours, taken on
  // another descriptor of the same file, and fail: ours already keeps every other writer out.
  int error = 0;
  FILE* lock = OpenOutputFile(output, mode, &error);
  if (!lock) {
    SayReason(layout.outputName.empty() ? output : layout.outputName, OutputFileReason(error));
    return ERR_CANT_OPEN_FILE;
  }
  ::setenv("HDF5_USE_FILE_LOCKING", "FALSE", 1);
  // HDF5 closes its open files at the program's exit; an abandoned one must stay closed for good. Only
  // possible before the library starts, which the first NetCDF call does.
  H5dont_atexit();
  std::unique_ptr<NetCdfExport> file(new NetCdfExport(std::move(layout), output));
  file->lock_ = lock;
  *made = true;
  if (!file->Ok(nc_create(output.c_str(), NC_NETCDF4 | NC_CLOBBER, &file->id_))) return file->Fail();
  const int status = file->Define();
  if (status != SUCCESS) return status;
  *writer = std::move(file);
  return SUCCESS;
}

bool NetCdfExport::Ok(int result) {
  if (result == NC_NOERR) return true;
  if (failure_ == NC_NOERR) failure_ = result;
  return false;
}

int NetCdfExport::Fail() {
  SayReason(Shown(path_), nc_strerror(failure_));
  return ERR_WRITE_FAILED;
}

bool NetCdfExport::PutAttributes(int var, const std::vector<ExportAttribute>& attributes) {
  for (const ExportAttribute& attribute : attributes) {
    bool good = true;
    switch (attribute.type) {
      case ExportType::kText:
        good = Ok(nc_put_att_text(id_, var, attribute.name.c_str(), attribute.text.size(), attribute.text.c_str()));
        break;
      case ExportType::kDouble:
        good = Ok(nc_put_att_double(id_, var, attribute.name.c_str(), NC_DOUBLE, attribute.numbers.size(),
                                    attribute.numbers.data()));
        break;
      case ExportType::kByte: {
        std::vector<signed char> numbers;
        for (double number : attribute.numbers) numbers.push_back(static_cast<signed char>(number));
        good = Ok(nc_put_att_schar(id_, var, attribute.name.c_str(), NC_BYTE, numbers.size(), numbers.data()));
        break;
      }
      case ExportType::kInt: {
        std::vector<int> numbers;
        for (double number : attribute.numbers) numbers.push_back(static_cast<int>(number));
        good = Ok(nc_put_att_int(id_, var, attribute.name.c_str(), NC_INT, numbers.size(), numbers.data()));
        break;
      }
    }
    if (!good) return false;
  }
  return true;
}

int NetCdfExport::Define() {
  int timeDim = -1;
  if (!Ok(nc_def_dim(id_, "time", NC_UNLIMITED, &timeDim))) return Fail();
  std::vector<int> axisDims;
  for (const ExportAxis& axis : layout_.axes) {
    int dim = -1, var = -1;
    if (!Ok(nc_def_dim(id_, axis.name.c_str(), axis.values.size(), &dim)) ||
        !Ok(nc_def_var(id_, axis.name.c_str(), NC_DOUBLE, 1, &dim, &var)) || !PutAttributes(var, axis.attributes)) {
      return Fail();
    }
    axisDims.push_back(dim);
  }
  std::size_t chunk = kChunk;
  if (!Ok(nc_def_var(id_, "time", NC_DOUBLE, 1, &timeDim, &timeVar_)) ||
      !Ok(nc_def_var_chunking(id_, timeVar_, NC_CHUNKED, &chunk)) ||
      !Ok(nc_set_var_chunk_cache(id_, timeVar_, kChunk * sizeof(double) + 4096, 7, 1.0f)) ||
      !PutAttributes(timeVar_, layout_.time.attributes)) {
    return Fail();
  }
  for (const ExportVariable& variable : layout_.variables) {
    int var = -1;
    if (!variable.perRecord) {
      if (variable.type == ExportType::kText) {
        const char* text = variable.scalarText.c_str();
        if (!Ok(nc_def_var(id_, variable.name.c_str(), NC_STRING, 0, nullptr, &var)) ||
            !Ok(nc_put_var_string(id_, var, &text))) {
          return Fail();
        }
      } else if (!Ok(nc_def_var(id_, variable.name.c_str(), NC_DOUBLE, 0, nullptr, &var)) ||
                 !Ok(nc_put_var_double(id_, var, &variable.scalar))) {
        return Fail();
      }
    } else {
      int dims[2] = {timeDim, variable.axis >= 0 ? axisDims[static_cast<std::size_t>(variable.axis)] : -1};
      std::size_t chunks[2] = {kChunk, variable.Width()};
      const int rank = variable.axis >= 0 ? 2 : 1;
      const bool flags = variable.type == ExportType::kByte;
      if (!Ok(nc_def_var(id_, variable.name.c_str(), flags ? NC_BYTE : NC_DOUBLE, rank, dims, &var)) ||
          !Ok(nc_def_var_chunking(id_, var, NC_CHUNKED, chunks)) ||
          // A cache of one chunk: chunks are written whole, in order, and never read back.
          !Ok(nc_set_var_chunk_cache(id_, var, kChunk * variable.Width() * sizeof(double) + 4096, 7, 1.0f))) {
        return Fail();
      }
    }
    if (!PutAttributes(var, variable.attributes)) return Fail();
    vars_.push_back(var);
    buffers_.emplace_back();
    buffers_.back().reserve(variable.perRecord ? kChunk * variable.Width() : 0);
  }
  if (!PutAttributes(NC_GLOBAL, layout_.globals) || !Ok(nc_enddef(id_))) return Fail();
  for (std::size_t i = 0; i < layout_.axes.size(); ++i) {
    int var = -1;
    if (!Ok(nc_inq_varid(id_, layout_.axes[i].name.c_str(), &var)) ||
        !Ok(nc_put_var_double(id_, var, layout_.axes[i].values.data()))) {
      return Fail();
    }
  }
  times_.reserve(kChunk);
  return SUCCESS;
}

int NetCdfExport::AddRow(const ExportRow& row) {
  times_.push_back(row.seconds);
  for (std::size_t v = 0; v < layout_.variables.size(); ++v) {
    const ExportVariable& variable = layout_.variables[v];
    if (!variable.perRecord) continue;
    const double* values = row.values.data() + variable.column;
    buffers_[v].insert(buffers_[v].end(), values, values + variable.Width());
  }
  if (times_.size() >= kChunk && !Flush()) return Fail();
  return SUCCESS;
}

bool NetCdfExport::Flush() {
  const std::size_t count = times_.size();
  if (count == 0) return true;
  if (!Ok(nc_put_vara_double(id_, timeVar_, &written_, &count, times_.data()))) return false;
  times_.clear();
  for (std::size_t v = 0; v < layout_.variables.size(); ++v) {
    const ExportVariable& variable = layout_.variables[v];
    if (!variable.perRecord) continue;
    const std::size_t start[2] = {written_, 0};
    const std::size_t counts[2] = {count, variable.Width()};
    if (variable.type == ExportType::kByte) {
      bytes_.clear();
      for (double value : buffers_[v]) {
        bytes_.push_back(std::isnan(value) ? NC_FILL_BYTE : static_cast<signed char>(value));
      }
      if (!Ok(nc_put_vara_schar(id_, vars_[v], start, counts, bytes_.data()))) return false;
    } else if (!Ok(nc_put_vara_double(id_, vars_[v], start, counts, buffers_[v].data()))) {
      return false;
    }
    buffers_[v].clear();
  }
  written_ += count;
  return true;
}

int NetCdfExport::Close(const ExportCoverage& coverage) {
  if (!Flush()) return Fail();
  if (!Ok(nc_redef(id_)) || !PutAttributes(NC_GLOBAL, coverage.Attributes(layout_)) || !Ok(nc_enddef(id_))) {
    return Fail();
  }
  const int closed = nc_close(id_);
  id_ = -1;
  if (!Ok(closed)) return Fail();
  return SUCCESS;
}
