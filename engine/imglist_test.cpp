// Image lists: adding pictures, drawing by sequence number, and the animation run.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "engine/imglist.h"
#include "engine/pcximage.h"
#include "pc/dos.h"
#include "tests/support/engine_files.h"

namespace {

using soruk_test::Bytes;

Point2D At(long x, long y) {
    Point2D p;
    p.SetPoint(x, y);
    return p;
}

// Writes the pictures each test loads. P0.PCX to P10.PCX are single pixels, number i in colour 10
// + i, so the colour of one pixel tells which picture was drawn.
class ImageListTest : public soruk_test::InScratchDir {
protected:
    void SetUp() override {
        InScratchDir::SetUp();
        // Solid pictures, one colour each; P3 is 15 x 4 to show the centring.
        for (int i = 0; i < 11; ++i) {
            soruk_test::WriteBytes(Name(i), soruk_test::PcxPicture(1, 1, {static_cast<std::uint8_t>(10 + i)}));
        }
        soruk_test::WriteBytes("WIDE.PCX", soruk_test::PcxPicture(15, 4, Bytes(60, 99)));
        // Taken once the files are written, so later counts show what a list holds: one block per
        // loaded picture, its pixels.
        blocks_ = pc::LiveAllocations();
    }
    void TearDown() override {
        // Disarms a failure that a test set up but did not use, so it cannot hit an allocation in
        // a later test.
        pc::FailAllocation(0);
        InScratchDir::TearDown();
    }
    static std::string Name(int i) { return "P" + std::to_string(i) + ".PCX"; }

    // The colour a 1 x 1 picture left at (50, 50), or 0 when nothing was drawn.
    static int DrawnAt(std::uint8_t* buf) { return buf[50 * 320 + 50]; }

    std::uint64_t blocks_ = 0;
};

TEST_F(ImageListTest, NewListIsEmptyAndIdle) {
    const ImageList list;
    EXPECT_EQ(list.NetImages, 0);
    EXPECT_EQ(list.NetSequence, 0);
    EXPECT_EQ(list.CurrentImage, -1);
    EXPECT_EQ(list.FrameCount, 0);
    for (PCXImage* slot : list.Images) EXPECT_EQ(slot, nullptr);
}

// Watches a file for being opened.
class OpenWatch {
public:
    // Non-blocking, because a test expects no event at all: a blocking read would then wait for
    // ever.
    explicit OpenWatch(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK)) {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(inotify_add_watch(fd_, path.c_str(), IN_OPEN), 0);
    }
    ~OpenWatch() { close(fd_); }
    // Reading takes the events off the queue, so a second call reports only opens since the first.
    // With nothing queued, read gives -1, which counts as not opened.
    bool Opened() {
        alignas(inotify_event) char buf[4096];
        const ssize_t n = read(fd_, buf, sizeof buf);
        return n > 0;
    }

private:
    int fd_;
};

TEST_F(ImageListTest, TenPicturesFitAndTheEleventhIsNotOpened) {
    ImageList list;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(list.AddImage(Name(i).c_str()), 1) << i;
        EXPECT_EQ(list.Sequence[i], i);
    }
    EXPECT_EQ(list.NetImages, 10);
    EXPECT_EQ(list.NetSequence, 10);
    // The watch starts after SetUp has written the file, so only an open made by AddImage can
    // queue an event.
    OpenWatch watch(Name(10));
    EXPECT_EQ(list.AddImage(Name(10).c_str()), 0);
    EXPECT_FALSE(watch.Opened());
    EXPECT_EQ(list.NetImages, 10);
    EXPECT_EQ(list.NetSequence, 10);
    EXPECT_EQ(pc::LiveAllocations(), blocks_ + 10);
    // Sequence number k shows the k-th picture added.
    for (int k = 0; k < 10; ++k) {
        std::vector<std::uint8_t> buf(64000, 0);
        list.Display(static_cast<std::int8_t>(k), At(50, 50), buf.data());
        EXPECT_EQ(DrawnAt(buf.data()), 10 + k);
    }
}

TEST_F(ImageListTest, FailedAddLeavesTheListAsItWas) {
    ImageList list;
    ASSERT_EQ(list.AddImage(Name(0).c_str()), 1);
    // A missing file, then a file whose load runs out of memory.
    EXPECT_EQ(list.AddImage("NOSUCH.PCX"), 0);
    // 1 means the very next allocation. In LoadPCX that is the line buffer, asked for before the
    // pixel block.
    pc::FailAllocation(1);
    EXPECT_EQ(list.AddImage(Name(1).c_str()), 0);
    EXPECT_EQ(list.NetImages, 1);
    EXPECT_EQ(list.NetSequence, 1);
    EXPECT_EQ(list.Images[1], nullptr);
    EXPECT_EQ(pc::LiveAllocations(), blocks_ + 1);
    // The next add takes the same slot.
    ASSERT_EQ(list.AddImage(Name(2).c_str()), 1);
    ASSERT_NE(list.Images[1], nullptr);
    // Colour 12 is P2, so neither the missing file nor P1 left anything behind in slot 1.
    EXPECT_EQ(list.Images[1]->Image[0], 12);
    EXPECT_EQ(list.Sequence[1], 1);
}

TEST_F(ImageListTest, PicturesAreCentredHalvesRoundedDown) {
    ImageList list;
    ASSERT_EQ(list.AddImage("WIDE.PCX"), 1);
    // The origin is minus half the size, with the half rounded down: 15 / 2 gives 7 and 4 / 2
    // gives 2.
    EXPECT_EQ(list.Images[0]->OriginX, -7);
    EXPECT_EQ(list.Images[0]->OriginY, -2);
    std::vector<std::uint8_t> buf(64000, 0);
    list.DisplayOpaque(0, At(100, 60), buf.data());
    // With its origin at (-7, -2), the picture drawn at (100, 60) covers x 93 to 107 and y 58 to
    // 61. Two opposite corners carry 99; the pixels one step left and one step below stay 0.
    EXPECT_EQ(buf[58 * 320 + 93], 99);
    EXPECT_EQ(buf[61 * 320 + 107], 99);
    EXPECT_EQ(buf[58 * 320 + 92], 0);
    EXPECT_EQ(buf[62 * 320 + 107], 0);
}

TEST_F(ImageListTest, SequenceNumbersOutsideTheListDrawNothing) {
    ImageList list;
    ASSERT_EQ(list.AddImage(Name(0).c_str()), 1);
    ASSERT_EQ(list.AddImage(Name(1).c_str()), 1);
    // With two pictures listed, 2 is the first number past the end. 9 is the last slot of the
    // table, 10 the first index beyond it, and 127 and -128 are the limits of int8_t.
    for (int seq : {2, 9, 10, 127, -1, -128}) {
        std::vector<std::uint8_t> buf(64000, 0);
        list.Display(static_cast<std::int8_t>(seq), At(50, 50), buf.data());
        list.DisplayOpaque(static_cast<std::int8_t>(seq), At(50, 50), buf.data());
        EXPECT_EQ(buf, std::vector<std::uint8_t>(64000, 0)) << seq;
    }
    // A broken sequence table points nowhere either.
    list.Sequence[1] = 42;
    std::vector<std::uint8_t> buf(64000, 0);
    // Sequence number 1 is itself in range here. What has to stop the draw is the 42 it leads to,
    // beyond the ten image slots.
    list.Display(1, At(50, 50), buf.data());
    EXPECT_EQ(DrawnAt(buf.data()), 0);
}

// What one Play call should do. CurrentImage can already name the next entry while the old one was
// drawn, as in {10, 1, 1}: the step comes after the drawing.
struct PlayCall {
    int drawn;  // colour drawn, 0 for nothing
    int result;
    int current;  // CurrentImage after the call
};

// Runs Play once per expected call and compares each.
void ExpectRun(ImageList& list, int start, int end, int maxFrm, const std::vector<PlayCall>& calls, const char* name) {
    const Point2D pos = At(50, 50);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // A fresh buffer per call, so the pixel found is the work of this call and not left from
        // an earlier one.
        std::vector<std::uint8_t> buf(64000, 0);
        const char result = list.Play(static_cast<std::int8_t>(start), static_cast<std::int8_t>(end), &pos, buf.data(),
                                      static_cast<std::int8_t>(maxFrm));
        EXPECT_EQ(buf[50 * 320 + 50], calls[i].drawn) << name << ", call " << i + 1;
        EXPECT_EQ(result, calls[i].result) << name << ", call " << i + 1;
        EXPECT_EQ(list.CurrentImage, calls[i].current) << name << ", call " << i + 1;
    }
}

// A run takes (End - Start + 1) * MaxFrm calls. Play returns 1 while it goes on and 0 on its last
// call, when CurrentImage goes back to -1. Entries 0 to 1 at three calls each give 2 * 3 = 6.
TEST_F(ImageListTest, PlayShowsEachEntryForMaxFrmCalls) {
    ImageList list;
    ASSERT_EQ(list.AddImage(Name(0).c_str()), 1);
    ASSERT_EQ(list.AddImage(Name(1).c_str()), 1);
    ASSERT_EQ(list.AddImage(Name(2).c_str()), 1);
    // The bow: 0 to 1, three calls each; the sixth ends the run, the seventh starts anew.
    ExpectRun(list, 0, 1, 3, {{10, 1, 0}, {10, 1, 0}, {10, 1, 1}, {11, 1, 1}, {11, 1, 1}, {11, 0, -1}, {10, 1, 0}},
              "bow");
    // The seventh call opened a new run, and its one frame is counted.
    EXPECT_EQ(list.FrameCount, 1);
    // Drops that unfinished run. The pictures go with it, so they are added again.
    list.Reset();
    ASSERT_EQ(list.AddImage(Name(0).c_str()), 1);
    ASSERT_EQ(list.AddImage(Name(1).c_str()), 1);
    ASSERT_EQ(list.AddImage(Name(2).c_str()), 1);
    // Here each call is a whole run: it draws entry 2, returns 0 and leaves the list idle.
    ExpectRun(list, 2, 2, 1, {{12, 0, -1}, {12, 0, -1}, {12, 0, -1}}, "single entry, one call each");
    ExpectRun(list, 1, 2, 2, {{11, 1, 1}, {11, 1, 2}, {12, 1, 2}, {12, 0, -1}}, "from the middle");
    EXPECT_EQ(list.FrameCount, 0);
}

TEST_F(ImageListTest, RunGoesOnWhateverStartTheNextCallPasses) {
    ImageList list;
    ASSERT_EQ(list.AddImage(Name(0).c_str()), 1);
    ASSERT_EQ(list.AddImage(Name(1).c_str()), 1);
    ExpectRun(list, 0, 1, 2, {{10, 1, 0}}, "first call");
    // The first run has shown one of entry 0's two frames. Passing Start 1 does not restart it: 10
    // is drawn once more, then entry 1 gets its two calls. A restart would have drawn 11 at once.
    ExpectRun(list, 1, 1, 2, {{10, 1, 1}, {11, 1, 1}, {11, 0, -1}}, "other start");
}

TEST_F(ImageListTest, ResetEndsTheRunAndEmptiesTheList) {
    ImageList list;
    ASSERT_EQ(list.AddImage(Name(0).c_str()), 1);
    ASSERT_EQ(list.AddImage(Name(1).c_str()), 1);
    // Stops one call into entry 1, so Reset has a half-done run to clear.
    ExpectRun(list, 0, 1, 3, {{10, 1, 0}, {10, 1, 0}, {10, 1, 1}, {11, 1, 1}}, "before reset");
    list.Reset();
    EXPECT_EQ(list.NetImages, 0);
    EXPECT_EQ(list.NetSequence, 0);
    EXPECT_EQ(list.CurrentImage, -1);
    EXPECT_EQ(list.FrameCount, 0);
    for (PCXImage* slot : list.Images) EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(pc::LiveAllocations(), blocks_);
    ASSERT_EQ(list.AddImage(Name(3).c_str()), 1);
    ASSERT_EQ(list.AddImage(Name(4).c_str()), 1);
    // A position that survived Reset would draw entry 1, colour 14, instead of 13.
    ExpectRun(list, 0, 1, 3, {{13, 1, 0}}, "after reset");
}

// Arguments the game never passes read nothing outside the tables (the
// sanitizers would see it) and draw nothing that is not a picture.
TEST_F(ImageListTest, PlayOutsideTheListReadsNothingOutside) {
    const Point2D pos = At(50, 50);
    std::vector<std::uint8_t> buf(64000, 0);
    const int values[] = {-128, -2, -1, 0, 1, 2, 9, 10, 11, 126, 127};
    for (int start : values) {
        for (int end : values) {
            for (int maxFrm : {-128, -1, 0, 1, 3, 127}) {
                // A new list for each combination, so no run is left over from other arguments.
                ImageList fresh;
                ASSERT_EQ(fresh.AddImage(Name(0).c_str()), 1);
                ASSERT_EQ(fresh.AddImage(Name(1).c_str()), 1);
                // 300 calls are more than the 256 values of an int8_t, so a counter that kept
                // stepping would have time to wrap.
                for (int call = 0; call < 300; ++call) {
                    // Both pictures are single pixels drawn at (50, 50), so clearing this byte is
                    // enough to see what the next call draws.
                    buf[50 * 320 + 50] = 0;
                    fresh.Play(static_cast<std::int8_t>(start), static_cast<std::int8_t>(end), &pos, buf.data(),
                               static_cast<std::int8_t>(maxFrm));
                    const int drawn = buf[50 * 320 + 50];
                    ASSERT_TRUE(drawn == 0 || drawn == 10 || drawn == 11) << start << " " << end << " " << maxFrm;
                }
            }
        }
    }
}

TEST_F(ImageListTest, DestructorReleasesEveryPicture) {
    {
        // The inner scope makes the destructor run before the second count.
        ImageList list;
        for (int i = 0; i < 4; ++i) ASSERT_EQ(list.AddImage(Name(i).c_str()), 1);
        EXPECT_EQ(pc::LiveAllocations(), blocks_ + 4);
    }
    EXPECT_EQ(pc::LiveAllocations(), blocks_);
}

}  // namespace
