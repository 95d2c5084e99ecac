// Control values, attributes, the active and default control, and rings and lists of the headless
// backend.
#include <algorithm>

#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_backend_internal.h"

using headless::IsButtonKind;
using headless::IsListKind;
using headless::IsNumberKind;
using headless::IsTextKind;

namespace {

bool HasFrameColor(CtrlKind kind) { return IsButtonKind(kind) || kind == CtrlKind::Led; }

// A decoration is a plain frame unless the resource gives it a label to carry.
bool HasLabel(const UirControl& def) { return def.kind != CtrlKind::Decoration || !def.Option("label").empty(); }

}  // namespace

// ---- control values ----

void HeadlessBackend::ResetValue(Control* c) {
  // Puts back only what the control holds. Attributes such as dimming, colors and position stay as
  // the program left them, and kinds without a case below are left untouched.
  const UirControl& def = c->def;
  switch (c->kind) {
    case CtrlKind::Numeric:
      // The resource's own value is clamped too, so a reset obeys the same limits as
      // SetCtrlValNum.
      c->value = def.Clamp(def.NumberOption("value", 0.0));
      break;
    case CtrlKind::Toggle:
    case CtrlKind::Led:
      c->value = def.NumberOption("value", 0.0) != 0 ? 1 : 0;
      break;
    case CtrlKind::String:
    case CtrlKind::TextBox:
      c->text = def.InitialText();
      break;
    case CtrlKind::TextMsg:
      // A text message keeps one string in two fields. Both are written here, in SetCtrlValText
      // and in SetCtrlAttributeText, so that reading the value and reading the label agree.
      c->text = c->label = def.InitialText();
      break;
    case CtrlKind::Ring:
    case CtrlKind::CheckList: {
      // The item of the resource's value (item values are their positions there), else the first.
      const double wanted = def.NumberOption("value", 0.0);
      // The search runs over the items the list holds now, not those of the resource. With item
      // values 0, 1, 2 and a wanted value of 2 the index becomes 2; if no item has the value,
      // index 0 stays, and an empty list gets -1.
      c->index = c->items.empty() ? -1 : 0;
      for (std::size_t i = 0; i < c->items.size(); ++i) {
        if (c->items[i].value == wanted) {
          c->index = static_cast<int>(i);
          break;
        }
      }
      if (c->kind == CtrlKind::CheckList) {
        for (ListItem& item : c->items) item.checked = false;
      }
      break;
    }
    default:
      break;
  }
}

int HeadlessBackend::SetCtrlValNum(int panel, int control, double value) {
  // For a ring or list the number selects an item by its value, not by its position, and the first
  // match wins. When nothing matches, UIE_BAD_INDEX is returned and the current item stays as it
  // was.
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsNumberKind(c->kind)) return UIE_BAD_CONTROL;
  if (IsListKind(c->kind)) {
    for (std::size_t i = 0; i < c->items.size(); ++i) {
      if (c->items[i].value == value) {
        c->index = static_cast<int>(i);
        return 0;
      }
    }
    return UIE_BAD_INDEX;
  }
  // Any nonzero number turns a toggle or LED on, so -3 is stored as 1 and read back as 1.
  if (c->kind == CtrlKind::Toggle || c->kind == CtrlKind::Led) value = value != 0 ? 1 : 0;
  // An out-of-range number is no error for a numeric: it is clamped to the resource's limits and
  // the call still returns 0.
  c->value = c->kind == CtrlKind::Numeric ? c->def.Clamp(value) : value;
  return 0;
}

int HeadlessBackend::SetCtrlValText(int panel, int control, const std::string& value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  // Lists must be handled before the text-kind test, because IsTextKind does not include them.
  // Here the text selects the first item with exactly this label; the item itself is not changed.
  if (IsListKind(c->kind)) {
    for (std::size_t i = 0; i < c->items.size(); ++i) {
      if (c->items[i].label == value) {
        c->index = static_cast<int>(i);
        return 0;
      }
    }
    return UIE_BAD_INDEX;
  }
  if (!IsTextKind(c->kind)) return UIE_BAD_CONTROL;
  c->text = value;
  if (c->kind == CtrlKind::TextMsg) c->label = value;
  return 0;
}

int HeadlessBackend::GetCtrlValNum(int panel, int control, double* value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsNumberKind(c->kind)) return UIE_BAD_CONTROL;
  double result = c->value;
  if (IsListKind(c->kind)) {
    // An empty list has index -1 and so no value to report. This test also guards the cast to
    // std::size_t below.
    if (c->index < 0 || c->index >= static_cast<int>(c->items.size())) return UIE_BAD_INDEX;
    result = c->items[static_cast<std::size_t>(c->index)].value;
  }
  // A null pointer is accepted: the caller then gets just the status, with the same checks made.
  if (value) *value = result;
  return 0;
}

int HeadlessBackend::GetCtrlValText(int panel, int control, std::string* value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  // For a ring or list the text is the label of the current item, the counterpart of selecting by
  // label in SetCtrlValText.
  if (IsListKind(c->kind)) {
    if (c->index < 0 || c->index >= static_cast<int>(c->items.size())) return UIE_BAD_INDEX;
    if (value) *value = c->items[static_cast<std::size_t>(c->index)].label;
    return 0;
  }
  if (!IsTextKind(c->kind)) return UIE_BAD_CONTROL;
  if (value) *value = c->text;
  return 0;
}

int HeadlessBackend::SetCtrlAttribute(int panel, int control, int attr, int value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  switch (attr) {
    case ATTR_VISIBLE: c->visible = value != 0; return 0;
    case ATTR_DIMMED: c->dimmed = value != 0; return 0;
    // Only the low 24 bits are kept, so 0x01FF0000 is stored and read back as 0xFF0000.
    case ATTR_TEXT_COLOR: c->textColor = value & 0xFFFFFF; return 0;
    case ATTR_FRAME_COLOR:
      if (!HasFrameColor(c->kind)) return UIE_BAD_ATTRIBUTE;
      c->frameColor = value & 0xFFFFFF;
      return 0;
    case ATTR_TOP: c->top = value; return 0;
    case ATTR_LEFT: c->left = value; return 0;
    // Negative sizes become 0 without an error, while top and left may be negative.
    case ATTR_HEIGHT: c->height = std::max(0, value); return 0;
    case ATTR_WIDTH: c->width = std::max(0, value); return 0;
    case ATTR_PRECISION:
      // Unlike the sizes, a precision outside 0 to 15 is refused and the old one stays.
      if (c->kind != CtrlKind::Numeric || value < 0 || value > 15) return UIE_BAD_ATTRIBUTE;
      c->precision = value;
      return 0;
    default: {
      // Whatever is not common to all controls is offered to the plot code. Its kNotPlotAttribute
      // is an internal answer and must be turned into an error code before it reaches the caller.
      const int result = SetPlotAttribute(*c, attr, value);
      return result == kNotPlotAttribute ? UIE_BAD_ATTRIBUTE : result;
    }
  }
}

int HeadlessBackend::SetCtrlAttributeText(int panel, int control, int attr, const std::string& value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  switch (attr) {
    case ATTR_LABEL_TEXT:
      // The test looks at the resource definition, not at the current label. A decoration defined
      // without a label therefore cannot be given one later, and one defined with a label keeps
      // accepting changes even after it was set to an empty string.
      if (!HasLabel(c->def)) return UIE_BAD_ATTRIBUTE;
      c->label = value;
      if (c->kind == CtrlKind::TextMsg) c->text = value;
      return 0;
    case ATTR_SHORTCUT_KEY:
      if (!IsButtonKind(c->kind)) return UIE_BAD_ATTRIBUTE;
      c->shortcut = value;
      return 0;
    default: return UIE_BAD_ATTRIBUTE;
  }
}

int HeadlessBackend::GetCtrlAttribute(int panel, int control, int attr, int* value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  int result;
  switch (attr) {
    case ATTR_VISIBLE: result = c->visible; break;
    case ATTR_DIMMED: result = c->dimmed; break;
    case ATTR_TEXT_COLOR: result = c->textColor; break;
    case ATTR_FRAME_COLOR:
      if (!HasFrameColor(c->kind)) return UIE_BAD_ATTRIBUTE;
      result = c->frameColor;
      break;
    case ATTR_TOP: result = c->top; break;
    case ATTR_LEFT: result = c->left; break;
    case ATTR_HEIGHT: result = c->height; break;
    case ATTR_WIDTH: result = c->width; break;
    case ATTR_PRECISION:
      if (c->kind != CtrlKind::Numeric) return UIE_BAD_ATTRIBUTE;
      result = c->precision;
      break;
    default: {
      // GetPlotAttribute writes through the pointer itself, so this branch must return at once:
      // `result` has not been set here, and falling through would store it over the value just
      // delivered.
      const int status = GetPlotAttribute(*c, attr, value);
      return status == kNotPlotAttribute ? UIE_BAD_ATTRIBUTE : status;
    }
  }
  if (value) *value = result;
  return 0;
}

int HeadlessBackend::GetCtrlAttributeText(int panel, int control, int attr, std::string* value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  switch (attr) {
    case ATTR_LABEL_TEXT:
      if (!HasLabel(c->def)) return UIE_BAD_ATTRIBUTE;
      if (value) *value = c->label;
      return 0;
    case ATTR_SHORTCUT_KEY:
      if (!IsButtonKind(c->kind)) return UIE_BAD_ATTRIBUTE;
      if (value) *value = c->shortcut;
      return 0;
    default: return UIE_BAD_ATTRIBUTE;
  }
}

int HeadlessBackend::SetActiveCtrl(int panel, int control) {
  int status = 0;
  // The control is looked up first for its status alone. Finding it is also what lets the next
  // line use the panel pointer without a test of its own.
  if (!FindControl(panel, control, &status)) return status;
  FindPanel(panel)->activeCtrl = control;
  return 0;
}

int HeadlessBackend::DefaultCtrl(int panel, int control) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  // Returns 0 for kinds that have no value as well; ResetValue then does nothing.
  ResetValue(c);
  return 0;
}

// ---- rings and lists ----

int HeadlessBackend::SetCtrlIndex(int panel, int control, int index) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsListKind(c->kind)) return UIE_BAD_CONTROL;
  // An index of -1 is refused, so a program cannot deselect the current item this way, and on an
  // empty list every index fails.
  if (index < 0 || index >= static_cast<int>(c->items.size())) return UIE_BAD_INDEX;
  c->index = index;
  return 0;
}

int HeadlessBackend::GetCtrlIndex(int panel, int control, int* index) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsListKind(c->kind)) return UIE_BAD_CONTROL;
  // An empty list gives -1 with status 0 here, whereas GetCtrlValNum and GetCtrlValText answer
  // UIE_BAD_INDEX for it.
  if (index) *index = c->index;
  return 0;
}

int HeadlessBackend::ClearListCtrl(int panel, int control) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsListKind(c->kind)) return UIE_BAD_CONTROL;
  c->items.clear();
  // Must go together with clearing the items: a negative index is how InsertListItem knows that
  // the next item has to become current.
  c->index = -1;
  return 0;
}

int HeadlessBackend::InsertListItem(int panel, int control, int index, const std::string& label, int value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsListKind(c->kind)) return UIE_BAD_CONTROL;
  int count = static_cast<int>(c->items.size());
  // -1 means append. Passing the count itself does the same, which is why the range test allows
  // index == count.
  if (index == -1) index = count;
  if (index < 0 || index > count) return UIE_BAD_INDEX;
  c->items.insert(c->items.begin() + index, ListItem{label, value, false});
  // The current item stays current; an empty list gets its first item as current.
  if (c->index < 0) {
    c->index = 0;
  } else if (index <= c->index) {
    // Inserting at or before the current item pushes it back by one. With items A, B and B current
    // (index 1), inserting at 1 moves B to 2 and the index follows; inserting at 2 leaves the
    // index at 1.
    ++c->index;
  }
  return 0;
}

int HeadlessBackend::ReplaceListItem(int panel, int control, int index, const std::string& label, int value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsListKind(c->kind)) return UIE_BAD_CONTROL;
  if (index < 0 || index >= static_cast<int>(c->items.size())) return UIE_BAD_INDEX;
  // Label and value are overwritten in place. The check mark and the current index stay, so
  // replacing the current item changes what GetCtrlValNum and GetCtrlValText report.
  ListItem& item = c->items[static_cast<std::size_t>(index)];
  item.label = label;
  item.value = value;
  return 0;
}

int HeadlessBackend::CheckListItem(int panel, int control, int index, int checked) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  // Rings are lists too but carry no usable check marks, hence the narrower test than IsListKind.
  if (c->kind != CtrlKind::CheckList) return UIE_BAD_CONTROL;
  if (index < 0 || index >= static_cast<int>(c->items.size())) return UIE_BAD_INDEX;
  // Check marks are independent of the current item: several items may be checked, and checking
  // one does not select it.
  c->items[static_cast<std::size_t>(index)].checked = checked != 0;
  return 0;
}

int HeadlessBackend::IsListItemChecked(int panel, int control, int index, int* checked) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (c->kind != CtrlKind::CheckList) return UIE_BAD_CONTROL;
  if (index < 0 || index >= static_cast<int>(c->items.size())) return UIE_BAD_INDEX;
  if (checked) *checked = c->items[static_cast<std::size_t>(index)].checked;
  return 0;
}

int HeadlessBackend::GetNumListItems(int panel, int control, int* count) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsListKind(c->kind)) return UIE_BAD_CONTROL;
  if (count) *count = static_cast<int>(c->items.size());
  return 0;
}

// ---- reading back ----

const std::vector<HeadlessBackend::ListItem>* HeadlessBackend::ListItems(int panel, int control) const {
  const Control* c = FindControl(panel, control);
  // Null means no such control or not a list, while an empty list gives a pointer to an empty
  // vector. The vector is the control's own, so later changes show through it, and references to
  // its elements may not survive an insert.
  return c && IsListKind(c->kind) ? &c->items : nullptr;
}
