#pragma once
// Many drawings in one PDF, one page each. The pages are made apart, a few
// at a time as a PDF of their own (so that any number of threads can make
// them), and the album joins them in order: it copies each part's objects
// under new numbers and writes one page tree, catalogue and cross-reference
// table for them all.

#include "cad/Model.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>
#include <stdexcept>

namespace virdal::render {

// A page PDF the album cannot take; the album is left as it was.
class PdfAlbumError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The pages themselves are made by RenderPdfPages (Pictures.h); joining
// them needs no Qt Gui.

class PdfAlbum {
 public:
  // The album goes to `path`; it is written beside it and put in place by
  // finish(), so that a failure or a cancel leaves an earlier file as it was.
  // Throws std::runtime_error (Russian) when the file cannot be made.
  explicit PdfAlbum(const QString& path);
  ~PdfAlbum();  // without finish(): nothing is put in place
  PdfAlbum(const PdfAlbum&) = delete;
  PdfAlbum& operator=(const PdfAlbum&) = delete;

  // Adds the pages of `pdf` (as QPdfWriter writes it) after those added
  // before. Throws PdfAlbumError when it cannot read the PDF, and
  // std::runtime_error when the album cannot be written.
  void addPages(const QByteArray& pdf);
  int pageCount() const;
  // Writes the page tree and puts the file in place; `title` goes into the
  // document's properties. Throws std::runtime_error when writing fails or
  // when there is no page.
  void finish(const QString& title);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace virdal::render
