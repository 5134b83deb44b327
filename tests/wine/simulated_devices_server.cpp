// The simulated devices as an in-process COM server, so that an unchanged host program finds
// them as it finds camera drivers on a user's machine: `regsvr32 q17_simulated_devices.dll`
// registers the classes behind the devices with this DLL as their in-process server and the
// default device set under the video input category; `regsvr32 /u` removes both.
#include <windows.h>

#include <string>

#include "q17_sim/com_support.h"
#include "q17_sim/device_registry.h"
#include "registered_devices.h"

namespace {

HMODULE g_module = nullptr;

std::wstring ClassKey(const GUID& id) {
  WCHAR text[40] = {};
  StringFromGUID2(id, text, 40);
  return std::wstring(L"CLSID\\") + text;
}

LONG SetValue(HKEY key, const wchar_t* name, const std::wstring& value) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

HRESULT RegisterClasses() {
  wchar_t path[MAX_PATH] = {};
  if (GetModuleFileNameW(g_module, path, MAX_PATH) == 0) return HRESULT_FROM_WIN32(GetLastError());
  for (const q17_wine::SimulatedClass& simulated : q17_wine::SimulatedClasses()) {
    HKEY key = nullptr;
    const std::wstring name = ClassKey(*simulated.id) + L"\\InprocServer32";
    LONG status = RegCreateKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
      status = SetValue(key, nullptr, path);
      if (status == ERROR_SUCCESS) status = SetValue(key, L"ThreadingModel", L"Both");
      RegCloseKey(key);
    }
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  }
  return S_OK;
}

void UnregisterClasses() {
  for (const q17_wine::SimulatedClass& simulated : q17_wine::SimulatedClasses()) {
    RegDeleteKeyW(HKEY_CLASSES_ROOT, (ClassKey(*simulated.id) + L"\\InprocServer32").c_str());
    RegDeleteKeyW(HKEY_CLASSES_ROOT, ClassKey(*simulated.id).c_str());
  }
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

__declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID id, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  for (const q17_wine::SimulatedClass& simulated : q17_wine::SimulatedClasses()) {
    if (!IsEqualGUID(id, *simulated.id)) continue;
    IClassFactory* factory = nullptr;
    HRESULT hr = q17sim::CreateClassFactory(simulated.create, &factory);
    if (FAILED(hr)) return hr;
    hr = factory->QueryInterface(riid, object);
    factory->Release();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

// The simulated filters run threads of their own: the DLL stays loaded.
__declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }

__declspec(dllexport) HRESULT WINAPI DllRegisterServer() {
  HRESULT hr = RegisterClasses();
  if (FAILED(hr)) return hr;
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::string error;
  hr = q17_wine::RegisterDeviceEntries(q17sim::DefaultDevices(), &error);
  if (SUCCEEDED(com)) CoUninitialize();
  return hr;
}

__declspec(dllexport) HRESULT WINAPI DllUnregisterServer() {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  q17_wine::UnregisterDeviceEntries(q17sim::DefaultDevices());
  if (SUCCEEDED(com)) CoUninitialize();
  UnregisterClasses();
  return S_OK;
}

}  // extern "C"
