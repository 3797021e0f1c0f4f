// Prints the bundle type this executable carries; the packaging test stamps copies of it.
#include "update/packaging_kind.hpp"

#include <iostream>

int main() {
    std::cout << launcher::update::bundleTypeName(launcher::update::bundleType()) << "\n";
    return 0;
}
