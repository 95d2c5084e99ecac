// Control-kind tests and limits shared by the headless_backend*.cpp files.
#pragma once

#include "platform/plot_rules.h"
#include "platform/uir.h"

namespace headless {

inline constexpr int kMaxStripTraces = plot_rules::kMaxStripTraces;

inline bool IsNumberKind(CtrlKind kind) {
  return kind == CtrlKind::Numeric || kind == CtrlKind::Toggle || kind == CtrlKind::Led || kind == CtrlKind::Ring ||
         kind == CtrlKind::CheckList;
}

inline bool IsTextKind(CtrlKind kind) {
  return kind == CtrlKind::String || kind == CtrlKind::TextMsg || kind == CtrlKind::TextBox;
}

inline bool IsListKind(CtrlKind kind) { return kind == CtrlKind::Ring || kind == CtrlKind::CheckList; }

inline bool IsPlotKind(CtrlKind kind) { return kind == CtrlKind::Graph || kind == CtrlKind::StripChart; }

inline bool IsButtonKind(CtrlKind kind) { return kind == CtrlKind::Command || kind == CtrlKind::Toggle; }

// The kinds a user can operate (the others only show something and give no events).
inline bool IsOperableKind(CtrlKind kind) {
  return kind == CtrlKind::Command || kind == CtrlKind::Toggle || kind == CtrlKind::Numeric ||
         kind == CtrlKind::String || kind == CtrlKind::Ring || kind == CtrlKind::CheckList;
}

}  // namespace headless
