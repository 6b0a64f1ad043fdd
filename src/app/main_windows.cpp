// The program's entry on Windows: the arguments are taken as UTF-16 from the system and handed on as UTF-8
// (the C runtime's argv would lose every character outside the ANSI code page), and the console shows UTF-8.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "core/windows_text.h"

int main() {
    ::SetConsoleOutputCP(CP_UTF8);
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(survey::utf8FromWide(wide[i]));
    ::LocalFree(wide);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return survey::runProgram(count, argv.data());
}
