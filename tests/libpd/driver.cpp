// Many Pd instances on many threads in one process, as plug-in hosts embed
// Pd with libpd (PDINSTANCE, PDTHREADS), each playing ondavi~ while the
// others open and close their patches and create and delete ondavi~ objects
// by messages.
//
//   ondavi_libpd_driver alone N FILE     each of the scripts 0 .. N-1 played
//                                        alone, its digest written to FILE
//   ondavi_libpd_driver together N FILE  the scripts 0 .. N-1 played at once,
//                                        one Pd instance and thread each; every
//                                        digest must equal FILE's
//
// A script is an instance's 2000 blocks of 64 samples in cycles of 250: at
// the start of a cycle it opens its voices patch (every waveform, exact and
// approximate, swept in frequency, the pulses with an audio-rate width), at a
// block of its own it closes it again; in between it sends the voices
// messages, and it creates a few ondavi~ objects in a patch it keeps open by
// messages to that patch's canvas and deletes them again with "clear", twice a
// cycle, once near its close.  Every instance's schedule is its own, but all
// close their voices in the second half of a cycle and all have deleted
// everything by its end, so that the tables are freed and built again while
// the others play, and creations meet deletions in other instances.  The
// threads meet at each cycle's start, as audio threads run at one pace.
//
// What Pd itself requires is serialised, and nothing more: libpd_openfile
// takes Pd's global lock; creating objects by messages, which is not safe in
// two instances at once, takes the driver's creation lock; deleting, other
// messages and the blocks run under each instance's own lock only.
//
// The console is collected from every instance: after the last block the
// tables must have been built as often as freed, the last table line being
// the teardown.  The driver registers the class with ondavi_tilde_setup(), as
// hosts that bundle the object do, or (built with ONDAVI_DRIVER_LOADS) has
// libpd's loader load the object from the folder in ONDAVI_OBJECT_DIR, by
// opening the voices patch once before the instances play.  Loaded instead
// by the first instance's first patch while the others play and patch, it
// crashed Pd in about one run of twenty (a null signal in dac~'s DSP set-up,
// in Pd's DSP rebuild after the load), with nothing of the object's own in
// ThreadSanitizer's reports: Pd's loader suspends and resumes DSP through a
// state that all instances share.
#include "z_libpd.h"

#include <algorithm>
#include <barrier>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef ONDAVI_DRIVER_LOADS
extern "C" void ondavi_tilde_setup(void);
#endif

namespace {

constexpr int kBlocks = 2000;
constexpr int kCycle = 250;
constexpr int kRate = 48000;
constexpr int kChannels = 16;  // 12 voices, 4 made by messages

// The voices patch: a frequency sweep from 25 Hz to 12 kHz and an audio-rate
// width from -0.3 to 1.1, every waveform exact and approximate, one channel
// each; a receiver for the driver's messages into the first voice.
const char *const kVoices = R"(#N canvas 0 0 600 400 12;
#X obj 10 10 phasor~ 0.53;
#X obj 10 40 *~ 11975;
#X obj 10 70 +~ 25;
#X obj 200 10 osc~ 7.3;
#X obj 200 40 *~ 0.7;
#X obj 200 70 +~ 0.4;
#X obj 10 110 ondavi~ saw 0 1104 0 0;
#X obj 10 140 ondavi~ rsaw 0 1104 0 0;
#X obj 10 170 ondavi~ square 0 1104 0 0;
#X obj 10 200 ondavi~ triangle 0 1104 0 0;
#X obj 10 230 ondavi~ sawtriangle 0 1104 0 0;
#X obj 10 260 ondavi~ pulse 0 1104 0 0;
#X obj 300 110 ondavi~ saw 0 1104 0 1;
#X obj 300 140 ondavi~ rsaw 0 300 0 1;
#X obj 300 170 ondavi~ square 0 1104 9000 1;
#X obj 300 200 ondavi~ triangle 0 1104 0 1;
#X obj 300 230 ondavi~ sawtriangle 0 1104 0 1;
#X obj 300 260 ondavi~ pulse 0 64 0 1;
#X obj 10 330 dac~ 1 2 3 4 5 6 7 8 9 10 11 12;
#X obj 500 10 r ondavi-voice;
#X connect 0 0 1 0;
#X connect 1 0 2 0;
#X connect 3 0 4 0;
#X connect 4 0 5 0;
#X connect 19 0 6 0;
)";
constexpr int kFirstVoice = 6, kVoiceCount = 12, kVoicesDac = 18;

// The patch kept open, whose canvas "pd-made" gets the objects by messages.
const char *const kHolder = R"(#N canvas 0 0 300 200 12;
#N canvas 0 0 300 200 made 0;
#X restore 10 10 pd made;
)";

// What the driver creates in "made": its own sources and four voices.
const char *const kMade[] = {"phasor~ 0.91",
                             "*~ 15000",
                             "+~ 40",
                             "osc~ 31",
                             "*~ 0.6",
                             "+~ 0.5",
                             "ondavi~ pulse 0 500 0 0",
                             "ondavi~ sawtriangle 0 1104 7000 1",
                             "ondavi~ square 0 1104 0 0",
                             "ondavi~ pulse 0 1104 0 1",
                             "dac~ 13 14 15 16"};
const int kMadeConnections[][4] = {{0, 0, 1, 0},  {1, 0, 2, 0},  {3, 0, 4, 0},  {4, 0, 5, 0}, {2, 0, 6, 0},
                                   {2, 0, 7, 0},  {2, 0, 8, 0},  {2, 0, 9, 0},  {5, 0, 6, 2}, {5, 0, 9, 2},
                                   {6, 0, 10, 0}, {7, 0, 10, 1}, {8, 0, 10, 2}, {9, 0, 10, 3}};

// One step of an instance's schedule.
enum class Act { open, close, make, clear, message };
struct Step {
    int block;
    Act act;
    int what = 0;  // for a message: which one
};

// A small generator of the schedule's numbers, the same for a script
// whether it plays alone or with others.
struct Numbers {
    uint32_t state;
    int in(int low, int high)  // low .. high - 1
    {
        state = state * 1664525u + 1013904223u;
        return low + static_cast<int>((state >> 8) % static_cast<uint32_t>(high - low));
    }
};

std::vector<Step> schedule(int script)
{
    std::vector<Step> steps;
    for (int cycle = 0; cycle < kBlocks / kCycle; ++cycle) {
        Numbers n{static_cast<uint32_t>(script * 7919 + cycle * 104729 + 1)};
        const int base = cycle * kCycle;
        const int close = n.in(140, 240);
        const int make1 = n.in(5, 120), clear1 = n.in(make1 + 10, close - 5);
        const int make2 = n.in(close - 5, close + 5), clear2 = n.in(make2 + 2, kCycle - 1);
        steps.push_back({base, Act::open});
        steps.push_back({base + make1, Act::make});
        steps.push_back({base + n.in(1, close), Act::message, n.in(0, 5)});
        steps.push_back({base + n.in(1, close), Act::message, n.in(0, 5)});
        steps.push_back({base + clear1, Act::clear});
        steps.push_back({base + close, Act::close});
        steps.push_back({base + make2, Act::make});
        steps.push_back({base + clear2, Act::clear});
    }
    std::stable_sort(steps.begin(), steps.end(), [](const Step &a, const Step &b) { return a.block < b.block; });
    return steps;
}

std::string folder;              // where the patches are written
std::mutex creation;             // creating objects in two instances at once is not safe in Pd
std::barrier<> *pace = nullptr;  // the threads' meeting at each cycle's start, when together

// The console of every instance, in the order the lines came.
std::mutex console_lock;
std::vector<std::string> console;
void collect(const char *s)
{
    const std::lock_guard<std::mutex> guard(console_lock);
    console.emplace_back(s);
}

void send_message(const char *receiver, const char *selector, const char *words)
{
    // Words split at spaces: numbers become floats, the rest symbols.
    std::vector<std::string> atoms;
    for (const char *p = words; *p;) {
        const char *end = std::strchr(p, ' ');
        atoms.emplace_back(p, end ? end - p : std::strlen(p));
        p = end ? end + 1 : p + std::strlen(p);
    }
    libpd_start_message(static_cast<int>(atoms.size()));
    for (const std::string &a : atoms) {
        char *rest = nullptr;
        const float f = std::strtof(a.c_str(), &rest);
        if (rest && *rest == '\0' && rest != a.c_str())
            libpd_add_float(f);
        else
            libpd_add_symbol(a.c_str());
    }
    libpd_finish_message(receiver, selector);
}

void make_objects()
{
    const std::lock_guard<std::mutex> guard(creation);
    int y = 10;
    for (const char *words : kMade) {
        send_message("pd-made", "obj", ("10 " + std::to_string(y) + " " + words).c_str());
        y += 20;
    }
    for (const auto &c : kMadeConnections) {
        char words[64];
        std::snprintf(words, sizeof words, "%d %d %d %d", c[0], c[1], c[2], c[3]);
        send_message("pd-made", "connect", words);
    }
}

// The messages to the first voice: type, approximate, cutoff, max.
void voice_message(int what)
{
    static const char *const messages[][2] = {
        {"type", "square"}, {"approximate", "1"}, {"cutoff", "4000"}, {"max", "37"}, {"type", "pulse"}};
    send_message("ondavi-voice", messages[what][0], messages[what][1]);
}

struct Result {
    uint64_t digest = 1469598103934665603u;  // FNV-1a of the output's bytes
    size_t nonzero = 0;
    bool ok = true;
};

void add_block(Result &r, const float *out, size_t count)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(out);
    for (size_t i = 0; i < count * sizeof(float); ++i)
        r.digest = (r.digest ^ bytes[i]) * 1099511628211u;
    for (size_t i = 0; i < count; ++i)
        r.nonzero += out[i] != 0.0f;
}

// Plays one script in the instance p on the calling thread.
Result play(t_pdinstance *p, int script)
{
    libpd_set_instance(p);
    Result r;
    void *holder = libpd_openfile("holder.pd", folder.c_str());
    void *voices = nullptr;
    if (!holder)
        return Result{0, 0, false};
    const std::vector<Step> steps = schedule(script);
    size_t next = 0;
    std::vector<float> in(64), out(64 * kChannels);
    for (int block = 0; block < kBlocks; ++block) {
        if (pace && block % kCycle == 0)
            pace->arrive_and_wait();
        for (; next < steps.size() && steps[next].block == block; ++next) {
            switch (steps[next].act) {
            case Act::open:
                voices = libpd_openfile("voices.pd", folder.c_str());
                r.ok = r.ok && voices;
                break;
            case Act::close:
                if (voices)
                    libpd_closefile(voices);
                voices = nullptr;
                break;
            case Act::make:
                make_objects();
                break;
            case Act::clear:
                libpd_message("pd-made", "clear", 0, nullptr);
                break;
            case Act::message:
                voice_message(steps[next].what);
                break;
            }
        }
        libpd_process_float(1, in.data(), out.data());
        add_block(r, out.data(), out.size());
    }
    if (voices)
        libpd_closefile(voices);
    libpd_closefile(holder);
    return r;
}

t_pdinstance *new_instance()
{
    t_pdinstance *p = libpd_new_instance();
    libpd_set_instance(p);
    libpd_init_audio(0, kChannels, kRate);
    libpd_start_message(1);
    libpd_add_float(1);
    libpd_finish_message("pd", "dsp");
#ifdef ONDAVI_DRIVER_LOADS
    if (const char *dir = std::getenv("ONDAVI_OBJECT_DIR"))
        libpd_add_to_search_path(dir);
#endif
    return p;
}

bool write_patches()
{
    char name[] = "/tmp/ondavi-libpd-XXXXXX";
    if (!mkdtemp(name))
        return false;
    folder = name;
    std::string voices = kVoices;
    for (int v = 0; v < kVoiceCount; ++v) {
        voices += "#X connect 2 0 " + std::to_string(kFirstVoice + v) + " 0;\n";
        voices += "#X connect 5 0 " + std::to_string(kFirstVoice + v) + " 2;\n";
        voices += "#X connect " + std::to_string(kFirstVoice + v) + " 0 " + std::to_string(kVoicesDac) + " " +
                  std::to_string(v) + ";\n";
    }
    return static_cast<bool>(std::ofstream(folder + "/voices.pd") << voices) &&
           static_cast<bool>(std::ofstream(folder + "/holder.pd") << kHolder);
}

void remove_patches()
{
    std::remove((folder + "/voices.pd").c_str());
    std::remove((folder + "/holder.pd").c_str());
    std::remove(folder.c_str());
}

// The table lines of the console: as many builds as teardowns, the last
// line a teardown, and no error.
bool console_sound(int &builds)
{
    int teardowns = 0;
    std::string last;
    bool sound = true;
    for (const std::string &line : console) {
        if (line.rfind("ondavi~: creating look up tables", 0) == 0)
            ++builds, last = line;
        else if (line.rfind("ondavi~: deleting look up tables", 0) == 0)
            ++teardowns, last = line;
        else if (line.find("error") != std::string::npos ||
                 line.find("ondavi~ ... couldn't create") != std::string::npos) {
            std::fprintf(stderr, "driver: console: %s", line.c_str());
            sound = false;
        }
    }
    if (builds != teardowns || builds == 0 || last.rfind("ondavi~: deleting look up tables", 0) != 0) {
        std::fprintf(stderr, "driver: %d table builds, %d teardowns, the last table line \"%s\"\n", builds, teardowns,
                     last.c_str());
        sound = false;
    }
    return sound;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "alone") != 0 && std::strcmp(argv[1], "together") != 0)) {
        std::fprintf(stderr, "usage: %s alone|together N FILE\n", argv[0]);
        return 2;
    }
    // Line by line: LeakSanitizer ends a process without flushing its output.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bool together = std::strcmp(argv[1], "together") == 0;
    const int n = std::atoi(argv[2]);
    if (n < 1 || !write_patches())
        return 2;
    libpd_set_printhook(collect);
    libpd_init();
#ifndef ONDAVI_DRIVER_LOADS
    ondavi_tilde_setup();
#else
    // The loader loads the object at the first patch that names it: once,
    // before the instances play (see the header).
    t_pdinstance *loading = new_instance();
    libpd_closefile(libpd_openfile("voices.pd", folder.c_str()));
    libpd_free_instance(loading);
#endif
    std::vector<Result> results(n);
    if (together) {
        std::vector<t_pdinstance *> instances;
        for (int i = 0; i < n; ++i)
            instances.push_back(new_instance());
        std::barrier<> meeting(n);
        pace = &meeting;
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i] { results[i] = play(instances[i], i); });
        for (std::thread &t : threads)
            t.join();
        for (t_pdinstance *p : instances)
            libpd_free_instance(p);
    } else {
        for (int i = 0; i < n; ++i) {
            t_pdinstance *p = new_instance();
            results[i] = play(p, i);
            libpd_free_instance(p);
        }
    }
    remove_patches();

    int builds = 0;
    bool ok = console_sound(builds);
    std::map<int, uint64_t> expected;
    if (together) {
        std::ifstream file(argv[3]);
        int i;
        std::string digest;
        while (file >> i >> digest)
            expected[i] = std::strtoull(digest.c_str(), nullptr, 16);
    }
    std::ofstream written;
    if (!together)
        written.open(argv[3]);
    for (int i = 0; i < n; ++i) {
        const Result &r = results[i];
        // A script's output is mostly sound: silence would say it played nothing.
        const bool played = r.ok && r.nonzero > size_t{kBlocks} * 64 * kChannels / 4;
        const bool same = !together || (expected.count(i) && expected[i] == r.digest);
        std::printf("driver: script %d: digest %016" PRIx64 ", %zu nonzero samples%s%s\n", i, r.digest, r.nonzero,
                    played ? "" : ", NOT PLAYED", same ? "" : ", DIFFERS from the script played alone");
        ok = ok && played && same;
        if (!together)
            written << i << " " << std::hex << r.digest << std::dec << "\n";
    }
    std::printf("driver: %d instances %s, %d table builds: %s\n", n, together ? "together" : "alone", builds,
                ok ? "passed" : "FAILED");
    return ok ? 0 : 1;
}
