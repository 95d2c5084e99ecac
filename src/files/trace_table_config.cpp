/*
 * Reads the pieces of a configuration file from the stream's current position, so the calls must
 * follow the order of the file. ReadTraceWords builds on ScanWord, and the colour word it yields
 * is in the form ColorOfWord takes.
 */
#include "files/trace_table_config.h"

#include <cctype>

#include "core/colors.h"
#include "core/text_utils.h"

int ScanWord(FILE* stream, char* buffer, int size, NulBytes nul) {
  int c = std::getc(stream);
  while (c != EOF && std::isspace(c)) c = std::getc(stream);
  if (c == EOF) return 0;
  int length = 0;
  bool tooLong = false;
  while (c != EOF && !std::isspace(c)) {
    if (c == '\0' && nul == NulBytes::Refuse) {
      tooLong = true;
    } else if (length < size - 1) {
      buffer[length++] = static_cast<char>(c);
    } else {
      tooLong = true;
    }
    c = std::getc(stream);
  }
  // The blank that ended the word goes back, so a line feed there is still in the stream for
  // whatever reads next.
  if (c != EOF) std::ungetc(c, stream);
  buffer[length] = '\0';
  return tooLong ? -1 : 1;
}

bool ReadTraceWords(FILE* stream, char* name, int nameSize, char colorWord[kColorWordSize], NulBytes nul) {
  return ScanWord(stream, name, nameSize, nul) == 1 && ScanWord(stream, colorWord, kColorWordSize, nul) == 1;
}

int ColorOfWord(const char* word, int defaultColor) {
  if (stricmp(word, "default") == 0) return defaultColor;
  int color = ColorNum(word);
  return color < 0 ? ColorNum("Black") : color;
}

bool ReadNumbers(FILE* stream, double values[], int count) {
  for (int i = 0; i < count; ++i) {
    if (std::fscanf(stream, "%lf", &values[i]) != 1) return false;
  }
  return true;
}

int ReadTempBins(FILE* stream, int maxBins, int32_t* count, double bins[]) {
  int read = 0;
  int found = std::fscanf(stream, "%d", &read);
  ignore(stream, '\n');
  // A table larger than the bins kept cannot be read.
  if (found != 1 || read < 0 || read > maxBins) return ERR_CFG_TEMP_BIN_COUNT;
  *count = read;
  // A fault in here leaves *count at the announced number: with 5 announced and 3 readable,
  // bins[3] is 0 and bins[4] keeps its old value.
  for (int j = 0; j < read; ++j) {
    bins[j] = 0.0;
    if (std::fscanf(stream, "%lf", &bins[j]) != 1) return ERR_CFG_TEMP_BINS;
  }
  ignore(stream, '\n');
  return SUCCESS;
}
