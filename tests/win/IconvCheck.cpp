// The small iconv of the Windows build (win/deps/iconv), run under Wine:
// the conversions libmdb makes for Access text (UTF-16LE <-> UTF-8, the
// single-byte code pages of Jet 3 files) and the POSIX error contract its
// read loop relies on. Prints every failed case; exit status 1 if any.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "iconv.h"

namespace {

int failures = 0;

void fail(const std::string &what)
{
    std::printf("FAIL %s\n", what.c_str());
    ++failures;
}

std::string hex(const std::string &s)
{
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

struct Result {
    std::string out;
    size_t rc;
    int err;
    size_t inLeft;
};

Result convert(const char *to, const char *from, const std::string &in, size_t outSize)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) return {"<open failed>", 0, errno, 0};
    std::vector<char> buf(outSize + 1);
    char *inPtr = const_cast<char *>(in.data());
    size_t inLeft = in.size();
    char *outPtr = buf.data();
    size_t outLeft = outSize;
    errno = 0;
    size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    int err = errno;
    iconv_close(cd);
    return {std::string(buf.data(), outPtr), rc, rc == (size_t)-1 ? err : 0, inLeft};
}

// "Сверло" and a drill's designation in the encodings Access files use.
const std::string drillUtf8 = "\xd0\xa1\xd0\xb2\xd0\xb5\xd1\x80\xd0\xbb\xd0\xbe \xe2\x84\x96" "2";
const std::string drillUtf16("\x21\x04\x32\x04\x35\x04\x40\x04\x3b\x04\x3e\x04\x20\x00\x16\x21\x32\x00", 18);
const std::string drillCp1251 = "\xd1\xe2\xe5\xf0\xeb\xee \xb9" "2";
// U+1D54F (outside the BMP): a surrogate pair in UTF-16.
const std::string astralUtf8 = "\xf0\x9d\x95\x8f";
const std::string astralUtf16("\x35\xd8\x4f\xdd", 4);

}  // namespace

int main()
{
    struct Case {
        const char *name, *to, *from;
        std::string in, out;
    };
    const Case conversions[] = {
        {"utf16 to utf8", "UTF-8", "UCS-2LE", drillUtf16, drillUtf8},
        {"utf8 to utf16", "UCS-2LE", "UTF-8", drillUtf8, drillUtf16},
        {"names are case- and dash-blind", "utf8", "utf-16le", drillUtf16, drillUtf8},
        {"surrogate pair to utf8", "UTF-8", "UCS-2LE", astralUtf16, astralUtf8},
        {"utf8 to surrogate pair", "UTF-16LE", "UTF-8", astralUtf8, astralUtf16},
        {"cp1251 to utf8", "UTF-8", "WINDOWS-1251", drillCp1251, drillUtf8},
        {"utf8 to cp1251", "CP1251", "UTF-8", drillUtf8, drillCp1251},
        {"cp1252 to utf8", "UTF-8", "WINDOWS-1252", "Gr\xfc\xdf" "e \x80", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac"},
        {"koi8-r to utf8", "UTF-8", "KOI8-R", "\xf3\xd7\xc5\xd2\xcc\xcf", "\xd0\xa1\xd0\xb2\xd0\xb5\xd1\x80\xd0\xbb\xd0\xbe"},
        {"empty input", "UTF-8", "UCS-2LE", "", ""},
    };
    for (const Case &c : conversions) {
        Result r = convert(c.to, c.from, c.in, 64);
        if (r.rc != 0 || r.out != c.out || r.inLeft != 0)
            fail(std::string(c.name) + ": got " + hex(r.out) + " rc " + std::to_string((long long)r.rc)
                 + " errno " + std::to_string(r.err) + ", want " + hex(c.out));
    }

    // Errors: what was converted before the fault stays written, the input
    // stops at the faulty character, errno tells which fault.
    struct Error {
        const char *name, *to, *from;
        std::string in;
        size_t outSize;
        int err;
        std::string out;
        size_t inLeft;
    };
    const Error errors[] = {
        {"output full", "UTF-8", "UCS-2LE", drillUtf16, 5, E2BIG, drillUtf8.substr(0, 4), drillUtf16.size() - 4},
        {"odd byte at the end", "UTF-8", "UCS-2LE", std::string("\x41\x00\x42", 3), 16, EINVAL, "A", 1},
        {"high surrogate at the end", "UTF-8", "UTF-16LE", std::string("\x41\x00\x35\xd8", 4), 16, EINVAL, "A", 2},
        {"lone low surrogate", "UTF-8", "UTF-16LE", std::string("\x41\x00\x4f\xdd\x42\x00", 6), 16, EILSEQ, "A", 4},
        {"truncated utf8", "UCS-2LE", "UTF-8", "A\xd0", 16, EINVAL, std::string("A\0", 2), 1},
        {"invalid utf8", "UCS-2LE", "UTF-8", "A\xff" "B", 16, EILSEQ, std::string("A\0", 2), 2},
        {"overlong utf8", "UCS-2LE", "UTF-8", "\xc0\xaf", 16, EILSEQ, "", 2},
        {"not in cp1251", "CP1251", "UTF-8", "A\xc3\xbc", 16, EILSEQ, "A", 2},
    };
    for (const Error &e : errors) {
        Result r = convert(e.to, e.from, e.in, e.outSize);
        if (r.rc != (size_t)-1 || r.err != e.err || r.out != e.out || r.inLeft != e.inLeft)
            fail(std::string(e.name) + ": got " + hex(r.out) + " errno " + std::to_string(r.err) + " left "
                 + std::to_string(r.inLeft) + ", want " + hex(e.out) + " errno " + std::to_string(e.err)
                 + " left " + std::to_string(e.inLeft));
    }

    for (const char *name : {"UTF-32", "SHIFT-JIS", "WINDOWS-936", "CP65001", "nonsense"}) {
        errno = 0;
        iconv_t cd = iconv_open("UTF-8", name);
        if (cd != (iconv_t)-1 || errno != EINVAL) {
            fail(std::string("unsupported ") + name + " opened");
            if (cd != (iconv_t)-1) iconv_close(cd);
        }
    }

    std::printf("%s\n", failures ? "iconv: failures" : "iconv: all cases pass");
    return failures ? 1 : 0;
}
