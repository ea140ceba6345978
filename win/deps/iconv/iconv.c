/* See iconv.h. Stateless: every character is decoded to a code point and
 * encoded again; the single-byte code pages come from Windows itself. */
#include "iconv.h"

#include <ctype.h>
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

enum kind { UTF8, UTF16LE, SINGLE_BYTE };

struct side {
    enum kind kind;
    uint16_t to_unicode[256];   /* SINGLE_BYTE: 0xFFFF where the byte is undefined */
};

struct converter {
    struct side from, to;
};

#define BAD_BYTE 0xFFFFu

/* Upper case, without '-', '_' and blanks: "windows-1251" -> "WINDOWS1251". */
static void normalise(const char *name, char *out, size_t size)
{
    size_t n = 0;
    for (; *name && n + 1 < size; ++name) {
        if (*name == '-' || *name == '_' || *name == ' ') continue;
        out[n++] = (char)toupper((unsigned char)*name);
    }
    out[n] = '\0';
}

static unsigned number_after(const char *name, const char *head)
{
    size_t len = strlen(head);
    if (strncmp(name, head, len) != 0 || !name[len]) return 0;
    char *end;
    unsigned long v = strtoul(name + len, &end, 10);
    return *end ? 0 : (unsigned)v;
}

static unsigned code_page_of(const char *name)
{
    unsigned n;
    if (!strcmp(name, "KOI8R")) return 20866;
    if (!strcmp(name, "KOI8U")) return 21866;
    if (!strcmp(name, "LATIN1")) return 28591;
    if (!strcmp(name, "ASCII") || !strcmp(name, "USASCII")) return 20127;
    if ((n = number_after(name, "ISO8859")) != 0) return n < 10 ? 28590 + n : 28600 + n - 10;
    if ((n = number_after(name, "WINDOWS")) != 0) return n;
    if ((n = number_after(name, "CP")) != 0) return n;
    if ((n = number_after(name, "IBM")) != 0) return n;
    return 0;
}

static int open_side(const char *code, struct side *side)
{
    char name[32];
    normalise(code, name, sizeof name);
    if (!strcmp(name, "UTF8")) {
        side->kind = UTF8;
        return 1;
    }
    /* Access keeps UTF-16 under the name UCS-2: pairs are decoded as such. */
    if (!strcmp(name, "UTF16LE") || !strcmp(name, "UCS2LE")) {
        side->kind = UTF16LE;
        return 1;
    }
    unsigned cp = code_page_of(name);
    CPINFO info;
    if (!cp || cp == CP_UTF8 || !GetCPInfo(cp, &info) || info.MaxCharSize != 1) return 0;
    side->kind = SINGLE_BYTE;
    for (int b = 0; b < 256; ++b) {
        char byte = (char)b;
        WCHAR w;
        side->to_unicode[b] =
            MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, &byte, 1, &w, 1) == 1 ? w : BAD_BYTE;
    }
    return 1;
}

iconv_t iconv_open(const char *tocode, const char *fromcode)
{
    struct converter *c = calloc(1, sizeof *c);
    if (!c) {
        errno = ENOMEM;
        return (iconv_t)-1;
    }
    if (!tocode || !fromcode || !open_side(fromcode, &c->from) || !open_side(tocode, &c->to)) {
        free(c);
        errno = EINVAL;
        return (iconv_t)-1;
    }
    return c;
}

int iconv_close(iconv_t cd)
{
    if (cd == (iconv_t)-1 || !cd) {
        errno = EBADF;
        return -1;
    }
    free(cd);
    return 0;
}

/* One character: its code point and length in bytes, or -EILSEQ / -EINVAL. */
static long decode(const struct side *s, const unsigned char *p, size_t n, uint32_t *cp)
{
    switch (s->kind) {
    case SINGLE_BYTE:
        if (s->to_unicode[*p] == BAD_BYTE) return -EILSEQ;
        *cp = s->to_unicode[*p];
        return 1;
    case UTF16LE: {
        if (n < 2) return -EINVAL;
        uint32_t u = p[0] | (uint32_t)p[1] << 8;
        if (u >= 0xDC00 && u <= 0xDFFF) return -EILSEQ;
        if (u < 0xD800 || u > 0xDBFF) {
            *cp = u;
            return 2;
        }
        if (n < 4) return -EINVAL;
        uint32_t low = p[2] | (uint32_t)p[3] << 8;
        if (low < 0xDC00 || low > 0xDFFF) return -EILSEQ;
        *cp = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        return 4;
    }
    case UTF8:
    default: {
        uint32_t u = p[0];
        long len;
        uint32_t min;
        if (u < 0x80) {
            *cp = u;
            return 1;
        } else if ((u & 0xE0) == 0xC0) {
            len = 2, min = 0x80, u &= 0x1F;
        } else if ((u & 0xF0) == 0xE0) {
            len = 3, min = 0x800, u &= 0x0F;
        } else if ((u & 0xF8) == 0xF0) {
            len = 4, min = 0x10000, u &= 0x07;
        } else {
            return -EILSEQ;
        }
        for (long i = 1; i < len; ++i) {
            if ((size_t)i >= n) return -EINVAL;
            if ((p[i] & 0xC0) != 0x80) return -EILSEQ;
            u = u << 6 | (p[i] & 0x3F);
        }
        if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return -EILSEQ;
        *cp = u;
        return len;
    }
    }
}

/* The code point into at most n bytes: its length, or -E2BIG / -EILSEQ. */
static long encode(const struct side *s, uint32_t cp, unsigned char *p, size_t n)
{
    switch (s->kind) {
    case SINGLE_BYTE:
        for (int b = 0; b < 256; ++b) {
            if (s->to_unicode[b] == cp && cp != BAD_BYTE) {
                if (n < 1) return -E2BIG;
                p[0] = (unsigned char)b;
                return 1;
            }
        }
        return -EILSEQ;
    case UTF16LE:
        if (cp < 0x10000) {
            if (n < 2) return -E2BIG;
            p[0] = cp & 0xFF, p[1] = cp >> 8;
            return 2;
        } else {
            if (n < 4) return -E2BIG;
            uint32_t v = cp - 0x10000, hi = 0xD800 + (v >> 10), lo = 0xDC00 + (v & 0x3FF);
            p[0] = hi & 0xFF, p[1] = hi >> 8, p[2] = lo & 0xFF, p[3] = lo >> 8;
            return 4;
        }
    case UTF8:
    default:
        if (cp < 0x80) {
            if (n < 1) return -E2BIG;
            p[0] = (unsigned char)cp;
            return 1;
        } else if (cp < 0x800) {
            if (n < 2) return -E2BIG;
            p[0] = 0xC0 | cp >> 6, p[1] = 0x80 | (cp & 0x3F);
            return 2;
        } else if (cp < 0x10000) {
            if (n < 3) return -E2BIG;
            p[0] = 0xE0 | cp >> 12, p[1] = 0x80 | (cp >> 6 & 0x3F), p[2] = 0x80 | (cp & 0x3F);
            return 3;
        } else {
            if (n < 4) return -E2BIG;
            p[0] = 0xF0 | cp >> 18, p[1] = 0x80 | (cp >> 12 & 0x3F);
            p[2] = 0x80 | (cp >> 6 & 0x3F), p[3] = 0x80 | (cp & 0x3F);
            return 4;
        }
    }
}

size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft)
{
    if (cd == (iconv_t)-1 || !cd) {
        errno = EBADF;
        return (size_t)-1;
    }
    const struct converter *c = cd;
    /* No shift state: a reset (no input) has nothing to do or write. */
    if (!inbuf || !*inbuf || !inbytesleft) return 0;
    if (!outbuf || !*outbuf || !outbytesleft) {
        if (*inbytesleft == 0) return 0;
        errno = E2BIG;
        return (size_t)-1;
    }
    const unsigned char *in = (const unsigned char *)*inbuf;
    unsigned char *out = (unsigned char *)*outbuf;
    size_t in_left = *inbytesleft, out_left = *outbytesleft;
    int error = 0;
    while (in_left > 0) {
        uint32_t cp;
        long used = decode(&c->from, in, in_left, &cp);
        if (used < 0) {
            error = (int)-used;
            break;
        }
        long written = encode(&c->to, cp, out, out_left);
        if (written < 0) {
            error = (int)-written;
            break;
        }
        in += used, in_left -= (size_t)used;
        out += written, out_left -= (size_t)written;
    }
    *inbuf = (char *)in;
    *inbytesleft = in_left;
    *outbuf = (char *)out;
    *outbytesleft = out_left;
    if (error) {
        errno = error;
        return (size_t)-1;
    }
    return 0;
}
