# Thin wrapper over CMake presets. Every target does its own set-up first.
.PHONY: all deps build run test test-windows asan tsan fuzz bench format tidy clean

all: build

deps:
	@tools/install-deps

build: deps
	cmake --preset release
	cmake --build --preset release

run: build
	tools/run-launcher build/release/tarvel-launcher

# Configure, build and test one preset.
define preset_tests
	cmake --preset $(1)
	cmake --build --preset $(1)
	ctest --preset $(1)
endef

# The Windows build's tests run under Wine in the build's own prefix; its server is stopped
# however the tests end.
define windows_tests
	cmake --preset windows
	cmake --build --preset windows
	trap 'tools/wine-run --stop-services' EXIT; trap 'exit 130' INT TERM; \
	  tools/wine-run --start-services && ctest --preset windows
endef

# The fuzz programs run FUZZ_SECONDS each: `make fuzz FUZZ_SECONDS=600` for longer.
FUZZ_SECONDS ?= 30
define fuzz_run
	cmake --preset fuzz
	cmake --build --preset fuzz
	fuzz/run -t $(FUZZ_SECONDS)
endef

# The sanitizer suites leave out the tests that open the real window (their test presets say so).
test: deps
	$(call preset_tests,debug)
	$(windows_tests)
	$(call preset_tests,asan)
	$(call preset_tests,tsan)
	$(fuzz_run)

test-windows: deps
	$(windows_tests)

asan: deps
	$(call preset_tests,asan)

tsan: deps
	$(call preset_tests,tsan)

fuzz: deps
	$(fuzz_run)

bench: deps
	bench/run

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format-19 -i

tidy: deps
	cmake --preset debug
	git ls-files 'src/*.cpp' 'config/*.cpp' 'tools/*.cpp' | xargs clang-tidy-19 -p build/debug --quiet

clean:
	rm -rf build
