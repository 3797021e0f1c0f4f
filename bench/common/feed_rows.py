"""The statistics feed's rows for a build's own catalogue, as the benchmarks serve it."""

import json
import os

CATALOGUE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "page", "catalogue.json")


def catalogue_settings():
    """Each catalogued server's address setting and its default, in catalogue order."""
    with open(CATALOGUE, encoding="utf-8") as file:
        projects = json.load(file)["projects"]
    return [(server["setting"], server["address"]) for project in projects for server in project["servers"]]


def feed_rows(build):
    """Every catalogued server online, every other one with a bonus, as the build names them."""
    cache = {}
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as lines:
        for line in lines:
            name, _, value = line.strip().partition("=")
            cache[name.split(":")[0]] = value
    addresses = [cache.get(setting, default) for setting, default in catalogue_settings()]
    return [{"address": address, "online": 100 + 7 * i, "bonusMulti": 2 if i % 2 == 0 else None}
            for i, address in enumerate(addresses)]
