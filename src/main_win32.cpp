// The Windows program entry, a GUI-subsystem program without a console: the same start-up as on
// Linux, with the arguments taken from the wide command line as UTF-8.
#include "app/startup.hpp"
#include "platform/win32/command_line.hpp"

#include <string>
#include <vector>
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::vector<std::string> arguments = launcher::platform::commandLineArguments();
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return launcher::app::runLauncher(static_cast<int>(arguments.size()), argv.data(),
                                      launcher::app::buildDefaultContext);
}
