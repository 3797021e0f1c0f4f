"""The statistics feed's rows for a build's own catalogue, as the benchmarks serve it."""

import os


def feed_rows(build):
    """Every catalogued server online, two with a bonus, as the build names them."""
    cache = {}
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as lines:
        for line in lines:
            name, _, value = line.strip().partition("=")
            cache[name.split(":")[0]] = value
    addresses = [cache.get(f"LAUNCHER_SERVER_{key}") for key in ("CR", "V1", "V2", "V3")]
    return [{"address": address, "online": 100 + 7 * i, "bonusMulti": 2 if i % 2 == 0 else None}
            for i, address in enumerate(addresses)]
