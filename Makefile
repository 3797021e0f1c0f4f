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

test: deps
	cmake --preset debug
	cmake --build --preset debug
	ctest --preset debug
	$(windows_tests)
	$(fuzz_run)

test-windows: deps
	$(windows_tests)

asan: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan
	ctest --preset tsan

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
