// Class registration: what the host learns about "ondavi~" when it loads it.
#include <cstddef>

#include "object_support.h"

namespace {

t_method as_method(auto *fn) { return reinterpret_cast<t_method>(reinterpret_cast<void (*)()>(fn)); }

TEST(ObjectSetup, RegistersTheClassWithItsRecordAndMainSignalInlet)
{
    ondavi_tilde_setup();
    EXPECT_EQ(host::class_name(), "ondavi~");
    EXPECT_EQ(host::class_flags(), CLASS_DEFAULT);
    EXPECT_EQ(host::creation_args(), std::vector<t_atomtype>{A_GIMME});
    EXPECT_EQ(host::class_size(), sizeof(t_ondavi));
    EXPECT_EQ(host::mainsignalin_onset(), static_cast<int>(offsetof(t_ondavi, x_f)));
    EXPECT_EQ(reinterpret_cast<void (*)()>(host::new_method()), reinterpret_cast<void (*)()>(ondavi_new));
    EXPECT_EQ(host::free_method(), as_method(ondavi_delete));
}

// The original eight first, in their order, then the options beyond them.
TEST(ObjectSetup, RegistersTheEightMethodsInOrderThenTheOptions)
{
    ondavi_tilde_setup();
    struct Expected {
        const char *selector;
        t_method fn;
        std::vector<t_atomtype> args;
    };
    // "dsp" takes A_CANT: only the host's DSP set-up, with its signal
    // descriptors, may call it; a "dsp" message from a patch is refused.
    const Expected expected[] = {
        {"dsp", as_method(ondavi_dsp), {A_CANT}},
        {"ft1", as_method(ondavi_ft1), {A_FLOAT}},
        {"type", as_method(ondavi_type), {A_SYMBOL}},
        {"cutoff", as_method(ondavi_cutoff), {A_FLOAT}},
        {"max", as_method(ondavi_max), {A_FLOAT}},
        {"approximate", as_method(ondavi_approximate), {A_FLOAT}},
        {"testsine", as_method(ondavi_testsine), {A_FLOAT}},
        {"print", as_method(ondavi_print), {A_FLOAT}},
        {"fine", as_method(ondavi_fine), {A_FLOAT}},
    };
    const std::vector<host::Method> &methods = host::methods();
    ASSERT_EQ(methods.size(), std::size(expected));
    for (size_t i = 0; i < methods.size(); ++i) {
        SCOPED_TRACE(expected[i].selector);
        EXPECT_EQ(methods[i].selector, expected[i].selector);
        EXPECT_EQ(methods[i].fn, expected[i].fn);
        EXPECT_EQ(methods[i].args, expected[i].args);
    }
}

TEST(ObjectSetup, PostsTheBannerNamingTheDefaultMaximum)
{
    host::reset();
    ondavi_tilde_setup();
    EXPECT_EQ(host::texts(), std::vector<std::string>{"ondavi~: ondavi signal generator. Using 1104 as the default "
                                                      "maximum harmonics (to redefine compile with "
                                                      "-DONDAVI_MAXHARMONICS=x flag)."});
}

}  // namespace
