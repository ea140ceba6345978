#include "acad/ComLink.h"

#include <string_view>

namespace virdal {

namespace {

using com::DescribeHresult;
using com::DispatchPtr;
using com::HresultHex;

constexpr wchar_t kProgId[] = L"AutoCAD.Application";

// `codes` adds to the HRESULT shown, for example the call's own code when
// the server reported an error of its own.
[[noreturn]] void Fail(const std::string& step, HRESULT hr, const std::string& detail = {},
                       const std::string& codes = {}) {
  throw ComError("Не удалось " + step + ": " + (detail.empty() ? DescribeHresult(hr) : detail) +
                     " [HRESULT " + HresultHex(hr) + codes + "]",
                 hr);
}

// The server's own account of a DISP_E_EXCEPTION; frees its strings.
struct ServerException {
  EXCEPINFO info{};
  ~ServerException() {
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
  }
};

// One late-bound call by name. `args` holds the arguments last to first, as
// Invoke takes them.
void Invoke(IDispatch* object, const wchar_t* name, WORD kind, VARIANT* args, UINT argCount,
            VARIANT* result, const std::string& step) {
  LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) Fail(step, hr);

  // A property put names its value with DISPID_PROPERTYPUT.
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{args, nullptr, argCount, 0};
  if (kind == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  ServerException exception;
  UINT argError = 0;
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, result, &exception.info,
                      &argError);
  if (hr == DISP_E_EXCEPTION) {
    if (exception.info.pfnDeferredFillIn) exception.info.pfnDeferredFillIn(&exception.info);
    const HRESULT code = FAILED(exception.info.scode) ? exception.info.scode : hr;
    std::wstring text = exception.info.bstrDescription
                            ? std::wstring(exception.info.bstrDescription,
                                           SysStringLen(exception.info.bstrDescription))
                            : std::wstring();
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
      text.pop_back();
    const std::string detail = text.empty()
                                   ? DescribeHresult(code)
                                   : "AutoCAD сообщил об ошибке: «" + com::Narrow(text) + "»";
    Fail(step, code, detail, code != hr ? ", DISP_E_EXCEPTION " + HresultHex(hr) : std::string());
  }
  if (FAILED(hr)) Fail(step, hr);
}

DispatchPtr GetObjectProperty(IDispatch* object, const wchar_t* name, const std::string& step) {
  com::Variant result;
  Invoke(object, name, DISPATCH_PROPERTYGET, nullptr, 0, result.out(), step);
  const VARIANT* v = result.get();
  IDispatch* p = nullptr;
  if (v->vt == VT_DISPATCH && v->pdispVal != nullptr) {
    p = v->pdispVal;
    p->AddRef();
  } else if (v->vt == VT_UNKNOWN && v->punkVal != nullptr) {
    const HRESULT hr = v->punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&p));
    if (FAILED(hr) || p == nullptr) Fail(step, FAILED(hr) ? hr : E_NOINTERFACE);
  } else {
    Fail(step, DISP_E_TYPEMISMATCH, "AutoCAD вернул не объект");
  }
  return DispatchPtr::Adopt(p);
}

void CallWithString(IDispatch* object, const wchar_t* method, std::string_view utf8,
                    const std::string& step) {
  std::wstring text;
  try {
    text = com::Widen(utf8);
  } catch (const std::invalid_argument& e) {
    Fail(step, E_INVALIDARG, e.what());
  }
  com::Variant arg = com::Variant::String(text);
  com::Variant result;  // not used, but released
  Invoke(object, method, DISPATCH_METHOD, arg.get(), 1, result.out(), step);
}

}  // namespace

ComLink::ComLink() = default;

ComLink::~ComLink() { AcadApp.reset(); }

void ComLink::ConnectAutoCad() {
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(kProgId, &clsid);
  if (FAILED(hr)) Fail("подключиться к AutoCAD (CLSIDFromProgID «AutoCAD.Application»)", hr);

  IDispatch* app = nullptr;
  const HRESULT created = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER,
                                           IID_IDispatch, reinterpret_cast<void**>(&app));
  if (FAILED(created) || app == nullptr) {
    if (app) app->Release();
    app = nullptr;
    const HRESULT createdHr = FAILED(created) ? created : E_NOINTERFACE;
    IUnknown* running = nullptr;
    hr = GetActiveObject(clsid, nullptr, &running);
    if (FAILED(hr) || running == nullptr) {
      if (SUCCEEDED(hr)) hr = MK_E_UNAVAILABLE;
      Fail("подключиться к AutoCAD (GetActiveObject)", hr,
           DescribeHresult(hr) + "; запустить новый AutoCAD (CoCreateInstance) тоже не удалось: " +
               DescribeHresult(createdHr) + " [HRESULT " + HresultHex(createdHr) + "]");
    }
    hr = running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&app));
    running->Release();
    if (FAILED(hr) || app == nullptr)
      Fail("подключиться к AutoCAD (GetActiveObject)", FAILED(hr) ? hr : E_NOINTERFACE);
  }
  AcadApp = DispatchPtr::Adopt(app);  // releases the previous reference
}

void ComLink::ShowAutoCad() {
  if (!AcadApp) Fail("показать окно AutoCAD (Visible)", E_POINTER, "AutoCAD не подключён");
  com::Variant visible = com::Variant::Bool(true);
  Invoke(AcadApp.get(), L"Visible", DISPATCH_PROPERTYPUT, visible.get(), 1, nullptr,
         "показать окно AutoCAD (Visible)");
}

void ComLink::AddDocument(const std::string& templatePath) {
  const std::string step = "создать чертёж по шаблону «" + templatePath + "»";
  if (!AcadApp) Fail(step + " (Documents)", E_POINTER, "AutoCAD не подключён");
  const DispatchPtr documents = GetObjectProperty(AcadApp.get(), L"Documents", step + " (Documents)");
  CallWithString(documents.get(), L"Add", templatePath, step + " (Documents.Add)");
}

void ComLink::SendCommand(const std::string& script) {
  const std::string step = "передать сценарий чертежа в AutoCAD";
  if (!AcadApp) Fail(step + " (ActiveDocument)", E_POINTER, "AutoCAD не подключён");
  const DispatchPtr document =
      GetObjectProperty(AcadApp.get(), L"ActiveDocument", step + " (ActiveDocument)");
  CallWithString(document.get(), L"SendCommand", script, step + " (SendCommand)");
}

void ComLink::CloseAutoCad() {
  const std::string step = "закрыть AutoCAD";
  if (!AcadApp) Fail(step + " (Application)", E_POINTER, "AutoCAD не подключён");
  const DispatchPtr application =
      GetObjectProperty(AcadApp.get(), L"Application", step + " (Application)");
  com::Variant result;
  Invoke(application.get(), L"Quit", DISPATCH_METHOD, nullptr, 0, result.out(),
         step + " (Quit)");
}

}  // namespace virdal
