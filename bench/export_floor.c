/* The floor of marsolt-cli export --format netcdf: a plain C program that does the least the job needs.
   It reads the record lines of a data file with fgets and strtod and writes their numbers into one
   NetCDF-4 variable values(time, column) beside time(time), a chunk of 4096 records at a time, with the
   same library. Its peak memory is what the library and a chunk cost; the benchmark measures it from
   outside.

   usage: export_floor DATA_FILE OUTPUT
   Prints "RECORDS records of COLUMNS values written in SECONDS s". */
#include <netcdf.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define CHUNK 4096
#define MAX_COLUMNS 512
#define LINE_SIZE 65536

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static int Fail(int status) {
  fprintf(stderr, "export_floor: %s\n", nc_strerror(status));
  return 1;
}

int main(int argc, char** argv) {
  static char line[LINE_SIZE];
  static double values[CHUNK * MAX_COLUMNS];
  static double times[CHUNK];
  FILE* in;
  int id, dims[2], timeVar, valuesVar, status, columns = 0;
  size_t start[2] = {0, 0}, count[2], chunks[2];
  long records = 0;
  int n = 0;
  double began;

  if (argc != 3 || !(in = fopen(argv[1], "r"))) {
    fprintf(stderr, "usage: export_floor DATA_FILE OUTPUT\n");
    return 2;
  }
  began = Now();
  while (fgets(line, sizeof line, in) && !strstr(line, "; acquisition binsize")) {
  }
  /* The columns: the numbers of the shortest of the first lines, less the time. */
  {
    long at = ftell(in);
    int i;
    columns = MAX_COLUMNS;
    for (i = 0; i < 200 && fgets(line, sizeof line, in); ++i) {
      char* p = line;
      char* end;
      int k = 0;
      strtod(p, &end);
      p = end;
      for (;;) {
        strtod(p, &end);
        if (end == p) break;
        p = end;
        ++k;
      }
      if (k > 0 && k < columns) columns = k;
    }
    fseek(in, at, SEEK_SET);
  }
  if ((status = nc_create(argv[2], NC_NETCDF4 | NC_CLOBBER, &id)) != NC_NOERR) return Fail(status);
  if ((status = nc_def_dim(id, "time", NC_UNLIMITED, &dims[0])) != NC_NOERR ||
      (status = nc_def_dim(id, "column", (size_t)columns, &dims[1])) != NC_NOERR ||
      (status = nc_def_var(id, "time", NC_DOUBLE, 1, dims, &timeVar)) != NC_NOERR ||
      (status = nc_def_var(id, "values", NC_DOUBLE, 2, dims, &valuesVar)) != NC_NOERR) {
    return Fail(status);
  }
  chunks[0] = CHUNK;
  chunks[1] = (size_t)columns;
  if ((status = nc_def_var_chunking(id, timeVar, NC_CHUNKED, chunks)) != NC_NOERR ||
      (status = nc_def_var_chunking(id, valuesVar, NC_CHUNKED, chunks)) != NC_NOERR ||
      (status = nc_enddef(id)) != NC_NOERR) {
    return Fail(status);
  }
  for (;;) {
    int more = fgets(line, sizeof line, in) != NULL;
    if (more) {
      char* p = line;
      char* end;
      int k;
      times[n] = strtod(p, &end) / 1000.0;
      p = end;
      for (k = 0; k < columns; ++k) {
        values[n * columns + k] = strtod(p, &end);
        p = end;
      }
      ++n;
    }
    if (n == CHUNK || (!more && n > 0)) {
      count[0] = (size_t)n;
      count[1] = (size_t)columns;
      if ((status = nc_put_vara_double(id, timeVar, start, count, times)) != NC_NOERR ||
          (status = nc_put_vara_double(id, valuesVar, start, count, values)) != NC_NOERR) {
        return Fail(status);
      }
      start[0] += (size_t)n;
      records += n;
      n = 0;
    }
    if (!more) break;
  }
  if ((status = nc_close(id)) != NC_NOERR) return Fail(status);
  fclose(in);
  printf("%ld records of %d values written in %.6f s\n", records, columns, Now() - began);
  return 0;
}
