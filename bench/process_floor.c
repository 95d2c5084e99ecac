/* The floor of marsolt-cli process: a plain C program that does the least the job needs. It reads the
   record lines of a data file (strtod), takes a fixed temperature-salinity correction off every value,
   and writes a CSV line per record: the time, each value with ",%.6f", one flag ",1" per value and a
   summary ",1", with fprintf on a default stdio stream. It times the whole of it, reading included.

   usage: process_floor DATA_FILE OUTPUT
   Prints "RECORDS records of VALUES values processed in SECONDS s (CPU s of processor)". The number of
   values per record is the smallest number of fields on a record line, less the time. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define MAX_VALUES 512
#define LINE_SIZE 65536

static double Clock(clockid_t clock) {
  struct timespec t;
  clock_gettime(clock, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* Numbers at the start of `line`, up to `max`, into `numbers`. */
static int Numbers(const char* line, double* numbers, int max) {
  int count = 0;
  char* end;
  while (count < max) {
    double value = strtod(line, &end);
    if (end == line) break;
    numbers[count++] = value;
    line = end;
  }
  return count;
}

int main(int argc, char** argv) {
  static char line[LINE_SIZE];
  double numbers[MAX_VALUES + 1];
  double correction[MAX_VALUES];
  FILE* in;
  FILE* out;
  long records = 0, headerEnd;
  int count = MAX_VALUES, n, i;
  double start, cpuStart;

  if (argc != 3 || !(in = fopen(argv[1], "r")) || !(out = fopen(argv[2], "w"))) {
    fprintf(stderr, "usage: process_floor DATA_FILE OUTPUT\n");
    return 2;
  }
  while (fgets(line, sizeof line, in) && !strstr(line, "; acquisition binsize")) {
  }
  headerEnd = ftell(in);
  for (i = 0; i < 200 && fgets(line, sizeof line, in); ++i) {
    n = Numbers(line, numbers, MAX_VALUES + 1);
    if (n > 1 && n - 1 < count) count = n - 1;
  }
  fseek(in, headerEnd, SEEK_SET);
  for (i = 0; i < count; ++i) correction[i] = 0.0005 * (i % 7);

  start = Clock(CLOCK_MONOTONIC);
  cpuStart = Clock(CLOCK_PROCESS_CPUTIME_ID);
  while (fgets(line, sizeof line, in)) {
    n = Numbers(line, numbers, count + 1);
    if (n < count + 1) continue;
    fprintf(out, "%ld", (long)numbers[0]);
    for (i = 0; i < count; ++i) fprintf(out, ",%.6f", numbers[i + 1] - correction[i]);
    for (i = 0; i < count; ++i) fputs(",1", out);
    fputs(",1\n", out);
    ++records;
  }
  if (fclose(out) != 0) return 1;
  printf("%ld records of %d values processed in %.6f s (%.6f s of processor)\n", records, count,
         Clock(CLOCK_MONOTONIC) - start, Clock(CLOCK_PROCESS_CPUTIME_ID) - cpuStart);
  fclose(in);
  return 0;
}
