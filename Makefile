# Thin wrapper over CMake presets. Every target does its own set-up first.
.PHONY: all deps build package release release-build release-sign run test check quick test-windows asan tsan fuzz bench soak format tidy clean

all: build

deps:
	@tools/install-deps

build: deps
	cmake --preset release
	cmake --build --preset release

# The Linux packages of the release build: the .deb and the signed update's .tar.gz (before
# signing), both in build/release/.
package: build
	cmake --build --preset release --target deb linux_archive

# A release from the maker's settings file: `RELEASE=path/to/release.conf make release` builds, signs
# and checks it on one machine; release-build (no keys) and release-sign (where the keys are) are
# its two stages (tools/release, docs/releasing.md).
release: deps
	tools/release all "$(RELEASE)"

release-build: deps
	tools/release build "$(RELEASE)"

release-sign:
	tools/release sign "$(RELEASE)"

run: build
	tools/run-launcher build/release/tarvel-launcher

# Every test group goes through tools/test-suite, which times each step and ends with a table.
# The fuzz programs run FUZZ_SECONDS each: `make fuzz FUZZ_SECONDS=600` for longer.
FUZZ_SECONDS ?= 30
export FUZZ_SECONDS

# The whole suite. The sanitizer suites leave out the tests that open the real window (their test
# presets say so).
test:
	tools/test-suite

# The inner loop: the checks that need no build, then the debug suite.
check:
	tools/test-suite quick debug

# The checks that need no build: the paths the documents name, the tools' own tests.
quick:
	tools/test-suite quick

test-windows:
	tools/test-suite windows

asan:
	tools/test-suite asan

tsan:
	tools/test-suite tsan

fuzz:
	tools/test-suite fuzz

bench: deps
	bench/run

# The long run of the real launcher under load (bench/soak/soak.py), in neither `make test` nor
# `make bench`: 30 minutes; `SOAK_MINUTES=3 SOAK_MARK_MINUTES=0.5 make soak` for a quick look.
# It prints the table and a verdict per goal; the JSON goes to build/bench/results/soak.json.
soak: deps
	cmake --preset bench
	cmake --build --preset bench --target tarvel-launcher
	dbus-run-session -- python3 bench/soak/soak.py --build build/bench --json build/bench/results/soak.json

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format-19 -i

# clang-tidy needs a compile command per file, which the unity build of the debug preset lacks.
tidy: deps
	cmake --preset tidy
	git ls-files 'src/*.cpp' 'config/*.cpp' 'tools/*.cpp' | xargs clang-tidy-19 -p build/tidy --quiet

clean:
	rm -rf build
