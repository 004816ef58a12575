/*
 * Gives the program's version, from LYRAVOX_VERSION when the build defines it, and a build stamp
 * rebuilt from the compiler's __DATE__ and __TIME__ in month/day/year order.
 */
#include "io/version.h"

#include <cstdio>
#include <cstring>

#ifndef LYRAVOX_VERSION
#define LYRAVOX_VERSION "0.1.0"
#endif

namespace lyravox {

const char* ProgramVersion() { return LYRAVOX_VERSION; }

std::string BuildStamp() {
  // __DATE__ is "Mmm dd yyyy" (day space-padded), __TIME__ "hh:mm:ss".
  static const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const char* date = __DATE__;
  int month = 1;
  for (int m = 0; m < 12; ++m)
    if (std::strncmp(date, kMonths + 3 * m, 3) == 0) month = m + 1;
  int day = 0, year = 0;
  // Day and year follow the month name at offset 4; %d skips the padding space before a one-digit
  // day.
  std::sscanf(date + 4, "%d %d", &day, &year);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %s", month, day, year, __TIME__);
  return buf;
}

}  // namespace lyravox
