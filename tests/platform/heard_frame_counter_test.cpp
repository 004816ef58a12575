#include <gtest/gtest.h>

#include "platform/audio/heard_frame_counter.h"

namespace lyravox {
namespace {

TEST(HeardFrameCounter, MeasuredThenAdvancedWithTheClockNeverBack) {
  HeardFrameCounter c;
  c.Start(44100, 1000);
  EXPECT_EQ(c.Heard(500000), 0);
  c.Wrote(44100, 4410, 1000);  // one second handed over, 0.1 s still queued
  EXPECT_EQ(c.Heard(1000), 39690);
  EXPECT_EQ(c.Heard(51000), 39690 + 2205);  // 50 ms later
  EXPECT_EQ(c.Heard(10000000), 44100);      // never past what was written
  // A later measurement behind the extrapolated count does not take it back.
  c.Wrote(441, 8820, 10000000);
  EXPECT_EQ(c.Heard(10000000), 44100);
  EXPECT_EQ(c.Heard(10100000), 44100);  // 35721 + 4410 is still behind
  EXPECT_EQ(c.Heard(10300000), 44541);
  c.Wrote(44100, 44100, 20000000);
  c.Flushed(20000000);  // what the device held counts as heard
  EXPECT_EQ(c.Heard(20000000), 88641);
  // A device that could not tell its delay: the count goes on from the last
  // measurement, now up to the larger amount written.
  c.Wrote(4410, 4410, 21000000);
  c.Wrote(4410, -1, 21050000);
  EXPECT_EQ(c.Heard(21050000), 88641 + 2205);
  EXPECT_EQ(c.Heard(21200000), 88641 + 8820);
  c.Start(48000, 30000000);
  EXPECT_EQ(c.Heard(40000000), 0);
}

}  // namespace
}  // namespace lyravox
