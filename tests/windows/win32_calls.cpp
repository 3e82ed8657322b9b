// Runs the Win32 calls of the platform layer (platform/Win32Calls.cpp) as the Windows build makes
// them, under wine in scripts/test: each call is made and what can be seen of it is checked;
// what cannot (a layout where wine has none, a sound) is said as such.
//   win32_calls.exe FOLDER              the checks; FOLDER is the trace folder ("C:\Q8M")
//   win32_calls.exe --child FILE ARGS   the started program: writes its arguments and its
//                                       working folder into FILE
// Lines: "ok: ...", "not checked: ...", "FAIL: ..."; the status is the number of failures.
#include "platform/Win32Calls.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

int failures = 0;

void say(const char* kind, const std::wstring& text)
{
    std::wprintf(L"%hs: %ls\n", kind, text.c_str());
    std::fflush(stdout);
}
void check(bool good, const std::wstring& text)
{
    say(good ? "ok" : "FAIL", text);
    if (!good)
        ++failures;
}

bool writeFile(const std::wstring& path, const std::wstring& text)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const DWORD size = DWORD(text.size() * sizeof(wchar_t));
    const bool good = WriteFile(file, text.data(), size, &written, nullptr) && written == size;
    return CloseHandle(file) && good;
}

std::wstring readFile(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::wstring text(4096, L'\0');
    DWORD read = 0;
    ReadFile(file, text.data(), DWORD(text.size() * sizeof(wchar_t)), &read, nullptr);
    CloseHandle(file);
    text.resize(read / sizeof(wchar_t));
    return text;
}

std::wstring hex(unsigned value)
{
    wchar_t text[16];
    std::swprintf(text, 16, L"%08X", value);
    return text;
}

std::wstring currentLayout()
{
    return hex(unsigned(LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0)))));
}

// The program start's child: its whole command line after the file, and its working folder.
int child(const std::wstring& file)
{
    std::wstring line = GetCommandLineW();
    const std::wstring::size_type at = line.find(file);
    std::wstring arguments = at == std::wstring::npos ? line : line.substr(at + file.size());
    // Past the file's closing quote and the blank after it.
    if (!arguments.empty() && arguments.front() == L'"')
        arguments.erase(0, 1);
    if (!arguments.empty() && arguments.front() == L' ')
        arguments.erase(0, 1);
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    return writeFile(file, arguments + L"\n" + folder) ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    if (argc >= 3 && std::wstring(argv[1]) == L"--child")
        return child(argv[2]);
    if (argc < 2) {
        std::fwprintf(stderr, L"usage: win32_calls FOLDER\n");
        return 2;
    }
    const std::wstring folder = argv[1];

    // The trace folder, as the Windows build names it: made when missing, a file written there.
    CreateDirectoryW(folder.c_str(), nullptr);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    check(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY), L"trace folder " + folder + L" made");
    check(writeFile(folder + L"\\Try Do Sql.Txt", L"SELECT 1"), L"a trace file written in " + folder);

    // The keyboard layouts: Persian while the tool runs, US English for the register's login.
    for (const wchar_t* layout : {L"00000429", L"00000409"}) {
        win32::activateKeyboardLayout(layout);
        const std::wstring now = currentLayout();
        if (now == std::wstring(layout))
            say("ok", std::wstring(L"keyboard layout ") + layout + L" active");
        else
            say("not checked", std::wstring(L"keyboard layout ") + layout + L": called, wine shows layout " + now +
                                   L" (wine switches no input layout without a display)");
    }

    // The shell's "open": a file that is gone, a kind no program opens.
    check(!win32::shellOpen(folder + L"\\gone.txt", {}, {}), L"shell open of a missing file answers false");
    const std::wstring unknown = folder + L"\\report.vetrilo-unknown-kind";
    writeFile(unknown, L"x");
    check(!win32::shellOpen(unknown, {}, {}), L"shell open of a file no program opens answers false");
    say("not checked", L"shell open of a document with a viewer: it would show a window, and there is no display");

    // Program start: this program again, with a quoted argument and its folder as working folder.
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring started = folder + L"\\started.txt";
    DeleteFileW(started.c_str());
    const std::wstring arguments = L"\"Sug List.Txt\" /p 2";
    const bool start = win32::shellOpen(self, L"--child \"" + started + L"\" " + arguments, folder);
    check(start, L"program start answers true");
    std::wstring seen;
    for (int i = 0; i < 100 && seen.empty(); ++i) {
        Sleep(100);
        seen = readFile(started);
    }
    const std::wstring::size_type lineEnd = seen.find(L'\n');
    const std::wstring passed = seen.substr(0, lineEnd);
    const std::wstring workingFolder = lineEnd == std::wstring::npos ? L"" : seen.substr(lineEnd + 1);
    check(passed == arguments,
          L"the started program got its arguments as given: [" + passed + L"]");
    check(lstrcmpiW(workingFolder.c_str(), folder.c_str()) == 0, L"the started program runs in " + folder + L": [" + workingFolder + L"]");

    // The bell: called; what it sounds like is nobody's to hear here.
    win32::beep();
    say("not checked", L"beep: called and returned; no sound can be heard under wine here");
    return failures;
}
