/* fmemopen for libmdb on Windows, which has none: the buffer goes into a
 * temporary file of its own (deleted when the stream is closed), read from
 * the start. libmdb opens a buffer only for reading ("r"), so a write mode is
 * refused. */
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

FILE *fmemopen(void *buf, size_t size, const char *mode) {
    wchar_t dir[MAX_PATH + 1], name[MAX_PATH + 1];
    FILE *f;
    if (!buf || !mode || mode[0] != 'r' || strchr(mode, '+')) {
        errno = EINVAL;
        return NULL;
    }
    if (!GetTempPathW(MAX_PATH + 1, dir) || !GetTempFileNameW(dir, L"mdb", 0, name)) {
        errno = EACCES;
        return NULL;
    }
    /* T: kept in memory where it can be; D: removed when closed. */
    f = _wfopen(name, L"w+bTD");
    if (!f) {
        DeleteFileW(name);
        return NULL;
    }
    if (fwrite(buf, 1, size, f) != size || fflush(f) != 0 || fseek(f, 0, SEEK_SET) != 0) {
        fclose(f);
        errno = EIO;
        return NULL;
    }
    return f;
}
