// DOS and C library services: far heap, files, exit, assertions, rand.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace pc {

// The far heap: blocks of up to 1 MiB (the game asks for 64 000 bytes at most);
// null for a larger block or when memory is short.
void* farmalloc(std::uint32_t bytes);
void farfree(void* block);

// Test hook: the n-th farmalloc from now (1 = the next one) fails; 0 turns it off.
void FailAllocation(std::uint64_t nth);
// Blocks handed out and not yet freed.
std::uint64_t LiveAllocations();

// Maps a DOS file name ("IMAGES\BOW_1.PCX") to a host path: '\' separates,
// each component is matched case-insensitively. "IMAGES" is looked for in the
// current directory, then beside the executable, then in the installed data
// directory; every other name lives in the files directory given at power-on
// (by default the current directory). Names with ".." or '/' in a component
// are refused (empty result).
std::string HostPath(const char* dosName);

// fopen on a DOS name; the modes the game uses are "rb", "wb", "w+bx" and
// "r+b". Only regular files are opened, and opening never blocks: anything
// else at the name gives null with errno kNotRegularFile.
std::FILE* fopen(const char* dosName, const char* mode);
inline constexpr int kNotRegularFile = EINVAL;

// Whole-file locks between programs sharing a file, as SHARE's lock and
// unlock. lock waits a few seconds at most for another program to let go:
// 0 when locked (or where the file system keeps no locks), -1 if still held.
int lock(std::FILE* file);
int unlock(std::FILE* file);

// Cuts an open file to size bytes; 0 when done.
int chsize(std::FILE* file, long size);

// True while dosName still names this open file (not removed or replaced).
bool StillNamed(std::FILE* file, const char* dosName);

// Removes the file; 0 when done.
int remove(const char* dosName);

// Ends the program: the host is shut down, then the C++ exit runs the global
// objects' destructors.
[[noreturn]] void exit(int status);

// The engine's assertion: message to standard error, "Abnormal program
// termination", status 3.
[[noreturn]] void AssertionFailed(const char* expression, const char* file, int line);

// The C standard's sample generator: 0 to 32767, starting from 1, never seeded.
int rand();

// The platform's small library forms.
void setmem(void* dest, unsigned length, char value);
char* itoa(int value, char* string, int radix);
char* ltoa(long value, char* string, int radix);

}  // namespace pc

// Engine assertion with the original module's file string and line number.
#define PC_ASSERT(expression, file, line) ((expression) ? (void)0 : ::pc::AssertionFailed(#expression, file, line))
