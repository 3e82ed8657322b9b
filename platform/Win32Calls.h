#pragma once

#include <string>

// The Win32 calls of the platform layer, in plain C++ so that they compile without Qt (the MinGW
// cross compiler checks this file in scripts/test). Paths use the Windows separator "\".
// A missing layout goes unreported; the shell's "open" answers whether it started something.
namespace win32 {

// LoadKeyboardLayoutW with KLF_ACTIVATE, identifier as "00000429".
void activateKeyboardLayout(const std::wstring& layoutId);

// ShellExecuteW with the verb "open" in a normal window, no owner window. Empty parameters or an
// empty working folder are passed as none; the parameter text is handed over as it is. False when
// the shell started nothing (no program is linked to the file's kind, or the file is gone).
bool shellOpen(const std::wstring& path, const std::wstring& parameters, const std::wstring& folder);

// MessageBeep with the default sound.
void beep();

} // namespace win32
