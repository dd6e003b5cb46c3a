// One end-to-end case: ondavi~ instances fed from input signals, messages at
// chosen samples, run once in the real Pd and once in this process through
// the host double, so that the two can be compared bit for bit.
#pragma once

#include "message.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace pdrig {
class WorkDir;
}

namespace e2e {

// One ondavi~ instance.
struct Voice {
    std::string args;    // creation arguments as typed, "saw 440 1104 0 1"
    int frequency = -1;  // input feeding the left inlet; -1: none (its scalar)
    int width = -1;      // input feeding the right inlet; -1: none (zeros)
    bool record = true;  // record its outlet (not for creations meant to fail)
    // With the creation flags -sync and -pm: the inputs feeding the master
    // inlet and the offset inlet; -1: none (zeros).
    int master = -1;
    int offset = -1;
};

// The inlets a voice's flags add after the three: the master's (-sync)
// and the offset's (-pm), -1 where the flag is not given.
struct FlagInlets {
    int master = -1;
    int offset = -1;
};
FlagInlets flag_inlets(const std::string &args);

// A message to voice `voice`, sent before the block that starts at `sample`.
struct Event {
    int sample;
    int voice;
    Message message;
};

struct Scenario {
    int length = 2048;
    int block = 64;
    int sample_rate = 44100;
    std::vector<std::vector<float>> inputs;
    std::vector<Voice> voices;
    std::vector<Event> events;  // at multiples of `block`; equal times keep their order
};

// A sample rate and block size to run a scenario at, as a test parameter.
struct Setting {
    int sample_rate;
    int block;
};
void PrintTo(const Setting &s, std::ostream *os);
// "44100Hz_block64", for parameterized test names.
std::string setting_name(const testing::TestParamInfo<Setting> &info);

struct Result {
    std::vector<std::vector<float>> outputs;  // the recorded voices, in order
    std::vector<std::string> console;         // the object's own console lines
};

// Runs the scenario in Pd.  The outputs are what [tabwrite~] stored.
Result run_in_pd(const Scenario &s, pdrig::WorkDir &dir);
// Runs it through the host double, block by block.  The outputs are exactly
// what the signal routine wrote.
Result run_reference(const Scenario &s);

// What the object posts when its class is loaded and its first instance
// builds the shared tables.
inline constexpr const char *kBanner =
    "ondavi~: ondavi signal generator. Using 1104 as the default maximum harmonics (to redefine "
    "compile with -DONDAVI_MAXHARMONICS=x flag).";
inline constexpr const char *kCreatingTables = "ondavi~: creating look up tables";
inline constexpr const char *kDeletingTables = "ondavi~: deleting look up tables";

// The lines the object posts: they start with "ondavi~: ", after an
// "error: " prefix for errors.
std::vector<std::string> object_lines(const std::vector<std::string> &console);

}  // namespace e2e
