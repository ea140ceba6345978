#pragma once
// Small owners for the COM types the AutoCAD link uses (Windows only): a BSTR,
// a VARIANT, an IDispatch reference and the thread's COM apartment, plus the
// UTF-8 / UTF-16 conversions and the texts of HRESULTs.

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <string_view>
#include <utility>

namespace virdal::com {

// RPC_S_SERVER_UNAVAILABLE as an HRESULT, usable where a constant is needed.
inline constexpr HRESULT kServerUnavailable = static_cast<HRESULT>(0x800706BAL);

// UTF-8 to UTF-16; throws std::invalid_argument on a malformed UTF-8 text.
std::wstring Widen(std::string_view utf8);
// UTF-16 to UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string Narrow(std::wstring_view utf16);

// "0x800401F3".
std::string HresultHex(HRESULT hr);
// The system's own text for hr (trimmed, UTF-8); empty when it has none.
std::string SystemText(HRESULT hr);
// The program's short Russian text for the common failures of an automation
// call; empty for any other code.
std::string OwnText(HRESULT hr);
// The program's text, then the system's in parentheses, whichever exist.
std::string DescribeHresult(HRESULT hr);

class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::wstring_view text);  // throws std::bad_alloc
  ~Bstr() { SysFreeString(b_); }
  Bstr(Bstr&& o) noexcept : b_(o.b_) { o.b_ = nullptr; }
  Bstr& operator=(Bstr&& o) noexcept {
    std::swap(b_, o.b_);
    return *this;
  }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;

  BSTR get() const { return b_; }
  // Hands the string over to a VARIANT or a caller that frees it.
  BSTR release() {
    BSTR b = b_;
    b_ = nullptr;
    return b;
  }

 private:
  BSTR b_ = nullptr;
};

class Variant {
 public:
  Variant() { VariantInit(&v_); }
  ~Variant() { VariantClear(&v_); }
  Variant(Variant&& o) noexcept : v_(o.v_) { VariantInit(&o.v_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  Variant& operator=(Variant&&) = delete;

  static Variant Bool(bool value);
  static Variant String(std::wstring_view text);

  VARIANT* get() { return &v_; }
  const VARIANT* get() const { return &v_; }
  // Cleared, to be filled by a call.
  VARIANT* out() {
    VariantClear(&v_);
    return &v_;
  }

 private:
  VARIANT v_;
};

// One counted IDispatch reference.
class DispatchPtr {
 public:
  DispatchPtr() = default;
  ~DispatchPtr() { reset(); }
  DispatchPtr(DispatchPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  DispatchPtr& operator=(DispatchPtr&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  DispatchPtr(const DispatchPtr&) = delete;
  DispatchPtr& operator=(const DispatchPtr&) = delete;

  // Takes over a reference the caller owns (no AddRef).
  static DispatchPtr Adopt(IDispatch* p) {
    DispatchPtr d;
    d.p_ = p;
    return d;
  }
  void reset() {
    if (p_) {
      IDispatch* p = p_;
      p_ = nullptr;
      p->Release();
    }
  }
  IDispatch* get() const { return p_; }
  IDispatch* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  IDispatch* p_ = nullptr;
};

// COM on the calling thread as a single-threaded apartment, for the owner's
// lifetime. A thread already in an apartment (Qt joins one on its window
// thread) keeps it.
class Apartment {
 public:
  Apartment();
  ~Apartment();
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;

 private:
  bool joined_ = false;
};

}  // namespace virdal::com
