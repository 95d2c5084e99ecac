/* The floor of marsolt-cli convert: a plain C program that only writes the records of a data file,
   each as "%ld" and one "\t%.5lf" per value with fprintf on a default stdio stream, and times that.
   The records are read from the data file first, a batch at a time, outside the time measured.

   usage: convert_floor DATA_FILE OUTPUT
   Prints "RECORDS records of VALUES values written in SECONDS s (CPU s of processor)". The number of values per record is
   the smallest number of fields on a record line, less the time (lines with auxiliary text have more). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define BATCH 20000
#define MAX_VALUES 512
#define LINE_SIZE 65536

static double Clock(clockid_t clock) {
  struct timespec t;
  clock_gettime(clock, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}
static double Now(void) { return Clock(CLOCK_MONOTONIC); }
static double Cpu(void) { return Clock(CLOCK_PROCESS_CPUTIME_ID); }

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
  static double values[BATCH][MAX_VALUES];
  static long times[BATCH];
  double numbers[MAX_VALUES + 1];
  FILE* in;
  FILE* out;
  long records = 0;
  int count = MAX_VALUES, n, i, k;
  double seconds = 0.0, cpuSeconds = 0.0, start, cpuStart;
  long headerEnd;

  if (argc != 3 || !(in = fopen(argv[1], "r"))) {
    fprintf(stderr, "usage: convert_floor DATA_FILE OUTPUT\n");
    return 2;
  }
  /* The header ends with the bin-size line. */
  while (fgets(line, sizeof line, in) && !strstr(line, "; acquisition binsize")) {
  }
  headerEnd = ftell(in);
  for (i = 0; i < 200 && fgets(line, sizeof line, in); ++i) {
    n = Numbers(line, numbers, MAX_VALUES + 1);
    if (n > 1 && n - 1 < count) count = n - 1;
  }
  if (i == 0) {
    fprintf(stderr, "convert_floor: no records in %s\n", argv[1]);
    return 1;
  }
  fseek(in, headerEnd, SEEK_SET);
  if (!(out = fopen(argv[2], "w"))) {
    perror(argv[2]);
    return 1;
  }
  for (;;) {
    for (n = 0; n < BATCH && fgets(line, sizeof line, in); ++n) {
      Numbers(line, numbers, count + 1);
      times[n] = (long)numbers[0];
      memcpy(values[n], numbers + 1, sizeof(double) * (size_t)count);
    }
    if (n == 0) break;
    start = Now();
    cpuStart = Cpu();
    for (i = 0; i < n; ++i) {
      fprintf(out, "%ld", times[i]);
      for (k = 0; k < count; ++k) fprintf(out, "\t%.5lf", values[i][k]);
      fputc('\n', out);
    }
    seconds += Now() - start;
    cpuSeconds += Cpu() - cpuStart;
    records += n;
  }
  start = Now();
  cpuStart = Cpu();
  fclose(out);
  seconds += Now() - start;
  cpuSeconds += Cpu() - cpuStart;
  fclose(in);
  printf("%ld records of %d values written in %.6f s (%.6f s of processor)\n", records, count, seconds, cpuSeconds);
  return 0;
}
