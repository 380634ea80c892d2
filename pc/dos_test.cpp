// DOS services: rand, names, the allocation hook, numbers as text.
#include "tests/support/machine.h"

namespace fs = std::filesystem;
using soruk_test::PowerOnTestMachine;

// The first value traces as 1 x 1103515245 + 12345 = 1103527590, divided by 65536 = 16838. The
// sequence holds only from a fresh power-on, where ResetDos puts randNext back to 1.
TEST(Dos, RandIsTheStandardSampleStartingFromOne) {
    PowerOnTestMachine();
    EXPECT_EQ(pc::rand(), 16838);
    EXPECT_EQ(pc::rand(), 5758);
    EXPECT_EQ(pc::rand(), 10113);
    EXPECT_EQ(pc::rand(), 17515);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(random(1), 0);
        const int r = random(10);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 10);
    }
}

TEST(Dos, NamesAreFoundWithoutRegardToCase) {
    const std::string dir = soruk_test::TempDir();
    fs::create_directories(fs::path(dir) / "Images");
    std::ofstream(fs::path(dir) / "Images" / "bow_1.Pcx") << "x";
    std::ofstream(fs::path(dir) / "soruk.scr") << "y";
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    // The search starts at ".", so the path comes back with a leading "./" that normalizing drops
    // before the comparison.
    EXPECT_EQ(fs::path(pc::HostPath("IMAGES\\BOW_1.PCX")).lexically_normal(), fs::path("Images/bow_1.Pcx"));
    EXPECT_EQ(fs::path(pc::HostPath("SORUK.SCR")).lexically_normal(), fs::path("soruk.scr"));
    // Nothing matches this name, so Resolve keeps the spelling as given; a file about to be
    // created gets its name this way.
    EXPECT_EQ(fs::path(pc::HostPath("NEW.SCR")).lexically_normal(), fs::path("NEW.SCR"));
    std::FILE* f = pc::fopen("images\\BOW_1.pcx", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);
    // SplitDosName refuses these before any directory is searched; "IMAGES\" and "\ROOT" fail
    // because a separator at either end leaves an empty component.
    for (const char* bad : {"IMAGES\\..\\SORUK.SCR", "..\\X", "A/B", "", "IMAGES\\", "\\ROOT"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(pc::HostPath(bad), "");
        EXPECT_EQ(pc::fopen(bad, "rb"), nullptr);
    }
    fs::current_path(old);
}

// The files directory comes with the power-on, so the machine's reset cannot
// lose it; the next power-on without one goes back to the current directory.
TEST(Dos, OwnFilesLiveInTheFilesDirectoryPicturesStayFound) {
    const std::string dir = soruk_test::TempDir();
    const fs::path data = fs::path(dir) / "data";
    fs::create_directories(fs::path(dir) / "IMAGES");
    fs::create_directories(data);
    std::ofstream(data / "soruk.scr") << "y";
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    pc::PowerOn(std::make_unique<soruk_test::FakeHost>(), data.string());
    EXPECT_EQ(fs::path(pc::HostPath("SORUK.SCR")), data / "soruk.scr");
    EXPECT_EQ(fs::path(pc::HostPath("NEW.SCR")), data / "NEW.SCR");
    // A name below IMAGES goes through the picture roots, "." first, and ignores the files
    // directory.
    EXPECT_EQ(fs::path(pc::HostPath("IMAGES\\A.PCX")).lexically_normal(), fs::path("IMAGES/A.PCX"));
    EXPECT_EQ(pc::HostPath("..\\SORUK.SCR"), "");
    std::FILE* made = pc::fopen("NEW.SCR", "w+bx");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    EXPECT_TRUE(fs::is_regular_file(data / "NEW.SCR"));
    EXPECT_FALSE(fs::exists(fs::path(dir) / "NEW.SCR"));
    PowerOnTestMachine();
    // The only soruk.scr lies in data, so getting the name back in capitals shows that the lookup
    // has left that directory.
    EXPECT_EQ(fs::path(pc::HostPath("SORUK.SCR")).lexically_normal(), fs::path("SORUK.SCR"));
    fs::current_path(old);
}

TEST(Dos, AllocationHookFailsTheChosenBlock) {
    PowerOnTestMachine();
    // A baseline is needed because ResetDos does not clear the count of live blocks.
    const auto before = pc::LiveAllocations();
    // The hook counts 2, 1, 0: a passes, b fails on reaching 0, and 0 also means off, so c passes.
    pc::FailAllocation(2);
    void* a = pc::farmalloc(10);
    void* b = pc::farmalloc(10);
    void* c = pc::farmalloc(10);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(pc::LiveAllocations(), before + 2);
    pc::farfree(a);
    pc::farfree(c);
    EXPECT_EQ(pc::LiveAllocations(), before);
}

TEST(Dos, NumbersAsText) {
    char buf[40];
    EXPECT_STREQ(pc::itoa(0, buf, 10), "0");
    EXPECT_STREQ(pc::itoa(-120, buf, 10), "-120");
    EXPECT_STREQ(pc::ltoa(65535, buf, 10), "65535");
    // The smallest 32-bit value has no positive counterpart of that width; ToText negates it in
    // unsigned long long, where nothing overflows.
    EXPECT_STREQ(pc::ltoa(-2147483647L - 1, buf, 10), "-2147483648");
    EXPECT_STREQ(pc::itoa(255, buf, 16), "ff");
}
