// Reader of the user-interface resource file; the format is described in uir.h. The reader is
// strict: anything it does not understand is refused with the line number, so a typing mistake in
// the resource file shows up at start-up rather than as a control that silently lacks a setting.
#include "platform/uir.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace {

// Turns the text of a resource file into a UirFile tree: panels with their controls, and menu bars
// with their menus and items. Run passes each line through Tokenize to Statement, which picks the
// handler for the keyword; state_ says which block is open, and handlers add to the last panel,
// bar or menu of the tree. The first error stops the parse. ParseUir hands the tree on only after
// a complete parse, ReadUirFile adds the reading, and CachedUirFile keeps the result until the
// file changes. Control options stay text and are converted when asked for.
struct Token {
  std::string key;    // empty for a positional token
  std::string value;  // unquoted
  bool quoted = false;
};

const std::map<std::string, CtrlKind>& Kinds() {
  static const std::map<std::string, CtrlKind> kinds = {
      {"command", CtrlKind::Command},     {"toggle", CtrlKind::Toggle},
      {"numeric", CtrlKind::Numeric},     {"string", CtrlKind::String},
      {"textmsg", CtrlKind::TextMsg},     {"textbox", CtrlKind::TextBox},
      {"led", CtrlKind::Led},             {"ring", CtrlKind::Ring},
      {"checklist", CtrlKind::CheckList}, {"graph", CtrlKind::Graph},
      {"stripchart", CtrlKind::StripChart}, {"decoration", CtrlKind::Decoration},
  };
  return kinds;
}

// Letters, digits and underscores with no digit first: "_ok2" passes, "2ok" and "" do not. The
// casts keep a negative char away from isalpha and isalnum, where it would be undefined.
bool IsName(const std::string& text) {
  if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) return false;
  for (char c : text) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  return true;
}

// A whole-text integer, decimal or 0x hexadecimal, optionally signed.
bool ParseInt(const std::string& text, long* out) {
  if (text.empty()) return false;
  // strtol reports overflow through errno and does not clear it on success, so an older error must
  // be wiped first.
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 0);
  // The end test refuses anything left over, such as "12px". The range test keeps the value within
  // 32 bits even where long has 64, so callers can cast it to int.
  if (errno != 0 || *end != '\0' || value < -2147483647L - 1 || value > 2147483647L) return false;
  // strtol with base 0 takes "010" as octal; the file means decimal there.
  std::size_t digits = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  // "010" was first read as 8 and is read again here as 10. A plain "0" is too short to come here,
  // and "0x10" keeps its 16.
  if (text.size() > digits + 1 && text[digits] == '0' && text[digits + 1] != 'x' && text[digits + 1] != 'X') {
    value = std::strtol(text.c_str(), &end, 10);
  }
  *out = value;
  return true;
}

// The whole text must be a number. strtod also takes "inf" and "nan", so a caller that needs a
// finite value must test for it, as ControlOption does for min and max.
bool ParseDouble(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (*end != '\0') return false;
  *out = value;
  return true;
}

// One Parser reads one text: the line number, open blocks and claimed names are not reset between
// runs. out must not be null, error may be. After a failure the tree holds whatever came before
// the bad line.
class Parser {
 public:
  Parser(UirFile* out, std::string* error) : out_(out), error_(error) {}

  bool Run(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      ++lineNo_;
      // ReadUirFile opens the file in binary, so a line that ends in CR LF still has its CR here.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<Token> tokens;
      if (!Tokenize(line, &tokens)) return false;
      if (tokens.empty()) continue;
      if (!Statement(tokens)) return false;
    }
    if (state_ != State::Top) {
      // The error points at the line that opened the innermost unclosed block, not at the end of
      // the text. openLine_ has an entry here, since each state other than Top is entered with a
      // push.
      lineNo_ = openLine_.back();
      return Fail(std::string(BlockName()) + " not closed by \"end\"");
    }
    return true;
  }

 private:
  enum class State { Top, Panel, MenuBar, Menu };

  // Returns false so that a check can record its reason and leave in one statement.
  bool Fail(const std::string& reason) {
    if (error_) *error_ = "line " + std::to_string(lineNo_) + ": " + reason;
    return false;
  }

  const char* BlockName() const {
    switch (state_) {
      case State::Panel: return "panel";
      case State::MenuBar: return "menubar";
      case State::Menu: return "menu";
      case State::Top: break;
    }
    return "block";
  }

  // Splits a line into words, "texts" and key=value pairs; a semicolon outside quotes ends the line.
  bool Tokenize(const std::string& line, std::vector<Token>* tokens) {
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
      char c = line[i];
      if (c == ' ' || c == '\t') {
        ++i;
        continue;
      }
      if (c == ';') break;
      Token token;
      // A bare word stops at a blank, "=", quote or semicolon; if it stopped at "=", it was a key.
      // So top=10 gives key "top" with value "10", while a word on its own keeps an empty key.
      if (c != '"') {
        std::size_t start = i;
        while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '=' && line[i] != '"' && line[i] != ';') ++i;
        std::string word = line.substr(start, i - start);
        if (i < n && line[i] == '=') {
          if (word.empty()) return Fail("\"=\" without a key");
          token.key = word;
          ++i;
          if (i < n && line[i] == '"') {
            if (!Quoted(line, &i, &token.value)) return false;
            token.quoted = true;
          } else {
            std::size_t vstart = i;
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != ';' && line[i] != '"' && line[i] != '=') ++i;
            token.value = line.substr(vstart, i - vstart);
            // An unquoted value cannot be empty, but label="" is accepted, because the quotes make
            // the emptiness explicit.
            if (token.value.empty()) return Fail("key \"" + token.key + "\" without a value");
          }
        } else {
          token.value = word;
        }
        // Refuses pieces glued together: abc"x" would otherwise pass as two tokens.
        if (i < n && (line[i] == '"' || line[i] == '=')) {
          return Fail(std::string("unexpected '") + line[i] + "' after \"" + line.substr(start, i - start) + "\"");
        }
      } else {
        if (!Quoted(line, &i, &token.value)) return false;
        token.quoted = true;
      }
      tokens->push_back(std::move(token));
    }
    return true;
  }

  // Reads a "text" starting at line[*i] == '"'; leaves *i after the closing quote.
  bool Quoted(const std::string& line, std::size_t* i, std::string* value) {
    std::size_t j = *i + 1;
    value->clear();
    while (j < line.size()) {
      char c = line[j];
      if (c == '"') {
        *i = j + 1;
        // The closing quote must end the token, so "a"b and "a"=1 are refused.
        if (*i < line.size() && line[*i] != ' ' && line[*i] != '\t' && line[*i] != ';') {
          return Fail("text must be followed by a blank");
        }
        return true;
      }
      if (c == '\\') {
        // A backslash at the very end has nothing to escape. The text then counts as unterminated,
        // since it cannot run on to the next line.
        if (j + 1 >= line.size()) break;
        char e = line[j + 1];
        if (e == '"' || e == '\\') {
          value->push_back(e);
        } else if (e == 'n') {
          value->push_back('\n');
        } else {
          return Fail(std::string("unknown escape \\") + e + " in text");
        }
        j += 2;
        continue;
      }
      value->push_back(c);
      ++j;
    }
    return Fail("unterminated text");
  }

  // Checks "keyword NAME NUMBER" and claims the name.
  bool Header(const std::vector<Token>& t, std::string* name, int* number) {
    const std::string& keyword = t[0].value;
    // Name and number must be bare words; a quoted or key=value token in either place is refused.
    if (t.size() < 3 || !t[1].key.empty() || !t[2].key.empty() || t[1].quoted || t[2].quoted) {
      return Fail(keyword + " needs a NAME and a NUMBER");
    }
    if (!IsName(t[1].value)) return Fail("\"" + t[1].value + "\" is not a valid name");
    long value = 0;
    // ParseInt alone would take "+5" and "0x10"; the digit test leaves only plain decimal numbers.
    if (!ParseInt(t[2].value, &value) || value <= 0 || t[2].value.find_first_not_of("0123456789") != std::string::npos) {
      return Fail(keyword + " " + t[1].value + ": number \"" + t[2].value + "\" is not a whole number above 0");
    }
    // One set serves the whole text, so a control may not reuse a name from another panel or from
    // a menu. Numbers are checked by the callers, each kind within its own scope.
    if (!names_.insert(t[1].value).second) return Fail("name " + t[1].value + " used twice");
    *name = t[1].value;
    *number = static_cast<int>(value);
    return true;
  }

  // Collects the key=value tokens from `first` on; positional tokens there are refused.
  bool Keys(const std::vector<Token>& t, std::size_t first, const std::string& what,
            std::map<std::string, Token>* keys) {
    for (std::size_t i = first; i < t.size(); ++i) {
      if (t[i].key.empty()) return Fail(what + ": unexpected \"" + t[i].value + "\"");
      // emplace does not overwrite, so a repeated key is caught here instead of being dropped
      // silently.
      if (!keys->emplace(t[i].key, t[i]).second) return Fail(what + ": key " + t[i].key + " given twice");
    }
    return true;
  }

  // Takes the four required keys out of the map. What remains is an error for a panel and the
  // optional settings for a control, so this must run before either looks at the rest. top and
  // left may be negative; height and width may be zero.
  bool Geometry(std::map<std::string, Token>* keys, const std::string& what, int* top, int* left, int* height,
                int* width) {
    const char* names[] = {"top", "left", "height", "width"};
    int* fields[] = {top, left, height, width};
    for (int k = 0; k < 4; ++k) {
      auto it = keys->find(names[k]);
      if (it == keys->end()) return Fail(what + ": missing " + names[k] + "=");
      long value = 0;
      if (it->second.quoted || !ParseInt(it->second.value, &value)) {
        return Fail(what + ": " + names[k] + "=" + it->second.value + " is not a whole number");
      }
      if (k >= 2 && value < 0) return Fail(what + ": " + names[k] + " must not be negative");
      *fields[k] = static_cast<int>(value);
      keys->erase(it);
    }
    return true;
  }

  // Compares the text and not a number, so "01" and "true" are refused.
  bool Flag(const std::string& what, const Token& token) {
    if (token.value != "0" && token.value != "1") return Fail(what + ": " + token.key + " must be 0 or 1");
    return true;
  }

  bool Statement(const std::vector<Token>& t) {
    if (!t[0].key.empty() || t[0].quoted) return Fail("a line must start with a keyword");
    const std::string& keyword = t[0].value;
    if (keyword == "end") {
      if (t.size() != 1) return Fail("\"end\" takes nothing after it");
      if (state_ == State::Top) return Fail("\"end\" without an open block");
      // Closing a menu goes back to its menu bar; closing a panel or menu bar goes back to the
      // top. openLine_ drops its last entry in the same step, so its depth keeps matching state_.
      state_ = state_ == State::Menu ? State::MenuBar : State::Top;
      openLine_.pop_back();
      return true;
    }
    if (keyword == "panel") return PanelLine(t);
    if (keyword == "control") return ControlLine(t);
    if (keyword == "menubar") return MenuBarLine(t);
    if (keyword == "menu") return MenuLine(t);
    if (keyword == "item" || keyword == "separator") return ItemLine(t);
    return Fail("unknown keyword \"" + keyword + "\"");
  }

  bool PanelLine(const std::vector<Token>& t) {
    if (state_ != State::Top) return Fail(std::string("panel inside a ") + BlockName());
    UirPanel panel;
    if (!Header(t, &panel.name, &panel.number)) return false;
    const std::string what = "panel " + panel.name;
    if (t.size() < 4 || !t[3].quoted || !t[3].key.empty()) return Fail(what + ": missing \"Title\"");
    panel.title = t[3].value;
    std::map<std::string, Token> keys;
    if (!Keys(t, 4, what, &keys)) return false;
    if (!Geometry(&keys, what, &panel.top, &panel.left, &panel.height, &panel.width)) return false;
    if (!keys.empty()) return Fail(what + ": unknown key " + keys.begin()->first);
    // Must come before the push, or the panel would find itself.
    if (out_->FindPanel(panel.number)) return Fail(what + ": panel number " + std::to_string(panel.number) + " used twice");
    out_->panels.push_back(std::move(panel));
    state_ = State::Panel;
    openLine_.push_back(lineNo_);
    return true;
  }

  bool ControlLine(const std::vector<Token>& t) {
    if (state_ != State::Panel) return Fail("control outside a panel");
    UirControl control;
    if (!Header(t, &control.name, &control.number)) return false;
    const std::string what = "control " + control.name;
    if (t.size() < 4 || !t[3].key.empty() || t[3].quoted) return Fail(what + ": missing KIND");
    auto kind = Kinds().find(t[3].value);
    if (kind == Kinds().end()) return Fail(what + ": unknown control kind \"" + t[3].value + "\"");
    control.kind = kind->second;
    std::map<std::string, Token> keys;
    if (!Keys(t, 4, what, &keys)) return false;
    if (!Geometry(&keys, what, &control.top, &control.left, &control.height, &control.width)) return false;
    // Only optional keys are left here, and each is checked before its text is stored. The map is
    // sorted, so of two bad keys the alphabetically first is the one reported.
    for (const auto& [key, token] : keys) {
      if (!ControlOption(what, control.kind, token)) return false;
      control.options[key] = token.value;
    }
    // A missing limit counts as infinite on its side, so min= or max= alone passes. min=10 with
    // max=5 is refused, equal limits are accepted.
    if (control.NumberOption("min", -HUGE_VAL) > control.NumberOption("max", HUGE_VAL)) {
      return Fail(what + ": min= is above max=");
    }
    // In the Panel state the last panel is the open one. A control number has to be unique only
    // inside it, so another panel may use it again.
    UirPanel& panel = out_->panels.back();
    if (panel.Find(control.number)) {
      return Fail(what + ": control number " + std::to_string(control.number) + " used twice in panel " + panel.name);
    }
    panel.controls.push_back(std::move(control));
    return true;
  }

  // Checks one optional control key: known, allowed for the kind, and of the right form.
  bool ControlOption(const std::string& what, CtrlKind kind, const Token& token) {
    const std::string& key = token.key;
    // True when the control's kind is in the list; otherwise it records the error and gives false,
    // so the result can be returned directly or joined with a further check.
    auto onlyFor = [&](std::initializer_list<CtrlKind> kinds, const char* which) {
      for (CtrlKind k : kinds) {
        if (k == kind) return true;
      }
      return Fail(what + ": " + key + "= is only for " + which);
    };
    if (key == "label") return true;
    if (key == "shortcut") return onlyFor({CtrlKind::Command, CtrlKind::Toggle}, "command and toggle controls");
    if (key == "dimmed" || key == "visible") return Flag(what, token);
    if (key == "readonly") return onlyFor({CtrlKind::String}, "string controls") && Flag(what, token);
    if (key == "color" || key == "oncolor") {
      if (key == "oncolor" && !onlyFor({CtrlKind::Led, CtrlKind::Toggle}, "led and toggle controls")) return false;
      long value = 0;
      // "0x" and six digits make the 8 characters: 0xFF8000 passes, 0xF80 is too short, and a
      // decimal number lacks the prefix.
      if (token.value.rfind("0x", 0) != 0 || token.value.size() != 8 || !ParseInt(token.value, &value)) {
        return Fail(what + ": " + key + "=" + token.value + " is not a colour 0xRRGGBB");
      }
      return true;
    }
    if (key == "items") return onlyFor({CtrlKind::Ring, CtrlKind::CheckList}, "ring and checklist controls");
    if (key == "min" || key == "max") {
      if (!onlyFor({CtrlKind::Numeric}, "numeric controls")) return false;
      double value = 0;
      if (token.quoted || !ParseDouble(token.value, &value) || !std::isfinite(value)) {
        return Fail(what + ": " + key + "= is not a number");
      }
      return true;
    }
    if (key == "precision" || key == "traces" || key == "points") {
      if (key == "precision" && !onlyFor({CtrlKind::Numeric}, "numeric controls")) return false;
      if (key != "precision" && !onlyFor({CtrlKind::StripChart}, "strip charts")) return false;
      long value = 0;
      if (token.quoted || !ParseInt(token.value, &value) || value < 0) {
        return Fail(what + ": " + key + "= is not a whole number");
      }
      // Zero is accepted for precision but not for traces or points.
      if (key != "precision" && value < 1) return Fail(what + ": " + key + "= must be at least 1");
      return true;
    }
    if (key == "xname" || key == "yname") {
      return onlyFor({CtrlKind::Graph, CtrlKind::StripChart}, "graphs and strip charts");
    }
    if (key == "value") {
      switch (kind) {
        case CtrlKind::String:
        case CtrlKind::TextMsg:
        case CtrlKind::TextBox:
          return true;
        case CtrlKind::Numeric:
        case CtrlKind::Toggle:
        case CtrlKind::Led:
        case CtrlKind::Ring: {
          double value = 0;
          if (token.quoted || !ParseDouble(token.value, &value)) return Fail(what + ": value= is not a number");
          return true;
        }
        // Reached by command, checklist, graph, strip chart and decoration controls.
        default:
          return Fail(what + ": this kind of control has no value=");
      }
    }
    return Fail(what + ": unknown key " + key);
  }

  bool MenuBarLine(const std::vector<Token>& t) {
    if (state_ != State::Top) return Fail(std::string("menubar inside a ") + BlockName());
    UirMenuBar bar;
    if (!Header(t, &bar.name, &bar.number)) return false;
    if (t.size() > 3) return Fail("menubar " + bar.name + ": unexpected \"" + t[3].value + "\"");
    if (out_->FindMenuBar(bar.number)) {
      return Fail("menubar " + bar.name + ": menu bar number " + std::to_string(bar.number) + " used twice");
    }
    out_->menuBars.push_back(std::move(bar));
    // The set starts afresh for each bar and holds the bar's own number first, so no menu or item
    // in it can take that number. The number is read from the stored bar because the local one has
    // been moved from.
    barNumbers_.clear();
    barNumbers_.insert(out_->menuBars.back().number);
    state_ = State::MenuBar;
    openLine_.push_back(lineNo_);
    return true;
  }

  // Menus, items and separators of one bar share a single set of numbers: after menu number 2, an
  // item number 2 in any menu of that bar is refused. Another bar may use 2 again.
  bool ClaimBarNumber(const std::string& what, int number) {
    if (!barNumbers_.insert(number).second) {
      return Fail(what + ": number " + std::to_string(number) + " used twice in menu bar " + out_->menuBars.back().name);
    }
    return true;
  }

  bool MenuLine(const std::vector<Token>& t) {
    if (state_ != State::MenuBar) return Fail("menu outside a menubar");
    UirMenu menu;
    if (!Header(t, &menu.name, &menu.number)) return false;
    const std::string what = "menu " + menu.name;
    if (t.size() < 4 || !t[3].quoted || !t[3].key.empty()) return Fail(what + ": missing \"Label\"");
    menu.label = t[3].value;
    if (t.size() > 4) return Fail(what + ": unexpected \"" + t[4].value + "\"");
    if (!ClaimBarNumber(what, menu.number)) return false;
    out_->menuBars.back().menus.push_back(std::move(menu));
    state_ = State::Menu;
    // This is the second level: openLine_ now holds the bar's line and the menu's, and it takes
    // two "end" lines to get back to the top.
    openLine_.push_back(lineNo_);
    return true;
  }

  bool ItemLine(const std::vector<Token>& t) {
    const std::string& keyword = t[0].value;
    if (state_ != State::Menu) return Fail(keyword + " outside a menu");
    UirMenuItem item;
    if (!Header(t, &item.name, &item.number)) return false;
    const std::string what = keyword + " " + item.name;
    // A separator has a name and a number like an item but takes nothing after them, neither label
    // nor keys.
    if (keyword == "separator") {
      item.separator = true;
      if (t.size() > 3) return Fail(what + ": unexpected \"" + t[3].value + "\"");
    } else {
      if (t.size() < 4 || !t[3].quoted || !t[3].key.empty()) return Fail(what + ": missing \"Label\"");
      item.label = t[3].value;
      std::map<std::string, Token> keys;
      if (!Keys(t, 4, what, &keys)) return false;
      for (const auto& [key, token] : keys) {
        if (key == "shortcut") {
          item.shortcut = token.value;
        } else if (key == "checked" || key == "dimmed") {
          if (!Flag(what, token)) return false;
          (key == "checked" ? item.checked : item.dimmed) = token.value == "1";
        } else {
          return Fail(what + ": unknown key " + key);
        }
      }
    }
    if (!ClaimBarNumber(what, item.number)) return false;
    // Both back() calls have an element in the Menu state, since MenuBarLine and MenuLine each
    // push one before changing the state.
    out_->menuBars.back().menus.back().items.push_back(std::move(item));
    return true;
  }

  UirFile* out_;
  std::string* error_;
  int lineNo_ = 0;
  State state_ = State::Top;
  // Lines where the open blocks began, outermost first: empty at the top, one entry in a panel or
  // menu bar, two in a menu.
  std::vector<int> openLine_;
  std::set<std::string> names_;
  std::set<int> barNumbers_;
};

}  // namespace

// The fallback stands in for a missing key only; a key given as "" returns the empty text.
std::string UirControl::Option(const std::string& key, const std::string& fallback) const {
  auto it = options.find(key);
  return it == options.end() ? fallback : it->second;
}

// The fallback is also used when the text is not a whole number: "2.5" gives the fallback, while
// "0xFF8000" gives 16744448.
int UirControl::IntOption(const std::string& key, int fallback) const {
  auto it = options.find(key);
  long value = 0;
  if (it == options.end() || !ParseInt(it->second, &value)) return fallback;
  return static_cast<int>(value);
}

double UirControl::NumberOption(const std::string& key, double fallback) const {
  auto it = options.find(key);
  double value = 0;
  if (it == options.end() || !ParseDouble(it->second, &value)) return fallback;
  return value;
}

// Splits at each bar and keeps empty parts: "A||B" gives "A", "" and "B", and "A|" gives "A" and
// "". A missing or empty items= gives an empty list, not a list with one empty entry.
std::vector<std::string> UirControl::Items() const {
  std::vector<std::string> items;
  const std::string text = Option("items");
  if (text.empty()) return items;
  std::size_t start = 0;
  while (true) {
    std::size_t bar = text.find('|', start);
    items.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return items;
}

// With min=0 and max=10, 12 becomes 10 and -3 becomes 0. A missing limit is infinite, which leaves
// its side open.
double UirControl::Clamp(double value) const {
  const double low = NumberOption("min", -HUGE_VAL);
  const double high = NumberOption("max", HUGE_VAL);
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

// A text message without value= starts with its label. value="" counts as given, so the text is
// then empty.
std::string UirControl::InitialText() const {
  if (kind == CtrlKind::TextMsg && !options.count("value")) return Option("label");
  return Option("value");
}

// Null when the panel has no such control. The pointer leads into the controls vector, so adding
// to or moving that vector's contents can make it stale.
const UirControl* UirPanel::Find(int control) const {
  for (const auto& c : controls) {
    if (c.number == control) return &c;
  }
  return nullptr;
}

// Serves the parser too, as its test for a number already taken. The pointer leads into the panels
// vector and holds only while that vector is unchanged.
const UirPanel* UirFile::FindPanel(int number) const {
  for (const auto& p : panels) {
    if (p.number == number) return &p;
  }
  return nullptr;
}

const UirMenuBar* UirFile::FindMenuBar(int number) const {
  for (const auto& m : menuBars) {
    if (m.number == number) return &m;
  }
  return nullptr;
}

int ParseUir(const std::string& text, UirFile* out, std::string* error) {
  // Parsing into a local tree leaves *out untouched when the text is refused. With a null out the
  // text is only checked.
  UirFile parsed;
  Parser parser(&parsed, error);
  if (!parser.Run(text)) return UIE_NO_RESOURCE;
  if (out) *out = std::move(parsed);
  if (error) error->clear();
  return 0;
}

int ReadUirFile(const std::string& path, UirFile* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot open: " + std::strerror(errno);
    return UIE_NO_RESOURCE;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // bad() tells a read error from the normal end of the file. An empty file is no error and gives
  // an empty tree.
  if (in.bad()) {
    if (error) *error = path + ": cannot read";
    return UIE_NO_RESOURCE;
  }
  std::string reason;
  int result = ParseUir(text.str(), out, &reason);
  // Puts the path before the parser's "line N: ..." text; on success the message is cleared.
  if (error) *error = result == 0 ? std::string() : path + ": " + reason;
  return result;
}

// The cache owns the files, so callers must not delete what they get. Its key is the path as
// written: two spellings of one file are read and kept separately. A failure gives null, even when
// an earlier version is still held.
const UirFile* CachedUirFile(const std::string& path, std::string* error) {
  struct Entry {
    std::unique_ptr<UirFile> file;
    std::filesystem::file_time_type mtime;
    std::uintmax_t size = 0;
  };
  // Entries replaced after the file changed stay alive: callers may still hold their pointers.
  static std::map<std::string, Entry> cache;
  static std::vector<std::unique_ptr<UirFile>> replaced;
  std::error_code ec;
  // Time and size are taken before the read. If the file is written in between, the entry keeps
  // the older time, and the next call sees a difference and reads again.
  auto mtime = std::filesystem::last_write_time(path, ec);
  std::uintmax_t size = ec ? 0 : std::filesystem::file_size(path, ec);
  if (ec) {
    if (error) *error = path + ": cannot open: " + ec.message();
    return nullptr;
  }
  auto it = cache.find(path);
  if (it != cache.end() && it->second.size == size && it->second.mtime == mtime) {
    if (error) error->clear();
    return it->second.file.get();
  }
  auto file = std::make_unique<UirFile>();
  if (ReadUirFile(path, file.get(), error) != 0) return nullptr;
  // Reached only after a good read, so a refused file leaves the earlier entry in place. Moving
  // the unique_ptr does not move the UirFile itself, so pointers already handed out stay valid.
  Entry& entry = cache[path];
  if (entry.file) replaced.push_back(std::move(entry.file));
  entry.file = std::move(file);
  entry.mtime = mtime;
  entry.size = size;
  return entry.file.get();
}
