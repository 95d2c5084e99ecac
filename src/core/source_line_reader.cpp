// The record line is parsed as SourceLine_Read(FILE*, ...) parses it with fscanf "%ld", "%lf" and
// sscanf "%lf %lf %lf %lf": the same characters taken, the same values, the same failures. A value
// in plain decimal notation that ends inside the block goes through std::from_chars, which rounds as
// strtod does; everything else (a sign "+", "nan", "inf", hexadecimal, a dangling exponent, a value
// beyond the double range, a value cut by the end of the block) is collected character by character
// as scanf collects it and converted with strtod in the "C" locale, as scanf converts it.
#include "core/source_line_reader.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#ifndef _WIN32
#include <locale.h>
#endif

#include "core/status.h"

SourceLineReader::SourceLineReader(std::size_t size) : blockSize(size > 0 ? size : 1) {}

SourceLineReader::~SourceLineReader() = default;

void SourceLineReader::Attach(FILE* stream, long firstLine) {
  file = stream;
  pos = end = nullptr;
  linesBefore = firstLine;
}

long SourceLineReader::Line() const {
  if (!block || !pos) return linesBefore;
  return linesBefore + static_cast<long>(std::count(static_cast<const char*>(block.get()), pos, '\n'));
}

bool SourceLineReader::SkipLine() {
  for (;;) {
    if (pos == end && !Fill()) return false;
    const auto* lineEnd = static_cast<const char*>(std::memchr(pos, '\n', static_cast<std::size_t>(end - pos)));
    if (lineEnd) {
      pos = lineEnd + 1;
      return true;
    }
    pos = end;
  }
}

bool SourceLineReader::AtEnd() { return pos == end && !Fill(); }

bool SourceLineReader::Failed() const { return file && std::ferror(file); }

bool SourceLineReader::Fill() {
  if (!file) return false;
  if (!block) {
    block.reset(new (std::nothrow) char[blockSize]);
    if (!block) return false;
  }
  // The block being dropped has been read to its end: its line feeds are behind us.
  if (pos) linesBefore += static_cast<long>(std::count(static_cast<const char*>(block.get()), end, '\n'));
  const std::size_t count = std::fread(block.get(), 1, blockSize, file);
  pos = block.get();
  end = pos + count;
  return count > 0;
}

namespace {

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsXDigit(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The "C" locale's classes, which the data files are written in.
bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsGraph(int c) { return c > ' ' && c < 0x7f; }
int Lower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

double StrtodC(const char* text, char** stop) {
#ifdef _WIN32
  static const _locale_t c = _create_locale(LC_NUMERIC, "C");
  return _strtod_l(text, stop, c);
#else
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c ? strtod_l(text, stop, c) : std::strtod(text, stop);
#endif
}

// The auxiliary text as a source of characters, as sscanf reads it.
class TextSource {
 public:
  TextSource(const char* text, std::string& scratch) : pos(text), end(text + std::strlen(text)), token(scratch) {}
  int Get() { return pos < end ? static_cast<unsigned char>(*pos++) : EOF; }
  void Unget() { --pos; }
  const char* Pos() const { return pos; }
  const char* End() const { return end; }
  void Skip(const char* to) { pos = to; }
  std::string& Token() { return token; }

 private:
  const char* pos;
  const char* end;
  std::string& token;
};

// scanf's "%lf" after its blanks: the characters it takes, then strtod of them. False where scanf
// fails; the characters taken stay taken, as with scanf.
template <class Source>
bool ScanDoubleSlowly(Source& source, double& value) {
  std::string& token = source.Token();
  token.clear();
  int c = source.Get();
  if (c == EOF) return false;
  std::size_t signs = 0;
  if (c == '-' || c == '+') {
    signs = 1;
    token.push_back(static_cast<char>(c));
    c = source.Get();
    if (c == EOF) return false;
  }
  // Takes the characters of `word` in any case, the first being `c`.
  auto takeWord = [&](const char* word) {
    for (const char* w = word;;) {
      token.push_back(static_cast<char>(c));
      if (*++w == '\0') return true;
      c = source.Get();
      if (c == EOF || Lower(c) != *w) return false;
    }
  };
  if (Lower(c) == 'n') {
    if (!takeWord("nan")) return false;
  } else if (Lower(c) == 'i') {
    if (!takeWord("inf")) return false;
    c = source.Get();
    if (c != EOF) {
      if (Lower(c) == 'i') {
        if (!takeWord("inity")) return false;
      } else {
        source.Unget();
      }
    }
  } else {
    int exponent = 'e';
    bool hex = false, digit = false, dot = false, power = false;
    if (c == '0') {
      token.push_back('0');
      c = source.Get();
      if (Lower(c) == 'x') {
        token.push_back(static_cast<char>(c));
        hex = true;
        exponent = 'p';
        c = source.Get();
      } else {
        digit = true;
      }
    }
    while (c != EOF) {
      if (IsDigit(c) || (!power && hex && IsXDigit(c))) {
        digit = true;
      } else if (power && token.back() == exponent && (c == '-' || c == '+')) {
      } else if (digit && !power && Lower(c) == exponent) {
        c = exponent;
        power = dot = true;
      } else if (!dot && c == '.') {
        dot = true;
      } else {
        source.Unget();
        break;
      }
      token.push_back(static_cast<char>(c));
      c = source.Get();
    }
    if (token.size() == signs || (hex && token.size() == 2 + signs)) return false;
  }
  char* stop = nullptr;
  const double converted = StrtodC(token.c_str(), &stop);
  if (stop == token.c_str()) return false;
  value = converted;
  return true;
}

constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The data files' own numbers, "[-]digits[.digits]" with at most 15 digits and no exponent, in
// integers: digits and a power of ten up to 10^22 are both exact doubles, and one division of exact
// values is rounded correctly, so the result is strtod's and from_chars'. False, taking nothing, for
// any other text, and when the number reaches `end` (it might go on beyond).
bool ParsePlainDecimal(const char*& p, const char* end, double& value) {
  // Far enough from the end of what is at hand, the digits are counted without checking for it: the
  // scan stops at the 17th digit at the latest.
  constexpr std::ptrdiff_t kLongest = 1 + 16 + 1 + 1;  // sign, 16 digits, point, what follows
  const char* q = p;
  const bool negative = *q == '-';
  if (negative) ++q;
  uint64_t digits = 0;
  int count = 0, decimals = 0;
  if (end - q > kLongest) {
    while (IsDigit(*q) && count <= 15) {
      digits = digits * 10 + static_cast<uint64_t>(*q++ - '0');
      ++count;
    }
    if (*q == '.') {
      ++q;
      while (IsDigit(*q) && count <= 15) {
        digits = digits * 10 + static_cast<uint64_t>(*q++ - '0');
        ++count;
        ++decimals;
      }
    }
  } else {
    while (q < end && IsDigit(*q)) {
      digits = digits * 10 + static_cast<uint64_t>(*q++ - '0');
      ++count;
    }
    if (q < end && *q == '.') {
      ++q;
      while (q < end && IsDigit(*q)) {
        digits = digits * 10 + static_cast<uint64_t>(*q++ - '0');
        ++count;
        ++decimals;
      }
    }
  }
  if (count == 0 || count > 15 || q == end || IsDigit(*q) || Lower(*q) == 'e' || Lower(*q) == 'x') return false;
  const double magnitude = static_cast<double>(digits) / kExactPowers[decimals];
  value = negative ? -magnitude : magnitude;
  p = q;
  return true;
}

// "%lf" from the next character, which is not a blank: plain decimal text that ends before the end of
// what is at hand is converted in integers or by std::from_chars; anything else the slow way.
template <class Source>
bool ScanDouble(Source& source, double& value) {
  const char* p = source.Pos();
  const char* end = source.End();
  if (p < end) {
    const char c = *p;
    if (IsDigit(c) || c == '.' || (c == '-' && end - p > 1 && (IsDigit(p[1]) || p[1] == '.'))) {
      if (ParsePlainDecimal(p, end, value)) {
        source.Skip(p);
        return true;
      }
      double parsed;
      const auto result = std::from_chars(p, end, parsed);
      // scanf takes a dangling exponent ("1e", "1e+") and a hexadecimal "0x" too: those go the slow way.
      if (result.ec == std::errc() && result.ptr < end && Lower(*result.ptr) != 'e' && Lower(*result.ptr) != 'x') {
        value = parsed;
        source.Skip(result.ptr);
        return true;
      }
    }
  }
  int c;
  while ((c = source.Get()) != EOF && IsSpace(c)) {
  }
  if (c == EOF) return false;
  source.Unget();
  return ScanDoubleSlowly(source, value);
}

// scanf's "%ld" at a character that is not a blank; the value is strtol's, which stops at the limits.
bool ScanLong(SourceLineReader& reader, long& value) {
  int c = reader.Get();
  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    c = reader.Get();
  }
  bool digits = false;
  uint64_t magnitude = 0;
  constexpr uint64_t kLimit = uint64_t{1} << 62;  // far beyond the 32 bits kept
  while (IsDigit(c)) {
    digits = true;
    if (magnitude < kLimit) magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
    c = reader.Get();
  }
  if (c != EOF) reader.Unget();
  if (!digits) return false;
  if (magnitude >= kLimit) magnitude = kLimit;
  value = negative ? -static_cast<long>(magnitude > INT64_MAX ? INT64_MAX : magnitude) : static_cast<long>(magnitude);
  return true;
}

}  // namespace

int SourceLine_Read(SourceLineReader& reader, SourceLine& line) {
  if (line.count < 0 || line.count > line.Capacity()) return ERR_BAD_ARGUMENT;

  int c;
  while ((c = reader.Get()) != EOF && !IsGraph(c)) {
  }
  if (c == EOF) return reader.Failed() ? ERR_READ_FAILED : ERR_UNEXPECTED_EOF;
  reader.Unget();

  long time = 0;
  if (!ScanLong(reader, time)) return ERR_READ_FAILED;
  if (time < INT32_MIN || time > INT32_MAX) return ERR_READ_FAILED;
  line.time = static_cast<int32_t>(time);

  double* values = line.values.data();
  for (int i = 0; i < line.count; ++i) {
    // Blanks and tabs only: a record's values must be on its own line.
    while ((c = reader.Get()) == ' ' || c == '\t') {
    }
    if (c != EOF) reader.Unget();
    if (c == EOF || c == '\n' || c == '\r') return ERR_READ_FAILED;
    if (!ScanDouble(reader, values[i])) return ERR_READ_FAILED;
  }

  // The rest of the line; what passes 255 characters is read and dropped so that it cannot be taken
  // for the next record.
  std::size_t length = 0;
  for (;;) {
    const char* p = reader.Pos();
    const char* end = reader.End();
    if (p == end) {
      if (reader.Get() == EOF) break;
      reader.Unget();
      continue;
    }
    const auto* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* stop = lineEnd ? lineEnd : end;
    const std::size_t take = std::min(static_cast<std::size_t>(stop - p), sizeof line.text - 1 - length);
    std::memcpy(line.text + length, p, take);
    length += take;
    reader.Skip(lineEnd ? lineEnd + 1 : end);
    if (lineEnd) break;
  }
  if (length > 0 && line.text[length - 1] == '\r') --length;
  line.text[length] = '\0';

  // Internal temperature, sample rate, depth and external temperature, as far as the text gives them.
  if (line.text[0] != '\0') {
    TextSource text(line.text, reader.Token());
    double* fields[] = {&line.intTemp, &line.sampleRate, &line.depth, &line.extTemp};
    for (double* field : fields) {
      while ((c = text.Get()) != EOF && IsSpace(c)) {
      }
      if (c == EOF) break;
      text.Unget();
      double value;
      if (!ScanDouble(text, value)) break;
      *field = value;
    }
  }

  if (reader.Failed()) return ERR_READ_FAILED;
  line.status = SUCCESS;
  return SUCCESS;
}
