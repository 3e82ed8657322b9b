#include "platform/Win32Calls.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace win32 {

namespace {
// Win32 takes a null pointer, not an empty text, for "none".
const wchar_t* orNone(const std::wstring& text)
{
    return text.empty() ? nullptr : text.c_str();
}
} // namespace

void activateKeyboardLayout(const std::wstring& layoutId)
{
    LoadKeyboardLayoutW(layoutId.c_str(), KLF_ACTIVATE);
}

bool shellOpen(const std::wstring& path, const std::wstring& parameters, const std::wstring& folder)
{
    // Above 32 is success; SE_ERR_NOASSOC and the rest are the reasons nothing started.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", path.c_str(), orNone(parameters), orNone(folder), SW_SHOWNORMAL));
    return result > 32;
}

void beep()
{
    MessageBeep(MB_OK);
}

} // namespace win32
