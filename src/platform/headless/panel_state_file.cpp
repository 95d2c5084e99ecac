/*
 * Turns a list of states into a text file and back, without interpreting the lines inside a state.
 * Write puts out a fixed first line, then a head line, the stored lines and "end" for each state;
 * Read checks the same frame and collects what lies between. Quote and Split are counterparts:
 * what Quote makes of a text, Split returns as one word. The functions share no state beyond the
 * fixed first line.
 */
#include "platform/headless/panel_state_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/platform.h"

namespace {
// Read compares the first line with this exactly, so changing it makes existing files unreadable.
const char* const kMagic = "marsolt panel state 1";
}

std::string PanelStateFile::Quote(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      // Line breaks must be escaped because Read cuts the file at each newline.
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      default: quoted.push_back(c);
    }
  }
  quoted.push_back('"');
  return quoted;
}

// A quote opens a quoted text only at the start of a word. An empty "" still yields a word, so an
// empty text keeps its line's word count. After false, words may hold the part already split.
bool PanelStateFile::Split(const std::string& line, std::vector<std::string>* words) {
  words->clear();
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] != '"') {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word.push_back(line[i++]);
      words->push_back(word);
      continue;
    }
    ++i;
    bool closed = false;
    while (i < line.size()) {
      char c = line[i++];
      if (c == '"') {
        closed = true;
        break;
      }
      if (c != '\\') {
        word.push_back(c);
        continue;
      }
      if (i >= line.size()) return false;
      char e = line[i++];
      if (e == 'n') {
        word.push_back('\n');
      } else if (e == 'r') {
        word.push_back('\r');
      } else if (e == '"' || e == '\\') {
        word.push_back(e);
      } else {
        return false;
      }
    }
    if (!closed) return false;
    words->push_back(word);
  }
  return true;
}

int PanelStateFile::Read(const std::string& path, std::vector<State>* states) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return UIE_FILE_FAILED;
  std::string line;
  if (!std::getline(in, line) || line != kMagic) return UIE_FILE_FAILED;
  std::vector<State> read;
  bool inState = false;
  while (std::getline(in, line)) {
    if (!inState) {
      std::vector<std::string> words;
      // Blank lines are skipped only between states; inside one they are stored.
      if (line.empty()) continue;
      if (!Split(line, &words) || words.size() != 3 || words[0] != "state") return UIE_FILE_FAILED;
      char* end = nullptr;
      long index = std::strtol(words[1].c_str(), &end, 10);
      if (words[1].empty() || *end != '\0') return UIE_FILE_FAILED;
      read.push_back(State{static_cast<int>(index), words[2], {}});
      inState = true;
    } else if (line == "end") {
      inState = false;
    } else {
      read.back().lines.push_back(line);
    }
  }
  // A file that ends before "end" is refused as cut off, and *states is then unchanged.
  if (inState || in.bad()) return UIE_FILE_FAILED;
  *states = std::move(read);
  return 0;
}

int PanelStateFile::Write(const std::string& path, const std::vector<State>& states) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return UIE_FILE_FAILED;
  bool ok = std::fprintf(out, "%s\n", kMagic) > 0;
  for (const State& state : states) {
    ok = ok && std::fprintf(out, "state %d %s\n", state.index, state.panel.c_str()) > 0;
    // Written whole: a text recalled with a NUL byte in it must not be cut there, which would leave
    // its quotes open and the file unreadable.
    for (const std::string& line : state.lines) {
      ok = ok && std::fwrite(line.data(), 1, line.size(), out) == line.size() && std::fputc('\n', out) != EOF;
    }
    ok = ok && std::fputs("end\n", out) >= 0;
  }
  // fclose comes first so the file is closed even after a failed write; it can also report errors
  // of data still buffered.
  ok = std::fclose(out) == 0 && ok;
  return ok ? 0 : UIE_FILE_FAILED;
}
