# Thin wrapper over CMake presets. Every target does its own set-up first.
.PHONY: all deps build run test test-windows asan bench format tidy clean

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

test: deps
	cmake --preset debug
	cmake --build --preset debug
	ctest --preset debug
	$(windows_tests)

test-windows: deps
	$(windows_tests)

asan: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

bench: deps
	bench/run

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format-19 -i

tidy: deps
	cmake --preset debug
	git ls-files 'src/*.cpp' 'config/*.cpp' 'tools/*.cpp' | xargs clang-tidy-19 -p build/debug --quiet

clean:
	rm -rf build
