/* Windows has no fmemopen; fmemopen.c gives libmdb one (included into each
 * of its sources, so that the call is not taken for one returning int). */
#include <stdio.h>
FILE *fmemopen(void *buf, size_t size, const char *mode);
