/*
 * Preloaded into the real program by the kill-during-save test: stops the
 * whole process (SIGSTOP) at one chosen step of its save, so that the test
 * can look at the files at exactly that moment and then kill it. The program
 * itself is unchanged; these wrappers only pause before or after passing each
 * call on.
 *
 * BRIX_STOP_AT names the moment:
 *   create:N  before the N-th temporary file is created (the program makes
 *             one at start-up to learn that the world can be saved)
 *   write:N   before the N-th write into the temporary file
 *   flush     before the temporary file is synced to the disk
 *   rename    before it is renamed over the world file
 *   renamed   right after that rename
 *   syncdir   before the directory is synced
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static int temporaryFd = -1;
static long creations = 0;
static long writes = 0;
static int renamed = 0;

static const char* stopAt(void) {
    const char* value = getenv("BRIX_STOP_AT");
    return value ? value : "";
}

static int stopsAt(const char* step) {
    return strcmp(stopAt(), step) == 0;
}

static void stopHere(void) {
    kill(getpid(), SIGSTOP);
}

static int isTemporary(const char* path) {
    return path && strstr(path, ".tmp") != NULL;
}

static void* next(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

static int openTemporaryAware(const char* name, const char* path, int flags, mode_t mode) {
    int (*real)(const char*, int, ...) = (int (*)(const char*, int, ...))next(name);
    const int creating = (flags & O_CREAT) && (flags & O_EXCL) && isTemporary(path);
    if (creating) {
        ++creations;
        const char* at = stopAt();
        if (strncmp(at, "create:", 7) == 0 && atol(at + 7) == creations) stopHere();
    }
    const int fd = real(path, flags, mode);
    if (creating && fd >= 0) {
        temporaryFd = fd;
        writes = 0;
    }
    return fd;
}

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list args;
        va_start(args, flags);
        mode = (mode_t)va_arg(args, int);
        va_end(args);
    }
    return openTemporaryAware("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list args;
        va_start(args, flags);
        mode = (mode_t)va_arg(args, int);
        va_end(args);
    }
    return openTemporaryAware("open64", path, flags, mode);
}

ssize_t write(int fd, const void* data, size_t count) {
    ssize_t (*real)(int, const void*, size_t) = (ssize_t(*)(int, const void*, size_t))next("write");
    if (fd >= 0 && fd == temporaryFd) {
        ++writes;
        const char* at = stopAt();
        if (strncmp(at, "write:", 6) == 0 && atol(at + 6) == writes) stopHere();
    }
    return real(fd, data, count);
}

int fsync(int fd) {
    int (*real)(int) = (int (*)(int))next("fsync");
    if (fd >= 0 && fd == temporaryFd && stopsAt("flush")) stopHere();
    if (fd != temporaryFd && renamed && stopsAt("syncdir")) stopHere();
    return real(fd);
}

int close(int fd) {
    int (*real)(int) = (int (*)(int))next("close");
    if (fd >= 0 && fd == temporaryFd) temporaryFd = -1;
    return real(fd);
}

int rename(const char* from, const char* to) {
    int (*real)(const char*, const char*) = (int (*)(const char*, const char*))next("rename");
    const int temporary = isTemporary(from);
    if (temporary && stopsAt("rename")) stopHere();
    const int result = real(from, to);
    if (temporary && result == 0) {
        renamed = 1;
        if (stopsAt("renamed")) stopHere();
    }
    return result;
}
