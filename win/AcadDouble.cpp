// A stand-in for AutoCAD's automation object "AutoCAD.Application", for the
// tests of the COM link: an in-process server with the few members the link
// calls, as strict about call kinds and argument types as a server driven by
// a type library. Every GetIDsOfNames and Invoke is written, with its flags
// and arguments, to the UTF-8 log named by VIRDAL_ACAD_DOUBLE_LOG.
// VIRDAL_ACAD_DOUBLE_MODE:
//   add-fails     Documents.Add fails as AutoCAD does for a missing template;
//   create-fails  creating the object fails, but a running instance is
//                 registered (GetActiveObject finds it).

#include <windows.h>
#include <oleauto.h>

#include "common/Utf8.h"

#include <cstdio>
#include <cwchar>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// {D35AA58A-B5B2-49AC-92E3-43F299BB4679}
const CLSID kClsid = {0xd35aa58a, 0xb5b2, 0x49ac, {0x92, 0xe3, 0x43, 0xf2, 0x99, 0xbb, 0x46, 0x79}};
constexpr wchar_t kClsidText[] = L"{D35AA58A-B5B2-49AC-92E3-43F299BB4679}";
constexpr wchar_t kProgId[] = L"AutoCAD.Application";

// RPC_S_SERVER_UNAVAILABLE: what calls on a quit AutoCAD get.
constexpr HRESULT kServerUnavailable = static_cast<HRESULT>(0x800706BAL);

HMODULE g_module = nullptr;
LONG g_objects = 0;
LONG g_locks = 0;

std::wstring Env(const wchar_t* name) {
  const wchar_t* v = _wgetenv(name);
  return v ? v : L"";
}

// A UTF-16 text in double quotes, decoded to UTF-8; \\, \", \r, \n, \t and
// \xNN for the other control characters, \uXXXX for an unpaired surrogate.
std::string Quoted(const wchar_t* s, size_t n) {
  std::string out = "\"";
  char buf[16];
  for (size_t i = 0; i < n; ++i) {
    char32_t c = static_cast<char16_t>(s[i]);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(s[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      out += buf;
      continue;
    }
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
          out += buf;
        } else {
          virdal::AppendUtf8(out, c);
        }
    }
  }
  return out + "\"";
}

// A name for the log: UTF-8, escaped as above, without the quotes.
std::string Utf8(const wchar_t* s) {
  const std::string q = Quoted(s, std::wcslen(s));
  return q.substr(1, q.size() - 2);
}

void Log(const std::string& line) {
  const std::wstring path = Env(L"VIRDAL_ACAD_DOUBLE_LOG");
  if (path.empty()) return;
  FILE* f = _wfopen(path.c_str(), L"ab");
  if (!f) return;
  std::fwrite(line.data(), 1, line.size(), f);
  std::fputc('\n', f);
  std::fclose(f);
}

std::string HresultName(HRESULT hr) {
  switch (hr) {
    case S_OK: return "S_OK";
    case E_NOINTERFACE: return "E_NOINTERFACE";
    case E_INVALIDARG: return "E_INVALIDARG";
    case DISP_E_UNKNOWNINTERFACE: return "DISP_E_UNKNOWNINTERFACE";
    case DISP_E_MEMBERNOTFOUND: return "DISP_E_MEMBERNOTFOUND";
    case DISP_E_PARAMNOTFOUND: return "DISP_E_PARAMNOTFOUND";
    case DISP_E_TYPEMISMATCH: return "DISP_E_TYPEMISMATCH";
    case DISP_E_UNKNOWNNAME: return "DISP_E_UNKNOWNNAME";
    case DISP_E_NONAMEDARGS: return "DISP_E_NONAMEDARGS";
    case DISP_E_BADPARAMCOUNT: return "DISP_E_BADPARAMCOUNT";
    case DISP_E_EXCEPTION: return "DISP_E_EXCEPTION";
    case CO_E_SERVER_EXEC_FAILURE: return "CO_E_SERVER_EXEC_FAILURE";
    case CLASS_E_NOAGGREGATION: return "CLASS_E_NOAGGREGATION";
    case kServerUnavailable: return "RPC_S_SERVER_UNAVAILABLE";
    default: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(hr));
      return buf;
    }
  }
}

std::string FlagsText(WORD flags) {
  static const std::pair<WORD, const char*> names[] = {{DISPATCH_METHOD, "METHOD"},
                                                       {DISPATCH_PROPERTYGET, "PROPERTYGET"},
                                                       {DISPATCH_PROPERTYPUT, "PROPERTYPUT"},
                                                       {DISPATCH_PROPERTYPUTREF, "PROPERTYPUTREF"}};
  std::string out;
  for (const auto& [bit, name] : names) {
    if (flags & bit) out += (out.empty() ? "" : "|") + std::string(name);
  }
  const WORD rest = flags & ~(DISPATCH_METHOD | DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT |
                              DISPATCH_PROPERTYPUTREF);
  if (rest || out.empty()) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", rest);
    out += (out.empty() ? "" : "|") + std::string(buf);
  }
  return out;
}

std::string ArgText(const VARIANT& v) {
  char buf[64];
  switch (v.vt) {
    case VT_BSTR:
      return "VT_BSTR " + (v.bstrVal ? Quoted(v.bstrVal, SysStringLen(v.bstrVal)) : "null");
    case VT_BOOL:
      std::snprintf(buf, sizeof buf, "VT_BOOL %d", static_cast<int>(v.boolVal));
      return buf;
    case VT_I4:
      std::snprintf(buf, sizeof buf, "VT_I4 %ld", static_cast<long>(v.lVal));
      return buf;
    case VT_I2:
      std::snprintf(buf, sizeof buf, "VT_I2 %d", static_cast<int>(v.iVal));
      return buf;
    default:
      std::snprintf(buf, sizeof buf, "VT 0x%X", static_cast<unsigned>(v.vt));
      return buf;
  }
}

// State shared by an application and every object it hands out.
struct AppState {
  bool quit = false;
  bool visible = false;
};

class Object;
using Result = Object*;  // a new reference, or null

// One automation object. Members are looked up by name (letter case
// ignored) and dispatched by their DISPID.
class Object : public IDispatch {
 public:
  enum class Kind { Get, GetPut, Method };
  struct Member {
    const wchar_t* name;
    Kind kind;
    int minArgs, maxArgs;  // methods: BSTR arguments
  };

  Object(std::string kind, std::shared_ptr<AppState> state, std::vector<Member> members)
      : state_(std::move(state)), members_(std::move(members)) {
    static std::map<std::string, int> counters;  // objects are made on one thread
    name_ = kind + "#" + std::to_string(++counters[kind]);
    InterlockedIncrement(&g_objects);
    Log("Create " + name_);
  }
  virtual ~Object() {
    Log("Destroy " + name_);
    InterlockedDecrement(&g_objects);
  }

  const std::string& name() const { return name_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }

  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    std::string line = "GetIDsOfNames " + name_;
    for (UINT i = 0; i < count; ++i) line += " " + Utf8(names[i]);
    HRESULT hr = S_OK;
    if (!IsEqualIID(riid, IID_NULL)) {
      hr = DISP_E_UNKNOWNINTERFACE;
    } else if (state_->quit) {
      hr = kServerUnavailable;
    } else {
      for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
      ids[0] = Find(names[0]);
      // The members take no named arguments.
      if (ids[0] == DISPID_UNKNOWN || count > 1) hr = DISP_E_UNKNOWNNAME;
    }
    line += " -> " + HresultName(hr);
    if (SUCCEEDED(hr)) line += " " + std::to_string(ids[0]);
    Log(line);
    return hr;
  }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception,
                                   UINT* argError) override {
    const Member* m = (id >= 1 && id <= static_cast<DISPID>(members_.size())) ? &members_[id - 1]
                                                                              : nullptr;
    std::string line = "Invoke " + name_ + "." + (m ? Utf8(m->name) : std::to_string(id)) + " " +
                       FlagsText(flags) + " named=[";
    const UINT argCount = params ? params->cArgs : 0;
    const UINT namedCount = params ? params->cNamedArgs : 0;
    for (UINT i = 0; i < namedCount; ++i) {
      const DISPID n = params->rgdispidNamedArgs[i];
      line += (i ? " " : "") +
              (n == DISPID_PROPERTYPUT ? std::string("DISPID_PROPERTYPUT") : std::to_string(n));
    }
    line += "] args=[";
    // rgvarg holds the arguments last to first; the log shows them in call order.
    for (UINT i = 0; i < argCount; ++i)
      line += (i ? ", " : "") + ArgText(params->rgvarg[argCount - 1 - i]);
    line += "]";

    Object* out = nullptr;
    HRESULT hr = Check(m, riid, flags, params, argError);
    if (hr == S_OK) {
      // Call order: argument i is rgvarg[argCount - 1 - i].
      std::vector<const VARIANT*> args;
      for (UINT i = 0; i < argCount; ++i) args.push_back(&params->rgvarg[argCount - 1 - i]);
      hr = Call(*m, flags, args, &out, exception);
    }
    line += " -> " + HresultName(hr);
    if (hr == DISP_E_EXCEPTION && exception && exception->bstrDescription)
      line += " " + Quoted(exception->bstrDescription, SysStringLen(exception->bstrDescription));
    if (out) line += " " + out->name();
    Log(line);
    if (result) {
      VariantInit(result);
      if (out) {
        result->vt = VT_DISPATCH;
        result->pdispVal = out;
        out = nullptr;
      }
    }
    if (out) out->Release();
    return hr;
  }

 protected:
  // The member's work, after the checks; *out is a new reference or null.
  virtual HRESULT Call(const Member& m, WORD flags, const std::vector<const VARIANT*>& args,
                       Object** out, EXCEPINFO* exception) = 0;

  std::shared_ptr<AppState> state_;

 private:
  DISPID Find(const wchar_t* name) const {
    for (size_t i = 0; i < members_.size(); ++i)
      if (_wcsicmp(members_[i].name, name) == 0) return static_cast<DISPID>(i + 1);
    return DISPID_UNKNOWN;
  }

  // What a type-library driven server refuses before running a member.
  HRESULT Check(const Member* m, REFIID riid, WORD flags, DISPPARAMS* params,
                UINT* argError) const {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (state_->quit) return kServerUnavailable;
    if (!m) return DISP_E_MEMBERNOTFOUND;
    if (!params) return E_INVALIDARG;
    const UINT argCount = params->cArgs;
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    if (put) {
      if (m->kind != Kind::GetPut) return DISP_E_MEMBERNOTFOUND;
      if (params->cNamedArgs != 1 || params->rgdispidNamedArgs == nullptr ||
          params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
        return DISP_E_PARAMNOTFOUND;
      if (argCount != 1) return DISP_E_BADPARAMCOUNT;
      if (params->rgvarg[0].vt != VT_BOOL) {
        if (argError) *argError = 0;
        return DISP_E_TYPEMISMATCH;
      }
      return S_OK;
    }
    if (m->kind == Kind::Method) {
      if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    } else if (!(flags & DISPATCH_PROPERTYGET)) {
      return DISP_E_MEMBERNOTFOUND;
    }
    if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    if (static_cast<int>(argCount) < m->minArgs || static_cast<int>(argCount) > m->maxArgs)
      return DISP_E_BADPARAMCOUNT;
    for (UINT i = 0; i < argCount; ++i) {
      if (params->rgvarg[i].vt != VT_BSTR) {
        if (argError) *argError = i;
        return DISP_E_TYPEMISMATCH;
      }
    }
    return S_OK;
  }

  LONG refs_ = 1;
  std::string name_;
  std::vector<Member> members_;
};

class Document final : public Object {
 public:
  explicit Document(std::shared_ptr<AppState> state)
      : Object("Document", std::move(state), {{L"SendCommand", Kind::Method, 1, 1}}) {}

 protected:
  HRESULT Call(const Member&, WORD, const std::vector<const VARIANT*>&, Object**,
               EXCEPINFO*) override {
    return S_OK;  // the command text is in the log
  }
};

class Application;

class Documents final : public Object {
 public:
  Documents(std::shared_ptr<AppState> state, Application* app);
  ~Documents() override;

 protected:
  HRESULT Call(const Member& m, WORD flags, const std::vector<const VARIANT*>& args, Object** out,
               EXCEPINFO* exception) override;

 private:
  Application* app_;  // held by a reference of its own
};

class Application final : public Object {
 public:
  Application()
      : Object("Application", std::make_shared<AppState>(),
               {{L"Visible", Kind::GetPut, 0, 0},
                {L"Documents", Kind::Get, 0, 0},
                {L"ActiveDocument", Kind::Get, 0, 0},
                {L"Application", Kind::Get, 0, 0},
                {L"Quit", Kind::Method, 0, 0}}) {
    // AutoCAD starts with one empty drawing of its own.
    documents_.push_back(new Document(state_));
  }
  ~Application() override {
    for (Document* d : documents_) d->Release();
  }

  Document* Add() {
    documents_.push_back(new Document(state_));
    return documents_.back();
  }

 protected:
  HRESULT Call(const Member& m, WORD flags, const std::vector<const VARIANT*>& args, Object** out,
               EXCEPINFO*) override {
    const std::wstring name = m.name;
    if (name == L"Visible") {
      if (flags & DISPATCH_PROPERTYPUT) state_->visible = args[0]->boolVal != VARIANT_FALSE;
      return S_OK;
    }
    if (name == L"Documents") {
      *out = new Documents(state_, this);
    } else if (name == L"ActiveDocument") {
      *out = documents_.back();
      (*out)->AddRef();
    } else if (name == L"Application") {
      *out = this;
      AddRef();
    } else if (name == L"Quit") {
      state_->quit = true;
    }
    return S_OK;
  }

 private:
  std::vector<Document*> documents_;
};

Documents::Documents(std::shared_ptr<AppState> state, Application* app)
    : Object("Documents", std::move(state), {{L"Add", Kind::Method, 0, 1}}), app_(app) {
  app_->AddRef();
}
Documents::~Documents() { app_->Release(); }

HRESULT Documents::Call(const Member&, WORD, const std::vector<const VARIANT*>&, Object** out,
                        EXCEPINFO* exception) {
  if (Env(L"VIRDAL_ACAD_DOUBLE_MODE") == L"add-fails") {
    if (exception) {
      *exception = EXCEPINFO{};
      exception->scode = E_FAIL;
      exception->bstrSource = SysAllocString(kProgId);
      exception->bstrDescription = SysAllocString(L"Ошибка открытия файла шаблона");
    }
    return DISP_E_EXCEPTION;
  }
  *out = app_->Add();
  (*out)->AddRef();
  return S_OK;
}

class Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *ppv = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    Application* app = new Application();
    if (Env(L"VIRDAL_ACAD_DOUBLE_MODE") == L"create-fails") {
      DWORD cookie = 0;
      const HRESULT reg = RegisterActiveObject(app, kClsid, ACTIVEOBJECT_STRONG, &cookie);
      Log("CreateInstance -> CO_E_SERVER_EXEC_FAILURE (running: " + app->name() + " " +
          HresultName(reg) + ")");
      app->Release();
      return CO_E_SERVER_EXEC_FAILURE;
    }
    const HRESULT hr = app->QueryInterface(riid, ppv);
    Log("CreateInstance -> " + HresultName(hr) + " " + app->name());
    app->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock)
      InterlockedIncrement(&g_locks);
    else
      InterlockedDecrement(&g_locks);
    return S_OK;
  }
};

Factory g_factory;

LSTATUS SetKey(const std::wstring& key, const wchar_t* valueName, const std::wstring& value) {
  HKEY h = nullptr;
  LSTATUS s = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &h, nullptr);
  if (s != ERROR_SUCCESS) return s;
  s = RegSetValueExW(h, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(h);
  return s;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualCLSID(clsid, kClsid)) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, ppv);
}

STDAPI DllCanUnloadNow() { return (g_objects == 0 && g_locks == 0) ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
  wchar_t path[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(g_module, path, static_cast<DWORD>(std::size(path)));
  if (n == 0 || n >= std::size(path)) return E_FAIL;
  const std::wstring clsidKey = std::wstring(L"CLSID\\") + kClsidText;
  if (SetKey(kProgId, nullptr, L"AutoCAD Application (test double)") != ERROR_SUCCESS ||
      SetKey(std::wstring(kProgId) + L"\\CLSID", nullptr, kClsidText) != ERROR_SUCCESS ||
      SetKey(clsidKey, nullptr, L"AutoCAD Application (test double)") != ERROR_SUCCESS ||
      SetKey(clsidKey + L"\\ProgID", nullptr, kProgId) != ERROR_SUCCESS ||
      SetKey(clsidKey + L"\\InprocServer32", nullptr, path) != ERROR_SUCCESS ||
      SetKey(clsidKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment") != ERROR_SUCCESS)
    return E_FAIL;
  return S_OK;
}

STDAPI DllUnregisterServer() {
  RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgId);
  RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + kClsidText).c_str());
  return S_OK;
}
