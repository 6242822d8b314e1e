/*
 * Runs small lambdas through RunReportingErrors with stderr captured, checking that a thrown
 * decode error becomes one prefixed line and status 1.
 */
#include <gtest/gtest.h>

#include "app/Program.h"
#include "texture/JpegDecodeError.h"

namespace {

TEST(Program, AnErrorEscapingTheRunIsOneLineOnStderrAndStatusOne) {
  testing::internal::CaptureStderr();
  const int status = RunReportingErrors(
      []() -> int { throw JpegDecodeError("Corrupt JPEG data: premature end of data segment"); });
  // Fetching the text also ends the capture, so stderr works again for later tests.
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(said, "Test Particules: Corrupt JPEG data: premature end of data segment\n");
}

TEST(Program, ARunThatEndsNormallyKeepsItsStatus) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunReportingErrors([] { return 0; }), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
