/* A small iconv for the Windows build of libmdb, which reads the text of
 * Access files (UTF-16LE) through iconv. Converts between UTF-8, UTF-16LE
 * (also under the name UCS-2LE) and the single-byte Windows code pages
 * (WINDOWS-1251, CP1252, IBM866, KOI8-R, ISO-8859-5, ...). Errors as in
 * POSIX iconv: EILSEQ, EINVAL (incomplete input), E2BIG. */
#ifndef VIRDAL_ICONV_H
#define VIRDAL_ICONV_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void *iconv_t;

iconv_t iconv_open(const char *tocode, const char *fromcode);
size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft);
int iconv_close(iconv_t cd);

#ifdef __cplusplus
}
#endif

#endif
