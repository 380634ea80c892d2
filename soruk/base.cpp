// What every part of the game uses and which uses no other part: the end of
// the game, the fatal-error exit and the random numbers.
#include <cstdio>
#include <string>

#include "engine/32bit.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "soruk/game.h"

void EndGame() {
    SetVideo(3);
    if (ScrnBuf != nullptr) {
        pc::farfree(ScrnBuf);
        ScrnBuf = nullptr;
    }
}

void SetError(const char* ErrStr) {
    EndGame();
    std::fputs("Error: ", stdout);
    std::fputs(ErrStr, stdout);
    std::fputs("\n", stdout);
    // Started from a menu, nobody reads standard output: the host shows it too.
    host::Announcement news;
    news.kind = host::Announcement::Kind::Error;
    news.text = ErrStr;
    pc::Announce(news);
    pc::exit(1);
}

std::int16_t random(std::int16_t n) {
    const std::int32_t r = pc::rand();
    return static_cast<std::int16_t>((r * static_cast<std::int32_t>(n)) / 32768);
}
