/*
 * Turns one picture comparison into a gtest result whose failure text carries the measured
 * numbers.
 */
#include "tests/tools/StripsLookAlike.h"

::testing::AssertionResult StripsLookAlike(const Picture& actual, const Picture& expected) {
  // The 2 recurs in the failure text and in the name kStripShareBeyondTwo, so change them
  // together.
  const PictureDifference d = ComparePictures(actual, expected, 2);
  if (!d.SameSize) {
    return ::testing::AssertionFailure()
           << "sizes differ: " << actual.Width << " x " << actual.Height << " against "
           << expected.Width << " x " << expected.Height;
  }
  // Exceeding either limit fails; the printed allowance is cut to a whole number, so 15000 pixels
  // give 1.5, shown as 1.
  if (d.Largest > kStripStep || d.DifferingShare() > kStripShareBeyondTwo) {
    return ::testing::AssertionFailure()
           << d.Differing << " of " << d.Pixels << " pixels differ by more than 2 (at most "
           << static_cast<size_t>(kStripShareBeyondTwo * d.Pixels) << " may), the largest by "
           << d.Largest << " (at most " << kStripStep << " may)";
  }
  return ::testing::AssertionSuccess();
}
