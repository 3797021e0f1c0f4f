/*
 * Passes the arguments and the default context builder to the launcher's start-up.
 */
#include "app/startup.hpp"

int main(int argc, char** argv) {
    return launcher::app::runLauncher(argc, argv, launcher::app::buildDefaultContext);
}
