/*
 * Writes the text of a message box that is on the screen, as the player
 * reads it, to a file in UTF-8:
 *
 *     box_text.exe OUT_FILE TITLE
 *
 * The box is the top-level dialog whose title is TITLE (UTF-8 on the
 * command line as Windows gives it, wide); its text is the dialog's static
 * control 0xFFFF, which MessageBox gives every box. Status 0 when the text
 * was written, 1 when there is no such box.
 */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

int main(void)
{
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv || count != 3) {
        fputs("usage: box_text.exe OUT_FILE TITLE\n", stderr);
        return 64;
    }
    HWND box = FindWindowW(L"#32770", argv[2]);
    HWND text = box ? GetDlgItem(box, 0xFFFF) : NULL;
    if (!text) {
        fputs("box_text: no such message box\n", stderr);
        return 1;
    }
    /* WM_GETTEXT is carried across processes by the system. */
    LRESULT length = SendMessageW(text, WM_GETTEXTLENGTH, 0, 0);
    wchar_t* wide = calloc((size_t)length + 1, sizeof(wchar_t));
    SendMessageW(text, WM_GETTEXT, (WPARAM)length + 1, (LPARAM)wide);
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, NULL, 0, NULL, NULL);
    char* utf8 = malloc((size_t)bytes);
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, bytes, NULL, NULL);
    FILE* out = _wfopen(argv[1], L"wb");
    if (!out)
        return 1;
    fputs(utf8, out);
    fclose(out);
    return 0;
}
