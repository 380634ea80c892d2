// The few POSIX calls the host's shared files make that MinGW lacks, for the
// Windows build alone (it is included before every host file there). What
// differs in substance (the clock, the atomic writes, the score file's lock,
// the modules, the signals, the places) has files of its own in host/win/;
// this only lets the rest compile as it is. There are no symbolic links,
// FIFOs or close-on-exec flags to ask for there, and files open in binary.
#pragma once

#ifndef _POSIX_THREAD_SAFE_FUNCTIONS
#define _POSIX_THREAD_SAFE_FUNCTIONS 200112L  // localtime_r
#endif

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#ifndef O_CLOEXEC
#define O_CLOEXEC _O_NOINHERIT
#endif
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef O_DIRECTORY
#define O_DIRECTORY 0
#endif
#ifndef S_ISLNK
#define S_ISLNK(m) 0
#endif
#include <csignal>
#ifndef SIGHUP
#define SIGHUP 1  // a closed console, as a closed terminal
#endif
#ifndef ELOOP
#define ELOOP 114
#endif

char* mkdtemp(char* pattern);  // host/win/posix.cpp

inline int lstat(const char* path, struct stat* st) {
    return ::stat(path, st);
}

inline long readlink(const char*, char*, unsigned long long) {
    errno = EINVAL;
    return -1;
}

inline int fsync(int fd) {
    return ::_commit(fd);
}
