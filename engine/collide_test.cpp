// Collision maps: the mask format, the box test, and the byte-wise bit test
// with its shift and its one blind spot.
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/collide.h"
#include "engine/imgbase.h"
#include "pc/dos.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture held in far-heap pixels, as a loaded one is.
struct Picture {
    ImageBase img;
    Picture(int width, int height, const Bytes& pixels) {
        img.Width = static_cast<std::uint16_t>(width);
        img.Height = static_cast<std::uint16_t>(height);
        if (!pixels.empty()) {
            img.Image = static_cast<std::uint8_t*>(pc::farmalloc(static_cast<std::uint32_t>(pixels.size())));
            std::memcpy(img.Image, pixels.data(), pixels.size());
        }
    }
};

Bytes Mask(const CollisionMap& map) {
    if (map.CMap == nullptr) return {};
    return Bytes(map.CMap, map.CMap + map.CMWidth * map.Height);
}

void Place(CollisionMap& map, int sx, int sy) {
    map.Sx = static_cast<std::int16_t>(sx);
    map.Sy = static_cast<std::int16_t>(sy);
    map.Ex = static_cast<std::int16_t>(sx + map.Width);
    map.Ey = static_cast<std::int16_t>(sy + map.Height);
}

struct MaskCase {
    const char* name;
    int width, height;
    Bytes pixels;
    int cmWidth;
    Bytes mask;
};

TEST(CollisionMask, OneBitPerPixelLeftmostFirst) {
    const MaskCase cases[] = {
        {"width 10", 10, 1, {0, 5, 5, 0, 0, 0, 0, 0, 7, 0}, 2, {0x60, 0x80}},
        {"width 8 fills one byte", 8, 1, {1, 0, 0, 0, 0, 0, 0, 1}, 1, {0x81}},
        {"width 9 starts a second byte",
         9,
         2,
         {0, 0, 0, 0, 0, 0, 0, 0, 3, 255, 0, 0, 0, 0, 0, 0, 0, 0},
         2,
         {0x00, 0x80, 0x80, 0x00}},
        {"all zero", 3, 2, Bytes(6, 0), 1, {0, 0}},
        {"rows end on a byte", 3, 2, Bytes(6, 1), 1, {0xE0, 0xE0}},
    };
    for (const MaskCase& c : cases) {
        Picture pic(c.width, c.height, c.pixels);
        CollisionMap map;
        map.CreateMap(&pic.img);
        EXPECT_EQ(map.Width, c.width) << c.name;
        EXPECT_EQ(map.Height, c.height) << c.name;
        EXPECT_EQ(map.CMWidth, c.cmWidth) << c.name;
        EXPECT_EQ(Mask(map), c.mask) << c.name;
    }
}

TEST(CollisionMask, NewAndEmptyMaps) {
    const CollisionMap fresh;
    EXPECT_EQ(fresh.CMWidth | fresh.Width | fresh.Height | fresh.Sx | fresh.Sy | fresh.Ex | fresh.Ey, 0);
    EXPECT_EQ(fresh.CMap, nullptr);
    Picture none(0, 0, {});
    CollisionMap map;
    map.CreateMap(&none.img);
    EXPECT_EQ(map.CMWidth, 0);
    EXPECT_EQ(map.CMap, nullptr);
}

// The maps of the worked example: Map1 two rows of width 10, pixels at x 8
// and 9 of row 0 and at x 0 of row 1, at (0, 0); Map2 one row of three pixels.
class CollisionExample : public ::testing::Test {
protected:
    CollisionExample()
        : first_(10, 2, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}), second_(3, 1, {1, 1, 1}) {
        map1_.CreateMap(&first_.img);
        map2_.CreateMap(&second_.img);
        Place(map1_, 0, 0);
    }
    Picture first_, second_;
    CollisionMap map1_, map2_;
};

struct Placement {
    int sx, sy;
    int hit;
};

TEST_F(CollisionExample, PlacementsOfTheSecondMap) {
    const Placement cases[] = {
        {8, 0, 1},   // Skip 1, Shift 0
        {0, 1, 1},   // row 1, pixel 0
        {-2, 1, 1},  // the maps change places first
        {5, 0, 0},   // no shared pixel
        {6, 0, 0},   // pixel (8, 0) is shared, but shifts past the end of Map2's only byte
        {7, 0, 0},  {9, 0, 1}, {8, 1, 0}, {0, 2, 0}, {-3, 1, 0},
    };
    for (const Placement& c : cases) {
        Place(map2_, c.sx, c.sy);
        EXPECT_EQ(CollisionTestBitmap(&map1_, &map2_), c.hit) << c.sx << ", " << c.sy;
        EXPECT_EQ(CollisionTestBitmap(&map2_, &map1_), c.hit) << c.sx << ", " << c.sy << " (swapped)";
        EXPECT_EQ(map1_.IsCollision(&map2_), c.hit) << c.sx << ", " << c.sy;
        EXPECT_EQ(map2_.IsCollision(&map1_), c.hit) << c.sx << ", " << c.sy;
    }
}

TEST_F(CollisionExample, RowsOutsideTheOverlapAreNotRead) {
    // Map2 one row above Map1 overlaps nothing; one row below its last row neither.
    Place(map2_, 8, -1);
    EXPECT_EQ(CollisionTestBitmap(&map1_, &map2_), 0);
    Place(map2_, 0, 2);
    EXPECT_EQ(CollisionTestBitmap(&map1_, &map2_), 0);
    // Map1 one row lower: Map2's only row lies above it.
    Place(map2_, 8, 0);
    Place(map1_, 0, 1);
    EXPECT_EQ(CollisionTestBitmap(&map1_, &map2_), 0);
    Place(map1_, 0, -1);
    EXPECT_EQ(CollisionTestBitmap(&map1_, &map2_), 0);  // Map2 over Map1's row 1, clear at x 8
    Place(map2_, 0, 0);
    EXPECT_EQ(CollisionTestBitmap(&map1_, &map2_), 1);  // and at x 0 set
}

TEST(CollisionBox, TouchingBoxesDoNotCollide) {
    Picture solid(8, 8, Bytes(64, 1));
    CollisionMap a, b;
    a.CreateMap(&solid.img);
    b.CreateMap(&solid.img);
    a.ComputeBounds(20, 20);
    for (const auto& [x, y] : {std::pair{28, 20}, {12, 20}, {20, 28}, {20, 12}, {28, 28}}) {
        b.ComputeBounds(x, y);
        EXPECT_EQ(a.IsCollision(&b), 0) << x << ", " << y;
        EXPECT_EQ(b.IsCollision(&a), 0) << x << ", " << y;
    }
    for (const auto& [x, y] : {std::pair{27, 20}, {13, 27}, {20, 20}}) {
        b.ComputeBounds(x, y);
        EXPECT_EQ(a.IsCollision(&b), 1) << x << ", " << y;
        EXPECT_EQ(b.IsCollision(&a), 1) << x << ", " << y;
    }
    // Far apart: the box test answers alone.
    b.ComputeBounds(200, 20);
    EXPECT_EQ(a.IsCollision(&b), 0);
}

TEST(CollisionBox, ComputeBoundsCentresTheBox) {
    Picture pic(15, 6, Bytes(90, 1));
    CollisionMap map;
    map.CreateMap(&pic.img);
    map.ComputeBounds(100, 50);
    EXPECT_EQ(map.Sx, 93);
    EXPECT_EQ(map.Sy, 47);
    EXPECT_EQ(map.Ex, 108);
    EXPECT_EQ(map.Ey, 53);
    map.ComputeBounds(-5, -7);  // the fraction drops toward zero
    EXPECT_EQ(map.Sx, -12);
    EXPECT_EQ(map.Sy, -10);
}

// The game's target map: Width narrowed to 3 after the mask was built.
TEST(CollisionBox, NarrowedWidthMovesTheBoxNotTheMask) {
    Bytes pixels(16 * 2, 0);
    pixels[14] = 1;  // row 0, column 14
    Picture target(16, 2, pixels);
    Picture dot(1, 1, {1});
    CollisionMap wide, narrow;
    wide.CreateMap(&dot.img);
    narrow.CreateMap(&target.img);
    narrow.Width = 3;
    narrow.ComputeBounds(50, 10);
    EXPECT_EQ(narrow.Sx, 49);
    EXPECT_EQ(narrow.Ex, 52);
    EXPECT_EQ(narrow.CMWidth, 2);
    // Column 14 of the mask lies at x = 49 + 14 = 63; the box ends at 52, so only
    // a dot whose box reaches the narrow one gets to the bit test.
    wide.Sx = 63, wide.Sy = 9, wide.Ex = 64, wide.Ey = 10;
    EXPECT_EQ(CollisionTestBitmap(&narrow, &wide), 1);
    EXPECT_EQ(narrow.IsCollision(&wide), 0);
}

TEST(CollisionBits, EmptyMaskNeverCollidesAndAnyBitMeetsItself) {
    Picture blank(12, 5, Bytes(60, 0));
    Bytes one(60, 0);
    one[37] = 4;
    Picture single(12, 5, one);
    CollisionMap a, b, c;
    a.CreateMap(&blank.img);
    b.CreateMap(&single.img);
    c.CreateMap(&single.img);
    for (int dx = -13; dx <= 13; ++dx) {
        for (int dy = -6; dy <= 6; ++dy) {
            a.ComputeBounds(100, 100);
            b.ComputeBounds(100 + dx, 100 + dy);
            ASSERT_EQ(a.IsCollision(&b), 0);
            ASSERT_EQ(b.IsCollision(&a), 0);
        }
    }
    b.ComputeBounds(40, 40);
    c.ComputeBounds(40, 40);
    EXPECT_EQ(b.IsCollision(&c), 1);
}

// A plain pixel model of the bit test: shared set pixels, except that the
// pixels of the right-hand mask which shift past the end of its row's last
// byte are not looked at.
int PixelModel(const CollisionMap& m1, const CollisionMap& m2) {
    const CollisionMap* left = &m1;
    const CollisionMap* right = &m2;
    if (m2.Sx < m1.Sx) std::swap(left, right);
    const int shift = (right->Sx - left->Sx) % 8;
    auto bit = [](const CollisionMap& m, int c, int r) {
        if (c < 0 || r < 0 || c >= m.CMWidth * 8 || r >= m.Height) return false;
        return ((m.CMap[r * m.CMWidth + c / 8] >> (7 - c % 8)) & 1) != 0;
    };
    for (int r = 0; r < right->Height; ++r) {
        for (int c = 0; c < right->CMWidth * 8 - shift; ++c) {
            if (bit(*right, c, r) && bit(*left, c + right->Sx - left->Sx, r + right->Sy - left->Sy)) return 1;
        }
    }
    return 0;
}

TEST(CollisionBits, AgreesWithThePixelModel) {
    std::mt19937 rng(1234);
    int hits = 0;
    for (int round = 0; round < 3000; ++round) {
        const int w1 = 1 + static_cast<int>(rng() % 24), h1 = 1 + static_cast<int>(rng() % 6);
        const int w2 = 1 + static_cast<int>(rng() % 24), h2 = 1 + static_cast<int>(rng() % 6);
        Bytes p1(static_cast<std::size_t>(w1 * h1)), p2(static_cast<std::size_t>(w2 * h2));
        // From sparse to dense, so that both results are common.
        const auto density = rng() % 16;
        for (auto& v : p1) v = rng() % 32 < density ? 1 : 0;
        for (auto& v : p2) v = rng() % 16 < density ? 1 : 0;
        Picture a(w1, h1, p1), b(w2, h2, p2);
        CollisionMap m1, m2;
        m1.CreateMap(&a.img);
        m2.CreateMap(&b.img);
        Place(m1, 0, 0);
        Place(m2, static_cast<int>(rng() % 40) - 20, static_cast<int>(rng() % 12) - 6);
        const int expected = PixelModel(m1, m2);
        ASSERT_EQ(CollisionTestBitmap(&m1, &m2), expected) << "round " << round;
        ASSERT_EQ(CollisionTestBitmap(&m2, &m1), expected) << "round " << round;
        hits += expected;
    }
    EXPECT_GT(hits, 300);
    EXPECT_LT(hits, 2500);
}

TEST(CollisionMemory, MapWithoutMaskNeverCollides) {
    Picture solid(8, 8, Bytes(64, 1));
    CollisionMap full, starved;
    full.CreateMap(&solid.img);
    const std::uint64_t before = pc::LiveAllocations();
    pc::FailAllocation(1);
    starved.CreateMap(&solid.img);
    pc::FailAllocation(0);
    EXPECT_EQ(starved.CMap, nullptr);
    EXPECT_EQ(pc::LiveAllocations(), before);
    full.ComputeBounds(30, 30);
    starved.ComputeBounds(30, 30);
    EXPECT_EQ(full.IsCollision(&starved), 0);
    EXPECT_EQ(starved.IsCollision(&full), 0);
    EXPECT_EQ(starved.IsCollision(&starved), 0);
    // A picture with sizes but no pixels (a failed load) gives no mask either.
    Picture hollow(8, 8, {});
    CollisionMap fromHollow;
    fromHollow.CreateMap(&hollow.img);
    EXPECT_EQ(fromHollow.CMap, nullptr);
}

TEST(CollisionMemory, DestructorReleasesTheMask) {
    Picture solid(20, 4, Bytes(80, 1));
    const std::uint64_t before = pc::LiveAllocations();
    {
        CollisionMap map;
        map.CreateMap(&solid.img);
        EXPECT_EQ(pc::LiveAllocations(), before + 1);
        map.CreateMap(&solid.img);  // built again: the first mask is not leaked
        EXPECT_EQ(pc::LiveAllocations(), before + 1);
    }
    EXPECT_EQ(pc::LiveAllocations(), before);
}

TEST(CollisionDeathTest, NullMapIsAnAssertion) {
    CollisionMap map;
    EXPECT_EXIT(map.IsCollision(nullptr), ::testing::ExitedWithCode(3),
                "Assertion failed: Map1 != NULL, file \\.\\.\\\\ENGINE\\\\COLLIDE, line 156");
}

}  // namespace
