// Program entry: the machine, then the game from intro to the last table.
#include "pc/dos.h"
#include "pc/machine.h"
#include "soruk/game.h"

int main(int argc, char** argv) {
    pc::PowerOn(argc, argv);
    InitGame();
    Introduce();
    Play();
    EndGame();
    pc::exit(0);
}
