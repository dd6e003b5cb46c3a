// Bit-for-bit comparison of a Pd recording with the reference output, after
// the reference has gone through what [tabwrite~] does to a sample.
#pragma once

#include "scenario.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {

// Success when the recording holds exactly the bits of as_recorded(expected);
// otherwise names the first differing sample and how many differ.
testing::AssertionResult same_bits(const std::vector<float> &recorded, const std::vector<float> &expected);

// Every recorded voice of Pd's run against the reference's, bit for bit,
// and the object's console lines of both, line for line.
void expect_same_run(const Scenario &s, const Result &pd, const Result &reference);

}  // namespace e2e
