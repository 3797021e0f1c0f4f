// Prints the bundle type this executable carries; the packaging test stamps copies of it.
#include "update/bundle_type.hpp"

#include <iostream>

int main() {
    std::cout << launcher::update::bundleTypeName(launcher::update::bundleType()) << "\n";
    return 0;
}
