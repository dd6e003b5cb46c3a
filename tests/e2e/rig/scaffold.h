// The common shape of a test patch: inputs played from arrays, recordings,
// messages sent at chosen samples, and the write-out and quit at the end.
//
// Everything sits in a subpatch [pd main] (which holds a [block~ N] when the
// block size is not 64):
//
//   [loadbang] -> [t b b b], fired right to left:
//     right:  [read -resize in.wav in0 in1 ...( -> [soundfiler]
//     middle: [; pd dsp 1(
//     left:   [tabplay~ inK] and [tabwrite~ recK] for every input and
//             recording, and one [delay T 1 samp] for every message time and
//             for the end, all banged in the same logical instant so that
//             they start on the same block.
//   A message time T -> [t b b ...] -> its message boxes, in the order they
//   were added.  A delay of T samples, T a multiple of the block size, is
//   first seen by the block that starts at sample T.
//   The end, one block after the recordings are full and the last message
//   has gone -> [write -wave -bytes 4 out.wav rec0 rec1 ...( -> [soundfiler]
//           -> [; pd quit(
#pragma once

#include "canvas.h"
#include "pd_process.h"
#include "wav.h"

#include <map>
#include <string>
#include <vector>

namespace pdrig {

struct Output {
    RunResult run;
    Channels recordings;  // in the order of record()
};

class Scaffold {
public:
    // Records `length` samples; `block` is the block size of [pd main].
    explicit Scaffold(int length, int block = 64);

    // The canvas of [pd main], where the objects under test go.
    Canvas &main() { return main_; }
    // The top-level canvas, for further subpatches; [pd main] goes in last.
    Canvas &top() { return top_; }

    // An input signal of `length` samples (shorter ones are padded with 0);
    // returns its [tabplay~] box, whose outlet 0 plays it from sample 0.
    int input(std::vector<float> samples);
    // Records outlet `outlet` of `box`; returns the recording's index.
    int record(int box, int outlet = 0);
    // A message box that is sent at sample `sample` (0: before the first
    // block); returns the box for connecting its outlet.  Boxes for the same
    // sample are sent in the order they were added.
    int message(int sample, const std::string &text);

    // The whole patch as file lines.
    std::vector<std::string> lines() const;
    // Writes the inputs and the patch into dir, runs Pd at that rate and
    // reads the recordings back (none when Pd did not write them).
    Output run(const Host &host, const WorkDir &dir, int sample_rate, double timeout = 30) const;

    int length() const { return length_; }
    int block() const { return block_; }

private:
    int length_, block_;
    Canvas top_, main_;
    Channels inputs_;
    std::vector<int> players_;
    std::vector<int> recorders_;
    std::map<int, std::vector<int>> messages_;  // sample -> message boxes
};

}  // namespace pdrig
