// The Pd side of a scenario: one patch with every voice, its inputs and its
// recording, and a message box for every event.
#include "pd_rig.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace e2e {

void PrintTo(const Setting &s, std::ostream *os) { *os << s.sample_rate << " Hz, block " << s.block; }

// Googletest allows only letters, digits and underscores in these names, so PrintTo()'s text would
// not do.
std::string setting_name(const testing::TestParamInfo<Setting> &info)
{
    return std::to_string(info.param.sample_rate) + "Hz_block" + std::to_string(info.param.block);
}

// Only the leading flag words count: the scan stops at the first word that is not a known flag,
// and -fine is passed over because it adds no inlet. Inlets 0 to 2 always exist, so "-sync -pm
// saw" gives {3, 4}, "-pm saw" gives {-1, 3} and "saw -pm" gives {-1, -1}.
FlagInlets flag_inlets(const std::string &args)
{
    bool sync = false, pm = false;
    size_t at = 0;
    while (at < args.size()) {
        // For the last word find() returns npos, which min() turns into the end of the string; at
        // then passes the size and the loop ends.
        const size_t end = std::min(args.find(' ', at), args.size());
        const std::string word = args.substr(at, end - at);
        if (word == "-sync")
            sync = true;
        else if (word == "-pm")
            pm = true;
        else if (word != "-fine")
            break;
        at = end + 1;
    }
    return {sync ? 3 : -1, pm ? (sync ? 4 : 3) : -1};
}

std::vector<std::string> object_lines(const std::vector<std::string> &console)
{
    std::vector<std::string> out;
    for (const auto &line : console)
        if (line.starts_with("ondavi~: ") || line.starts_with("error: ondavi~: "))
            out.push_back(line);
    return out;
}

Result run_in_pd(const Scenario &s, pdrig::WorkDir &dir)
{
    pdrig::Scaffold patch(s.length, s.block);
    std::vector<int> players;
    for (const auto &in : s.inputs)
        players.push_back(patch.input(in));

    std::vector<int> boxes;
    for (const auto &v : s.voices) {
        int box = patch.main().obj("ondavi~ " + v.args);
        if (v.frequency >= 0)
            patch.main().connect(players.at(v.frequency), 0, box, 0);
        // The right inlet is number 2; inlet 1 gets no input signal here and is reached only by
        // events.
        if (v.width >= 0)
            patch.main().connect(players.at(v.width), 0, box, 2);
        const FlagInlets flags = flag_inlets(v.args);
        // An input is connected only if the voice's arguments also create the inlet for it.
        if (v.master >= 0 && flags.master >= 0)
            patch.main().connect(players.at(v.master), 0, box, flags.master);
        if (v.offset >= 0 && flags.offset >= 0)
            patch.main().connect(players.at(v.offset), 0, box, flags.offset);
        // Unrecorded voices leave no gap in the outputs: if only the second of three is
        // unrecorded, the third is output 1.
        if (v.record)
            patch.record(box);
        // Every voice is kept here, recorded or not, so that an event's voice number indexes this
        // list directly.
        boxes.push_back(box);
    }
    for (const auto &e : s.events)
        patch.main().connect(patch.message(e.sample, e.message.text()), 0, boxes.at(e.voice), e.message.inlet);

    pdrig::Output out = patch.run(pdrig::Host::from_build(), dir, s.sample_rate);
    // ADD_FAILURE() does not end the function, so a result is still returned and may hold no
    // outputs.
    if (!out.run.finished || out.run.exit_status != 0) {
        dir.keep();
        ADD_FAILURE() << "pd did not finish cleanly in " << dir.path();
    }
    return {std::move(out.recordings), object_lines(out.run.console)};
}

}  // namespace e2e
