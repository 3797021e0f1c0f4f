// Prints the bundle type this executable carries; the packaging test stamps copies of it.
#include "update/this_build.hpp"

#include <iostream>

int main() {
    std::cout << launcher::update::bundleTypeName(launcher::update::bundleType()) << "\n";
    return 0;
}
