/* The DJ program the end-to-end tests type into under wine: a plain Win32 window, run in the
 * program's own wine prefix, that appends every character it receives (WM_CHAR) to a file, UTF-8,
 * Return as a new line, and says in <file>.foco whether it has the keyboard. An xterm cannot
 * stand in for it there: wine cannot name an X window. With a seventh argument it behaves as DJ programs and overlays do: "pantalla_completa" covers
 * its whole monitor, as a program played full screen; "encima" is topmost, shown without being
 * activated, and puts itself back on top every 50 ms.
 * Usage: testigo.exe <title> <file> <x> <y> <width> <height> [pantalla_completa|encima] */
#include <windows.h>
/* After windows.h, which it needs. */
#include <shellapi.h>

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static HANDLE archivo = INVALID_HANDLE_VALUE;
/* <file>.foco: "si" while the window has the keyboard in wine's own books, "no" once it lost it.
 * X's focus comes back first, and keys typed before wine follows it go to the window before. */
static wchar_t ruta_foco[4096];
/* The last characters received, shown in the window. */
static wchar_t visto[2048];
static size_t cuantos;

static void anotar(wchar_t c) {
    char utf8[4];
    DWORD escritos;
    int n = WideCharToMultiByte(CP_UTF8, 0, &c, 1, utf8, sizeof utf8, NULL, NULL);
    if (n > 0)
        WriteFile(archivo, utf8, (DWORD)n, &escritos, NULL);
    if (cuantos + 1 >= sizeof visto / sizeof visto[0]) {
        memmove(visto, visto + 1024, (cuantos - 1024) * sizeof visto[0]);
        cuantos -= 1024;
    }
    visto[cuantos++] = c;
}

static void anotar_foco(const char* estado) {
    DWORD escritos;
    HANDLE f = CreateFileW(ruta_foco, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == INVALID_HANDLE_VALUE)
        return;
    WriteFile(f, estado, (DWORD)strlen(estado), &escritos, NULL);
    CloseHandle(f);
}

static LRESULT CALLBACK procedimiento(HWND ventana, UINT mensaje, WPARAM w, LPARAM l) {
    switch (mensaje) {
    case WM_TIMER:
        SetWindowPos(ventana, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return 0;
    case WM_SETFOCUS:
        anotar_foco("si");
        return 0;
    case WM_KILLFOCUS:
        anotar_foco("no");
        return 0;
    case WM_CHAR:
        anotar(w == L'\r' ? L'\n' : (wchar_t)w);
        InvalidateRect(ventana, NULL, TRUE);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        RECT r;
        HDC dc = BeginPaint(ventana, &ps);
        GetClientRect(ventana, &r);
        DrawTextW(dc, visto, (int)cuantos, &r, DT_LEFT | DT_BOTTOM | DT_WORDBREAK);
        EndPaint(ventana, &ps);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(ventana, mensaje, w, l);
    }
}

int WINAPI WinMain(HINSTANCE instancia, HINSTANCE previa, LPSTR linea, int mostrar) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    WNDCLASSW clase = {0};
    HWND ventana;
    MSG msg;
    (void)previa;
    (void)linea;
    int completa, encima;
    if (argv == NULL || (argc != 7 && argc != 8) ||
        wcslen(argv[2]) + 6 > sizeof ruta_foco / sizeof ruta_foco[0])
        return 2;
    wcscpy(ruta_foco, argv[2]);
    wcscat(ruta_foco, L".foco");
    completa = argc == 8 && wcscmp(argv[7], L"pantalla_completa") == 0;
    encima = argc == 8 && wcscmp(argv[7], L"encima") == 0;
    archivo = CreateFileW(argv[2], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (archivo == INVALID_HANDLE_VALUE)
        return 1;
    clase.lpfnWndProc = procedimiento;
    clase.hInstance = instancia;
    clase.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    clase.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    clase.lpszClassName = L"cubretempo_testigo";
    RegisterClassW(&clase);
    ventana = CreateWindowExW(encima ? WS_EX_TOPMOST : 0, clase.lpszClassName, argv[1],
                              WS_OVERLAPPEDWINDOW, _wtoi(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]),
                              _wtoi(argv[6]), NULL, NULL, instancia, NULL);
    if (ventana == NULL)
        return 1;
    if (completa) {
        /* As games and DJ programs do: a popup as large as its monitor. */
        MONITORINFO monitor;
        memset(&monitor, 0, sizeof monitor);
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(ventana, MONITOR_DEFAULTTONEAREST), &monitor);
        SetWindowLongPtrW(ventana, GWL_STYLE, WS_POPUP | WS_VISIBLE);
        SetWindowPos(ventana, HWND_TOP, monitor.rcMonitor.left, monitor.rcMonitor.top,
                     monitor.rcMonitor.right - monitor.rcMonitor.left,
                     monitor.rcMonitor.bottom - monitor.rcMonitor.top, SWP_FRAMECHANGED);
    }
    if (encima)
        SetTimer(ventana, 1, 50, NULL);
    ShowWindow(ventana, encima ? SW_SHOWNOACTIVATE : mostrar);
    UpdateWindow(ventana);
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    CloseHandle(archivo);
    return 0;
}
