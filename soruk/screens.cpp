// Intro, briefing and end-of-level screens. The pictures are drawn straight
// into video memory while the display is black and revealed by fades.
#include "engine/32bit.h"
#include "engine/keyboard.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/speaker.h"
#include "soruk/game.h"

namespace {

// Keys pressed while the picture was still coming up do not count.
void WaitForKey() {
    while (pc::kbhit()) pc::getch();
    // With the buffer drained, this blocks until a fresh key arrives.
    pc::getch();
}

// Brief treats a null result as fatal, just like a picture that fails to load.
const char* BriefingFile(std::uint16_t lvl) {
    switch (lvl) {
        case 1:
            return "IMAGES\\BRIEF1.PCX";
        case 2:
            return "IMAGES\\BRIEF2.PCX";
        case 3:
            return "IMAGES\\BRIEF3.PCX";
        case 4:
            return "IMAGES\\BRIEF4.PCX";
        case 5:
            return "IMAGES\\BRIEF1.PCX";  // level 5 shows the first briefing again
        default:
            return nullptr;
    }
}

// Score a level needs to count as passed; 0 for a level that has none.
std::uint16_t PassMark(std::uint16_t lvl) {
    // Indexed by lvl - 1, so level 2 reads entry 1, which is 2500.
    static const std::uint16_t kPassMark[] = {3000, 2500, 3000, 2500, 1200};
    return (lvl >= 1 && lvl <= 5) ? kPassMark[lvl - 1] : 0;
}

}  // namespace

void Introduce() {
    Palette OrigPal;
    Palette TPal;
    Palette IPal;
    PCXImage IntroImage;

    // Must be read before the next line blackens the display, or the credits would fade up to
    // black.
    OrigPal.GetVGAPalette();
    // A newly built Palette is all black, so TPal is the dark end of each fade here.
    TPal.SetVGAPalette();
    if (!IntroImage.LoadPCX("IMAGES\\INTRO.PCX", &IPal)) SetError("Unable to load IMAGES\\INTRO.PCX");
    CenterString("An", 7, 3);
    CenterString("Tamo Velin", 10, 3);
    CenterString("Presentation", 13, 3);
    // 5000 gives 150 steps, one per retrace, counted from 0 and so 151 palette loads.
    FadePaletteBlock(&TPal, &OrigPal, 5000);
    pc::sleep(3);
    FadePaletteBlock(&OrigPal, &TPal, 5000);
    Point2D corner;
    corner.SetPoint(0, 0);
    IntroImage.DisplayOpaque(corner, Scrn);
    FadePaletteBlock(&TPal, &IPal, 3000);
    WaitForKey();
    FadePaletteBlock(&IPal, &TPal, 3000);
    // Clear before loading IPal: it is the picture's own palette and would make the picture flash
    // back.
    pc::setmem(Scrn, 64000, 0);
    IPal.SetVGAPalette();
}

void Brief() {
    Palette OrigPal;
    Palette TPal;
    Palette IPal;
    PCXImage BriefImage;

    const char* file = BriefingFile(Level);
    // Here TPal takes the picture's palette and IPal stays black, the reverse of Introduce.
    if (file == nullptr || !BriefImage.LoadPCX(file, &TPal)) SetError("Cannot load the briefing file");
    OrigPal.GetVGAPalette();
    IPal.SetVGAPalette();
    Point2D corner;
    corner.SetPoint(0, 0);
    BriefImage.DisplayOpaque(corner, Scrn);
    FadePaletteBlock(&IPal, &TPal, 1000);
    WaitForKey();
    FadePaletteBlock(&TPal, &IPal, 1000);
    pc::setmem(Scrn, 64000, 0);
    OrigPal.SetVGAPalette();
}

void EndLevel() {
    Palette TPal;
    SetNormalKeysMode();
    pc::nosound();
    FadePaletteBlock(&GamePal, &TPal, 2000);

    ReleaseLevel();
    for (auto& t : NormalTarget) t.Active = 0;
    for (auto& a : Arrow) a.Active = 0;
    for (int i = 0; i < 3; ++i) Explosion[i].Active = 0;
    for (auto& t : AuxillaryTarget) t.Active = 0;

    const std::uint16_t mark = PassMark(Level);
    // Passed, the table comes next; failed, the same briefing: the host says which.
    host::Announcement news;
    news.kind =
        mark != 0 && Score >= mark ? host::Announcement::Kind::LevelPassed : host::Announcement::Kind::LevelFailed;
    news.entry = {Level, static_cast<long>(Score), {}};
    news.mark = mark;
    pc::Announce(news);
    if (mark != 0 && Score >= mark) {
        GamePal.SetVGAPalette();
        Scor.CheckHighScore(Level, static_cast<long>(Score));
        ++Level;
        TPal.SetVGAPalette();
    }
}
