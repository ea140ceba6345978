#include "cad/render/PngWriter.h"
#include "common/UsableCpus.h"

#include "cad/render/Frontend.h"
#include "cad/render/RenderBackend.h"

#include <QIODevice>
#include <QPainter>
#include <QThread>

#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace virdal::render {

namespace {

constexpr int kBandRows = 64;  // 5 000 pixels wide at 150 dpi: a band is some 1,3 MB
// Below this many pixels for each thread a band's rendering does not pay
// for another thread.
constexpr std::int64_t kPixelsPerThread = 1 << 20;
// More threads than this cost more in start-up and memory than they save
// on one sheet (measured on 150 dpi sheets).
constexpr unsigned kMaxThreads = 8;
// The most pixels a sheet may have: an A0 sheet at 1200 dpi.
constexpr std::int64_t kMaxPixels = 2'000'000'000;
constexpr std::size_t kIdatChunk = 1 << 18;

// --- the palette ------------------------------------------------------------

// The background, every colour of the drawing exact, and for each colour
// shades between the background and it, evenly spaced.
class Palette {
 public:
  static std::optional<Palette> For(QRgb background, const std::vector<QRgb>& drawn) {
    std::vector<QRgb> colours;
    for (QRgb c : drawn) {
      c |= 0xff000000u;
      if (c != (background | 0xff000000u) && std::find(colours.begin(), colours.end(), c) == colours.end())
        colours.push_back(c);
    }
    Palette p;
    p.Add(background);
    if (colours.empty()) return p;
    const std::size_t n = colours.size();
    const std::size_t shades = std::min<std::size_t>(254, (255 - std::min<std::size_t>(n, 255)) / n);
    // Fewer shades than this would show as banding on the antialiased edges.
    if (shades < 8) return std::nullopt;
    for (QRgb c : colours) p.Add(c);
    for (QRgb c : colours)
      for (std::size_t j = 1; j <= shades; ++j) {
        const double t = static_cast<double>(j) / static_cast<double>(shades + 1);
        auto mix = [&](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
        p.Add(qRgb(mix(qRed(background), qRed(c)), mix(qGreen(background), qGreen(c)),
                   mix(qBlue(background), qBlue(c))));
      }
    return p;
  }

  std::size_t size() const { return r_.size(); }
  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> b;
    for (std::size_t i = 0; i < size(); ++i) b.insert(b.end(), {r_[i], g_[i], b_[i]});
    return b;
  }

  // The entry nearest to `c` (the first of equals): depends on `c` alone.
  std::uint8_t Nearest(QRgb c) const {
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    int best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    for (std::size_t i = 0; i < size(); ++i) {
      const long dr = r - r_[i], dg = g - g_[i], db = b - b_[i];
      const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
      if (d < bestDistance) {
        bestDistance = d;
        best = static_cast<int>(i);
        if (d == 0) break;
      }
    }
    return static_cast<std::uint8_t>(best);
  }

 private:
  void Add(QRgb c) {
    r_.push_back(static_cast<std::uint8_t>(qRed(c)));
    g_.push_back(static_cast<std::uint8_t>(qGreen(c)));
    b_.push_back(static_cast<std::uint8_t>(qBlue(c)));
  }
  std::vector<std::uint8_t> r_, g_, b_;
};

// Palette indexes of pixels, with the colours met lately remembered: a
// sheet has long runs and few distinct colours.
class Quantizer {
 public:
  explicit Quantizer(const Palette& p) : palette_(p) { keys_.fill(0); }
  std::uint8_t operator()(QRgb c) {
    c |= 0xff000000u;  // keys_ of 0 are free slots
    const std::size_t slot = ((c * 2654435761u) >> 20) & (keys_.size() - 1);
    if (keys_[slot] != c) {
      keys_[slot] = c;
      values_[slot] = palette_.Nearest(c);
    }
    return values_[slot];
  }

 private:
  const Palette& palette_;
  std::array<QRgb, 4096> keys_;
  std::array<std::uint8_t, 4096> values_{};
};

// --- bands ------------------------------------------------------------------

// Adler-32 (zlib's checksum) of runs of one byte value, each in constant time.
class Adler {
 public:
  void Run(std::uint64_t value, std::uint64_t n) {
    // Each byte adds `value` to a and the new a to b: over n bytes a grows by
    // n·value and b by n·a + value·n(n+1)/2.
    b_ = (b_ + n % kBase * a_ + value * (n * (n + 1) / 2 % kBase)) % kBase;
    a_ = (a_ + n % kBase * value) % kBase;
  }
  uLong Value() const { return static_cast<uLong>((b_ << 16) | a_); }

 private:
  static constexpr std::uint64_t kBase = 65521;
  std::uint64_t a_ = 1, b_ = 0;
};

// Where the run of pixels equal to row[x] ends (at most `width`).
int RunEnd(const QRgb* row, int x, int width) {
  const QRgb c = row[x];
  int end = x + 1;
#if defined(__SSE2__)
  const __m128i four = _mm_set1_epi32(static_cast<int>(c));
  while (end + 4 <= width &&
         _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + end)), four)) ==
             0xFFFF)
    end += 4;
#endif
  while (end < width && row[end] == c) ++end;
  return end;
}

// Deflate of runs of one byte value, in deflate's fixed Huffman codes: a
// run is its byte and then copies of it (lengths up to 258 at distance 1),
// so a row of a sheet — a few runs, mostly of the paper — costs a few codes,
// not a pass of zlib over every pixel. The output is a raw deflate that any
// inflater reads.
class RunDeflater {
 public:
  RunDeflater() {
    // The length codes: base lengths and extra bits (RFC 1951 §3.2.5).
    int length = 3;
    for (int code = 257; code <= 284; ++code) {
      const int extra = code < 265 ? 0 : (code - 261) / 4;
      for (int k = 0; k < (1 << extra) && length < 258; ++k, ++length)
        lengths_[length] = {static_cast<std::uint16_t>(code), static_cast<std::uint8_t>(extra),
                            static_cast<std::uint16_t>(k)};
    }
    lengths_[258] = {285, 0, 0};
    // The fixed literal/length codes (§3.2.6), bit-reversed as deflate sends them.
    for (int sym = 0; sym < 288; ++sym) {
      int code, bits;
      if (sym < 144) code = 0x30 + sym, bits = 8;
      else if (sym < 256) code = 0x190 + (sym - 144), bits = 9;
      else if (sym < 280) code = sym - 256, bits = 7;
      else code = 0xC0 + (sym - 280), bits = 8;
      int reversed = 0;
      for (int b = 0; b < bits; ++b) reversed |= ((code >> b) & 1) << (bits - 1 - b);
      codes_[sym] = {static_cast<std::uint16_t>(reversed), static_cast<std::uint8_t>(bits)};
    }
  }

  void Begin(std::vector<unsigned char>& out, bool last) {
    out_ = &out;
    out_->clear();
    bits_ = 0;
    count_ = 0;
    Put(last ? 1 : 0, 1);  // BFINAL
    Put(1, 2);             // fixed Huffman codes
  }
  // `n` bytes of `value`.
  void Run(std::uint8_t value, std::uint64_t n) {
    Symbol(value);
    --n;
    // 258 copies at distance 1: code 285, then distance code 0 (5 zero bits).
    const Code& full = codes_[285];
    for (; n >= 258 + 3; n -= 258) Put(full.code, full.bits + 5);
    while (n >= 3) {
      const auto m = static_cast<int>(std::min<std::uint64_t>(n, 258));
      const LengthCode& c = lengths_[m];
      Symbol(c.code);
      if (c.extraBits) Put(c.extra, c.extraBits);
      Put(0, 5);  // distance code 0: one byte back
      n -= static_cast<std::uint64_t>(m);
    }
    for (; n > 0; --n) Symbol(value);
  }
  // Ends the block; a band other than the last ends byte-aligned as zlib's
  // sync flush does (an empty stored block), the last one ends the stream.
  void End(bool last) {
    Symbol(256);
    if (!last) {
      Put(0, 3);  // BFINAL 0, stored
      Align();
      for (const unsigned char b : {0x00, 0x00, 0xFF, 0xFF}) out_->push_back(b);
    } else {
      Align();
    }
  }

 private:
  struct LengthCode {
    std::uint16_t code = 0;
    std::uint8_t extraBits = 0;
    std::uint16_t extra = 0;
  };
  struct Code {
    std::uint16_t code = 0;
    std::uint8_t bits = 0;
  };
  void Symbol(int s) { Put(codes_[s].code, codes_[s].bits); }
  void Put(std::uint32_t value, int n) {
    bits_ |= static_cast<std::uint64_t>(value) << count_;
    count_ += n;
    while (count_ >= 8) {
      out_->push_back(static_cast<unsigned char>(bits_ & 0xFF));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  void Align() {
    if (count_ > 0) Put(0, 8 - count_);
  }

  std::array<LengthCode, 259> lengths_{};
  std::array<Code, 288> codes_{};
  std::vector<unsigned char>* out_ = nullptr;
  std::uint64_t bits_ = 0;
  int count_ = 0;
};

struct EncodedBand {
  std::vector<unsigned char> deflated;  // raw deflate, ending byte-aligned
  uLong adler = 1;                      // of the band's filtered rows
  uLong length = 0;                     // their bytes
};

// What one thread keeps from band to band.
class BandWorker {
 public:
  BandWorker(int width, const std::optional<Palette>& palette) : width_(width), palette_(palette) {
    if (palette_) {
      quantizer_.emplace(*palette_);
      return;  // its rows go through RunDeflater, not zlib
    }
    stream_.zalloc = Z_NULL;
    stream_.zfree = Z_NULL;
    stream_.opaque = Z_NULL;
    // Long white runs: run-length matching at a quick level is both fast and small.
    if (deflateInit2(&stream_, 3, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) throw std::bad_alloc();
    zlibOpen_ = true;
  }
  ~BandWorker() {
    if (zlibOpen_) deflateEnd(&stream_);
  }
  BandWorker(const BandWorker&) = delete;
  BandWorker& operator=(const BandWorker&) = delete;

  // The band's own image, reused for every band this worker renders.
  QImage& Buffer(int rows) {
    if (buffer_.isNull() || buffer_.height() < rows) {
      buffer_ = QImage(width_, rows, QImage::Format_RGB32);
      if (buffer_.isNull()) throw std::bad_alloc();
    }
    return buffer_;
  }

  // Filters and deflates `rows` rows of RGB32 pixels; `last` ends the stream.
  EncodedBand Encode(const uchar* bits, qsizetype bytesPerLine, int rows, bool last) {
    if (palette_) return EncodeRuns(bits, bytesPerLine, rows, last);
    // More colours than a palette holds: RGB rows, each with the Sub filter.
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(width_) * 3;
    filtered_.resize(rowBytes * static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(bits + y * bytesPerLine);
      std::uint8_t* out = filtered_.data() + rowBytes * static_cast<std::size_t>(y);
      *out++ = 1;  // Sub: each byte less the one a pixel before
      int pr = 0, pg = 0, pb = 0;
      for (int x = 0; x < width_; ++x) {
        const int r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
        out[3 * x] = static_cast<std::uint8_t>(r - pr);
        out[3 * x + 1] = static_cast<std::uint8_t>(g - pg);
        out[3 * x + 2] = static_cast<std::uint8_t>(b - pb);
        pr = r;
        pg = g;
        pb = b;
      }
    }
    EncodedBand band;
    band.length = static_cast<uLong>(filtered_.size());
    band.adler = adler32(1, filtered_.data(), static_cast<uInt>(filtered_.size()));
    deflateReset(&stream_);
    deflated_.resize(std::max<std::size_t>(deflated_.size(), deflateBound(&stream_, band.length) + 16));
    stream_.next_in = filtered_.data();
    stream_.avail_in = static_cast<uInt>(filtered_.size());
    stream_.next_out = deflated_.data();
    stream_.avail_out = static_cast<uInt>(deflated_.size());
    // A band other than the last ends on a byte boundary, not the stream.
    const int result = deflate(&stream_, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (result != (last ? Z_STREAM_END : Z_OK) || stream_.avail_in != 0)
      throw std::runtime_error("Ошибка кодирования PNG");
    // Only what the band compressed to is kept (a few kilobytes).
    band.deflated.assign(deflated_.data(), deflated_.data() + (deflated_.size() - stream_.avail_out));
    return band;
  }

 private:
  // A palette image: each row's runs go straight into the deflate stream.
  EncodedBand EncodeRuns(const uchar* bits, qsizetype bytesPerLine, int rows, bool last) {
    EncodedBand band;
    Adler adler;
    runs_.Begin(band.deflated, last);
    Quantizer& q = *quantizer_;
    for (int y = 0; y < rows; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(bits + y * bytesPerLine);
      runs_.Run(0, 1);  // the row's filter: none
      adler.Run(0, 1);
      for (int x = 0; x < width_;) {
        const int end = RunEnd(row, x, width_);
        const std::uint8_t index = q(row[x]);
        runs_.Run(index, static_cast<std::uint64_t>(end - x));
        adler.Run(index, static_cast<std::uint64_t>(end - x));
        x = end;
      }
    }
    runs_.End(last);
    band.length = static_cast<uLong>((1 + static_cast<std::size_t>(width_)) * static_cast<std::size_t>(rows));
    band.adler = adler.Value();
    return band;
  }

  int width_;
  const std::optional<Palette>& palette_;
  RunDeflater runs_;
  bool zlibOpen_ = false;
  std::optional<Quantizer> quantizer_;
  z_stream stream_{};
  QImage buffer_;
  std::vector<std::uint8_t> filtered_;
  std::vector<unsigned char> deflated_;
};

// --- the file ---------------------------------------------------------------

void Put32(QByteArray& b, std::uint32_t v) {
  const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                         static_cast<char>(v)};
  b.append(bytes, 4);
}

class PngFile {
 public:
  explicit PngFile(QIODevice& out) : out_(out) { Write(QByteArray("\x89PNG\r\n\x1a\n", 8)); }

  void Chunk(const char* type, const QByteArray& data) {
    QByteArray c;
    Put32(c, static_cast<std::uint32_t>(data.size()));
    c.append(type, 4);
    c.append(data);
    Put32(c, static_cast<std::uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(c.constData() + 4), static_cast<uInt>(c.size() - 4))));
    Write(c);
  }

 private:
  void Write(const QByteArray& b) {
    if (out_.write(b) != b.size()) throw std::runtime_error("Не удалось записать изображение PNG");
  }
  QIODevice& out_;
};

void WriteFile(QIODevice& out, int width, int height, int dotsPerMetre, const std::optional<Palette>& palette,
               const std::vector<EncodedBand>& bands) {
  PngFile file(out);
  QByteArray header;
  Put32(header, static_cast<std::uint32_t>(width));
  Put32(header, static_cast<std::uint32_t>(height));
  header.append(static_cast<char>(8));                  // bits per sample
  header.append(static_cast<char>(palette ? 3 : 2));    // palette or RGB
  header.append(QByteArray(3, '\0'));                   // deflate, adaptive filters, no interlace
  file.Chunk("IHDR", header);
  if (palette) {
    const std::vector<std::uint8_t> p = palette->Bytes();
    file.Chunk("PLTE", QByteArray(reinterpret_cast<const char*>(p.data()), static_cast<qsizetype>(p.size())));
  }
  if (dotsPerMetre > 0) {
    QByteArray phys;
    Put32(phys, static_cast<std::uint32_t>(dotsPerMetre));
    Put32(phys, static_cast<std::uint32_t>(dotsPerMetre));
    phys.append(static_cast<char>(1));  // per metre
    file.Chunk("pHYs", phys);
  }
  // One zlib stream: its header, the bands' deflate data in order, and the
  // Adler-32 of everything, combined from the bands'.
  QByteArray data("\x78\x01", 2);
  uLong adler = 1;
  for (const EncodedBand& b : bands) {
    data.append(reinterpret_cast<const char*>(b.deflated.data()), static_cast<qsizetype>(b.deflated.size()));
    adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.length));
    while (static_cast<std::size_t>(data.size()) >= kIdatChunk) {
      file.Chunk("IDAT", data.first(kIdatChunk));
      data.remove(0, kIdatChunk);
    }
  }
  Put32(data, static_cast<std::uint32_t>(adler));
  file.Chunk("IDAT", data);
  file.Chunk("IEND", {});
}

// Threads beyond the callers', shared by every PNG being written at once
// (a batch writes one on each core already).
std::atomic<int>& SpareThreads() {
  static std::atomic<int> spare{std::max(0, static_cast<int>(UsableCpuCount()) - 1)};
  return spare;
}

[[maybe_unused]] int TakeThreads(int wanted) {
  std::atomic<int>& spare = SpareThreads();
  int have = spare.load();
  while (true) {
    const int take = std::clamp(wanted, 0, std::max(0, have));
    if (spare.compare_exchange_weak(have, have - take)) return take;
  }
}

// Runs encode(band, worker) for every band on `threads` threads (the
// caller's among them), each thread with a worker of its own. The extra
// threads are QThreads: each paints with Qt Gui, whose per-thread data
// (fonts among it) Qt frees on the thread itself only for threads it owns.
template <typename Encode>
std::vector<EncodedBand> EncodeBands(int bandCount, unsigned threads, int width,
                                     const std::optional<Palette>& palette, Encode&& encode) {
  std::vector<EncodedBand> bands(static_cast<std::size_t>(bandCount));
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex failureMutex;
  auto work = [&] {
    try {
      BandWorker worker(width, palette);
      for (int i = next++; i < bandCount && !failed; i = next++) bands[static_cast<std::size_t>(i)] = encode(i, worker);
    } catch (...) {
      std::lock_guard lock(failureMutex);
      if (!failure) failure = std::current_exception();
      failed = true;
    }
  };
#if defined(_WIN32)
  // On Windows Qt's raster painter on several threads of one process damages
  // memory now and then: the bands are painted on the caller's thread only.
  const int extra = 0;
#else
  const int extra = threads > 1 ? TakeThreads(static_cast<int>(threads) - 1) : 0;
#endif
  std::vector<std::unique_ptr<QThread>> pool;
  try {
    pool.reserve(static_cast<std::size_t>(extra));
    for (int t = 0; t < extra; ++t) {
      pool.emplace_back(QThread::create(work));
      pool.back()->start();
    }
  } catch (...) {
    failed = true;
  }
  if (!failed) work();
  for (const std::unique_ptr<QThread>& t : pool) t->wait();
  SpareThreads() += extra;
  if (failure) std::rethrow_exception(failure);
  if (failed) throw std::bad_alloc();
  return bands;
}

unsigned ThreadsFor(const PngBanding& banding, int bandCount, std::int64_t pixels) {
  if (banding.threads > 0) return std::min<unsigned>(banding.threads, static_cast<unsigned>(bandCount));
  const std::int64_t paying = std::max<std::int64_t>(1, pixels / kPixelsPerThread);
  const unsigned cores = std::clamp(UsableCpuCount(), 1u, kMaxThreads);
  return static_cast<unsigned>(std::min<std::int64_t>({paying, cores, bandCount}));
}

// The colours `list` draws with, in order of first use.
std::vector<QRgb> ColoursOf(const DisplayList& list) {
  std::vector<QRgb> colours;
  auto note = [&](const QColor& c) {
    const QRgb rgb = c.rgb();
    if (std::find(colours.begin(), colours.end(), rgb) == colours.end()) colours.push_back(rgb);
  };
  for (const Primitive& p : list.items) {
    if (const auto* l = std::get_if<LinePrim>(&p))
      note(l->colour);
    else if (const auto* f = std::get_if<FillPrim>(&p))
      note(f->colour);
    else
      for (const GlyphRun& r : std::get<TextPrim>(p).runs) note(r.colour);
  }
  return colours;
}

// A copy of `text` whose glyph outlines share nothing with the list's. Qt
// fills a path through a form it builds and caches inside the path's shared
// data on first use, without a lock: bands drawing one text on two threads
// would build it at once and get pixels that differ from run to run.
TextPrim OwnOutlines(const TextPrim& text) {
  TextPrim own = text;
  for (GlyphRun& r : own.runs) {
    QPainterPath path;
    path.setFillRule(r.outline.fillRule());
    path.addPath(r.outline);
    r.outline = std::move(path);
  }
  return own;
}

// The rows of the image each primitive may touch, antialiasing included.
std::pair<double, double> RowsOf(const Primitive& p, const QTransform& toDevice, double pxPerMm) {
  QRectF box;
  double margin = 2;
  if (const auto* l = std::get_if<LinePrim>(&p)) {
    box = toDevice.map(l->points).boundingRect();
    margin += std::max(l->width * pxPerMm, kPngMinLineWidth) / 2;
  } else if (const auto* f = std::get_if<FillPrim>(&p)) {
    box = toDevice.map(f->polygon).boundingRect();
  } else {
    for (const GlyphRun& r : std::get<TextPrim>(p).runs) box |= toDevice.mapRect(r.outline.controlPointRect());
  }
  return {box.top() - margin, box.bottom() + margin};
}

}  // namespace

QSize PngSize(const QRectF& sheet, double dpi) {
  const double pxPerMm = dpi / 25.4;
  const double w = std::ceil(sheet.width() * pxPerMm), h = std::ceil(sheet.height() * pxPerMm);
  if (!(w >= 1 && h >= 1 && w * h <= static_cast<double>(kMaxPixels)) || w > 1e6 || h > 1e6)
    throw std::runtime_error(
        QStringLiteral("Лист %1 × %2 мм слишком велик для PNG при %3 точек на дюйм: уменьшите разрешение")
            .arg(sheet.width())
            .arg(sheet.height())
            .arg(dpi)
            .toStdString());
  return {static_cast<int>(w), static_cast<int>(h)};
}

void WriteDisplayListPng(const DisplayList& list, double dpi, const QColor& background, QIODevice& out,
                         const PngBanding& banding) {
  if (!(dpi >= 10 && dpi <= 1200))
    throw std::runtime_error("Разрешение PNG должно быть от 10 до 1200 точек на дюйм");
  try {
    const QSize size = PngSize(list.sheet, dpi);
    const double pxPerMm = dpi / 25.4;
    const QTransform toDevice = SheetTransform(list.sheet, pxPerMm);
    const std::optional<Palette> palette = Palette::For(background.rgb(), ColoursOf(list));
    const int rows = banding.rows > 0 ? std::min(banding.rows, size.height()) : kBandRows;
    const int bandCount = (size.height() + rows - 1) / rows;

    // Which primitives each band draws, in the list's order.
    std::vector<std::vector<std::uint32_t>> inBand(static_cast<std::size_t>(bandCount));
    for (std::size_t i = 0; i < list.items.size(); ++i) {
      const auto [top, bottom] = RowsOf(list.items[i], toDevice, pxPerMm);
      if (!(bottom >= 0 && top < size.height())) continue;
      const int first = std::max(0, static_cast<int>(std::floor(top)) / rows);
      const int last = std::min(bandCount - 1, static_cast<int>(std::floor(std::min<double>(bottom, size.height()))) / rows);
      for (int b = first; b <= last; ++b) inBand[static_cast<std::size_t>(b)].push_back(static_cast<std::uint32_t>(i));
    }

    const std::int64_t pixels = std::int64_t{size.width()} * size.height();
    const std::vector<EncodedBand> bands =
        EncodeBands(bandCount, ThreadsFor(banding, bandCount, pixels), size.width(), palette,
                    [&](int b, BandWorker& worker) {
                      const int y0 = b * rows;
                      const int n = std::min(rows, size.height() - y0);
                      QImage& image = worker.Buffer(rows);
                      image.fill(background);
                      {
                        QPainter painter(&image);
                        PainterBackend backend(painter, toDevice * QTransform::fromTranslate(0, -y0),
                                               kPngMinLineWidth);
                        for (const std::uint32_t i : inBand[static_cast<std::size_t>(b)]) {
                          const Primitive& p = list.items[i];
                          if (const auto* l = std::get_if<LinePrim>(&p))
                            backend.DrawLine(*l);
                          else if (const auto* f = std::get_if<FillPrim>(&p))
                            backend.FillPolygon(*f);
                          else
                            backend.DrawText(OwnOutlines(std::get<TextPrim>(p)));
                        }
                      }
                      return worker.Encode(image.constBits(), image.bytesPerLine(), n, b == bandCount - 1);
                    });
    WriteFile(out, size.width(), size.height(), static_cast<int>(std::lround(dpi / 0.0254)), palette, bands);
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(kOutOfMemoryMessage);
  }
}

void WriteDrawingPng(const QImage& source, QIODevice& out, const std::vector<QRgb>& colours) {
  const QImage img = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                         ? source
                         : source.convertToFormat(QImage::Format_RGB32);
  if (img.isNull()) throw std::runtime_error("Нет изображения для записи в PNG");
  try {
    // Without the colours drawn no palette can be fixed: RGB keeps every pixel.
    const std::optional<Palette> palette =
        colours.empty() ? std::nullopt : Palette::For(img.pixel(0, 0), colours);
    const int bandCount = (img.height() + kBandRows - 1) / kBandRows;
    const std::vector<EncodedBand> bands = EncodeBands(
        bandCount, ThreadsFor({}, bandCount, std::int64_t{img.width()} * img.height()), img.width(), palette,
        [&](int b, BandWorker& worker) {
          const int y0 = b * kBandRows;
          return worker.Encode(img.constScanLine(y0), img.bytesPerLine(), std::min(kBandRows, img.height() - y0),
                               b == bandCount - 1);
        });
    WriteFile(out, img.width(), img.height(), img.dotsPerMeterX(), palette, bands);
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(kOutOfMemoryMessage);
  }
}

}  // namespace virdal::render
