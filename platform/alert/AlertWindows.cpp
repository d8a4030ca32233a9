#include "Alert.h"

#include <windows.h>

#include <string>

namespace {

// The UTF-8 text as Windows' wide characters; bytes that are not UTF-8
// become U+FFFD.
std::wstring wide(const std::string& text)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<size_t>(length), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], length);
    return result;
}

} // namespace

void Alert::show(const std::string& title, const std::string& text)
{
    // No owner window: the game's window is gone by the time the program
    // reports why it stopped. Brought to the front, since nothing else of
    // the program is on the screen any more. The texts are UTF-8 (a
    // content error may name a character such as "€"), so the box is given
    // them as wide characters, not in the system's code page.
    MessageBoxW(nullptr, wide(text).c_str(), wide(title).c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
