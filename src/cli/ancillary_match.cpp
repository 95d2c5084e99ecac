#include "cli/ancillary_match.h"

#include "core/status.h"

int AncillaryMatch::Open(const std::string& path) {
  path_ = path;
  int status = reader_.Open(path);
  if (status != SUCCESS) return status;
  AncillaryRow row;
  for (;;) {
    status = reader_.Next(&row);
    if (status == ERR_UNEXPECTED_EOF) break;
    if (status != SUCCESS) continue;
    anyPosition_ = anyPosition_ || row.HasPosition();
    anyWater_ = anyWater_ || row.HasWater();
  }
  // Again from the first row, for the records.
  status = reader_.Open(path);
  havePending_ = false;
  ended_ = false;
  return status;
}

bool AncillaryMatch::Advance() {
  for (;;) {
    const int status = reader_.Next(&pending_);
    if (status == SUCCESS) return true;
    // A line that is not a row matches nothing: its record goes without values.
    if (status != ERR_READ_FAILED) return false;
  }
}

const AncillaryRow* AncillaryMatch::Match(int64_t binTime) {
  for (;;) {
    if (!havePending_) {
      if (ended_ || !Advance()) {
        ended_ = true;
        return nullptr;
      }
      havePending_ = true;
    }
    // A row later than the record belongs to a later record: it waits for it.
    if (pending_.binTime > binTime) return nullptr;
    havePending_ = false;
    if (pending_.binTime == binTime) return &pending_;
  }
}
