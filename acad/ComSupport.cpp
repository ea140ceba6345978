#include "acad/ComSupport.h"

#include <cstdio>
#include <new>
#include <stdexcept>

namespace virdal::com {

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  if (utf8.size() > 0x7fffffff) throw std::invalid_argument("Текст слишком длинный для передачи в AutoCAD");
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                    static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) throw std::invalid_argument("Текст для AutoCAD не в кодировке UTF-8");
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                      w.data(), n);
  return w;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                    nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), s.data(), n,
                      nullptr, nullptr);
  return s;
}

std::string HresultHex(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(hr));
  return buf;
}

std::string SystemText(HRESULT hr) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (n == 0 || text == nullptr) return {};
  std::wstring w(text, n);
  LocalFree(text);
  while (!w.empty() && (w.back() == L'\r' || w.back() == L'\n' || w.back() == L' ' ||
                        w.back() == L'.'))
    w.pop_back();
  return Narrow(w);
}

std::string OwnText(HRESULT hr) {
  switch (hr) {
    case REGDB_E_CLASSNOTREG:
      return "класс AutoCAD не зарегистрирован: AutoCAD не установлен или установлен не полностью";
    case CO_E_CLASSSTRING:
      return "имя «AutoCAD.Application» не зарегистрировано: AutoCAD не установлен";
    case MK_E_UNAVAILABLE:
      return "нет запущенного AutoCAD";
    case CO_E_SERVER_EXEC_FAILURE:
      return "AutoCAD не удалось запустить";
    case kServerUnavailable:
    case RPC_E_DISCONNECTED:
    case RPC_E_SERVER_DIED:
    case RPC_E_SERVER_DIED_DNE:
      return "AutoCAD недоступен: он закрыт или перестал отвечать";
    case RPC_E_CALL_REJECTED:
    case RPC_E_SERVERCALL_RETRYLATER:
      return "AutoCAD занят и отклонил вызов: завершите в нём текущую команду или закройте "
             "его диалоговое окно и повторите";
    case DISP_E_UNKNOWNNAME:
    case DISP_E_MEMBERNOTFOUND:
      return "у объекта AutoCAD нет такого свойства или метода";
    case DISP_E_TYPEMISMATCH:
    case DISP_E_BADPARAMCOUNT:
    case DISP_E_PARAMNOTFOUND:
      return "AutoCAD не принял аргументы вызова";
    default:
      return {};
  }
}

std::string DescribeHresult(HRESULT hr) {
  const std::string own = OwnText(hr);
  const std::string sys = SystemText(hr);
  if (!own.empty() && !sys.empty()) return own + " (" + sys + ")";
  if (!own.empty()) return own;
  if (!sys.empty()) return sys;
  return "неизвестная ошибка";
}

Bstr::Bstr(std::wstring_view text) {
  b_ = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (b_ == nullptr) throw std::bad_alloc();
}

Variant Variant::Bool(bool value) {
  Variant v;
  v.v_.vt = VT_BOOL;
  v.v_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

Variant Variant::String(std::wstring_view text) {
  Bstr b(text);
  Variant v;
  v.v_.vt = VT_BSTR;
  v.v_.bstrVal = b.release();
  return v;
}

Apartment::Apartment() {
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(hr)) {
    joined_ = true;  // S_OK or S_FALSE: each needs its CoUninitialize
  } else if (hr != RPC_E_CHANGED_MODE) {
    throw std::runtime_error("Не удалось подготовить COM для связи с AutoCAD: " +
                             DescribeHresult(hr) + " [HRESULT " + HresultHex(hr) + "]");
  }
}

Apartment::~Apartment() {
  if (joined_) CoUninitialize();
}

}  // namespace virdal::com
