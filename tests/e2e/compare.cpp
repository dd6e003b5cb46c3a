/*
 * Checks a Pd run against the reference run: console lines first, then the samples of each
 * recorded voice through same_bits, whose result carries the text gtest prints on a mismatch.
 */
#include "compare.h"

#include "recorded.h"

#include <bit>
#include <cstdint>
#include <iomanip>

namespace e2e {

testing::AssertionResult same_bits(const std::vector<float> &recorded, const std::vector<float> &expected)
{
    if (recorded.size() != expected.size())
        return testing::AssertionFailure() << "length " << recorded.size() << ", expected " << expected.size();
    // Only the expected side is converted; the recording has already been through Pd's recorder.
    const std::vector<float> stored = pdrig::as_recorded(expected);
    size_t first = recorded.size(), count = 0;
    for (size_t i = 0; i < recorded.size(); ++i) {
        // Compared as integers, so identical NaNs match while 0.0 and -0.0 differ, the reverse of
        // a float ==.
        if (std::bit_cast<uint32_t>(recorded[i]) != std::bit_cast<uint32_t>(stored[i])) {
            if (!count++)
                first = i;
        }
    }
    if (!count)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << count << " samples differ, first at " << first << ": recorded "
                                       << std::setprecision(9) << recorded[first] << " (0x" << std::hex
                                       << std::bit_cast<uint32_t>(recorded[first]) << std::dec << "), expected "
                                       << stored[first] << " (0x" << std::hex << std::bit_cast<uint32_t>(stored[first])
                                       << ")";
}

void expect_same_run(const Scenario &s, const Result &pd, const Result &reference)
{
    EXPECT_EQ(pd.console, reference.console);
    // Fatal, because the loop indexes both lists with one k.
    ASSERT_EQ(pd.outputs.size(), reference.outputs.size());
    // Counts recorded voices only: if the second of three is unrecorded, the third reads
    // outputs[1].
    size_t k = 0;
    for (const auto &v : s.voices) {
        if (!v.record)
            continue;
        EXPECT_TRUE(same_bits(pd.outputs[k], reference.outputs[k]))
            << "[ondavi~ " << v.args << "] fed by input " << v.frequency << ", width " << v.width;
        ++k;
    }
}

}  // namespace e2e
