/*
 * Builds a Pd patch in memory and runs it. input(), record() and message() add boxes to main_ at
 * once and remember their numbers. lines() then works on copies of both canvases, adding the start
 * sequence, the timed messages and the shutdown, and run() writes the result into a work
 * directory, starts Pd and reads the recordings back. Position ties arrays to files: inK is
 * channel K of in.wav, and recK is channel K of out.wav.
 */
#include "scaffold.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace pdrig {

namespace {

// [soundfiler] reads and writes at most 64 channels per file.
constexpr size_t kMaxChannels = 64;

// Each name gets a leading space, so the result can be appended straight to a message: "in" with a
// count of 2 gives " in0 in1", and a count of 0 gives nothing.
std::string numbered(const std::string &prefix, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += " " + prefix + std::to_string(i);
    return out;
}

// [t b b ... b] with n outlets.
std::string bangs(size_t n)
{
    std::string out = "t";
    for (size_t i = 0; i < n; ++i)
        out += " b";
    return out;
}

}  // namespace

Scaffold::Scaffold(int length, int block) : length_(length), block_(block)
{
    if (length <= 0 || block <= 0)
        throw std::invalid_argument("Scaffold: length and block must be > 0");
}

int Scaffold::input(std::vector<float> samples)
{
    if (inputs_.size() == kMaxChannels)
        throw std::length_error("Scaffold: too many inputs");
    if (samples.size() > static_cast<size_t>(length_))
        throw std::length_error("Scaffold: input too long");
    // Padding gives every input the same length, which write_wav() insists on.
    samples.resize(static_cast<size_t>(length_), 0.0f);
    const std::string name = "in" + std::to_string(inputs_.size());
    inputs_.push_back(std::move(samples));
    // No size is needed here, because the read message's -resize fits the array to the file.
    main_.obj("table " + name);
    players_.push_back(main_.obj("tabplay~ " + name));
    return players_.back();
}

int Scaffold::record(int box, int outlet)
{
    if (recorders_.size() == kMaxChannels)
        throw std::length_error("Scaffold: too many recordings");
    const std::string name = "rec" + std::to_string(recorders_.size());
    // This array does need its size: [tabwrite~] stops at the end of the array, which is what
    // limits a recording to length_ samples.
    main_.obj("table " + name + " " + std::to_string(length_));
    recorders_.push_back(main_.obj("tabwrite~ " + name));
    main_.connect(box, outlet, recorders_.back(), 0);
    return static_cast<int>(recorders_.size()) - 1;
}

int Scaffold::message(int sample, const std::string &text)
{
    if (sample < 0)
        throw std::invalid_argument("Scaffold: negative message time");
    int box = main_.msg(text);
    messages_[sample].push_back(box);
    return box;
}

std::vector<std::string> Scaffold::lines() const
{
    // Working on copies lets lines() be called repeatedly without the start and stop boxes piling
    // up in the members.
    Canvas top = top_;
    Canvas main = main_;
    if (block_ != 64)
        main.obj("block~ " + std::to_string(block_));

    // Outlet 2 fires first and outlet 0 last, so the arrays are loaded before DSP goes on and
    // before the players are banged.
    int start = main.obj("t b b b");
    main.connect(main.obj("loadbang"), 0, start, 0);
    if (!inputs_.empty()) {
        int read = main.msg("read -resize in.wav" + numbered("in", inputs_.size()));
        main.connect(start, 2, read, 0);
        main.connect(read, 0, main.obj("soundfiler"), 0);
    }
    main.connect(start, 1, main.msg("; pd dsp 1"), 0);
    for (int box : players_)
        main.connect(start, 0, box, 0);
    for (int box : recorders_)
        main.connect(start, 0, box, 0);

    for (const auto &[sample, boxes] : messages_) {
        int delay = main.obj("delay " + std::to_string(sample) + " 1 samp");
        // With boxes {7, 9} this is "t b b": box 7 goes on outlet 1 and box 9 on outlet 0, so 7 is
        // sent first.
        int fan = main.obj(bangs(boxes.size()));
        main.connect(start, 0, delay, 0);
        main.connect(delay, 0, fan, 0);
        // A trigger fires its outlets right to left: the first box added
        // hangs on the rightmost outlet.
        for (size_t i = 0; i < boxes.size(); ++i)
            main.connect(fan, static_cast<int>(boxes.size() - 1 - i), boxes[i], 0);
    }

    // The end: one block after every recording is full and the last message
    // sent, in whole blocks of the slower of Pd's tick and [pd main].
    const int unit = block_ > 64 ? block_ : 64;
    // The + 1 counts the message's own sample, so a message at 512 makes at least 513 samples
    // necessary.
    const int last = messages_.empty() ? length_ : std::max(length_, messages_.rbegin()->first + 1);
    // Rounds up to a whole unit and adds one more. With unit 64, last = 300 gives 320 + 64 = 384,
    // and last = 513 gives 576 + 64 = 640.
    const int end = (last + unit - 1) / unit * unit + unit;
    int stop = main.obj("delay " + std::to_string(end) + " 1 samp");
    int quit = main.msg("; pd quit");
    main.connect(start, 0, stop, 0);
    if (recorders_.empty()) {
        main.connect(stop, 0, quit, 0);
    } else {
        int write = main.msg("write -wave -bytes 4 out.wav" + numbered("rec", recorders_.size()));
        int writer = main.obj("soundfiler");
        main.connect(stop, 0, write, 0);
        main.connect(write, 0, writer, 0);
        // [soundfiler] sends the sample count once the file is written.
        main.connect(writer, 0, quit, 0);
    }
    top.subpatch("main", main);
    return top.lines();
}

Output Scaffold::run(const Host &host, const WorkDir &dir, int sample_rate, double timeout) const
{
    // Same condition as the read message in lines(): the patch asks for in.wav exactly when there
    // are inputs.
    if (!inputs_.empty())
        write_wav(dir.file("in.wav"), inputs_, sample_rate);
    write_lines(dir.file("patch.pd"), lines());
    Output out;
    out.run = run_pd(host, dir.file("patch.pd"), sample_rate, timeout);
    // Without an out.wav the recordings stay empty, so check their count before indexing.
    if (!recorders_.empty() && std::filesystem::exists(dir.file("out.wav")))
        out.recordings = read_wav(dir.file("out.wav"));
    return out;
}

}  // namespace pdrig
