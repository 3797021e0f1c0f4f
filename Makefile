# Thin wrapper over CMake presets. Every target does its own set-up first.
.PHONY: all deps build run test asan bench format tidy clean

all: build

deps:
	@tools/install-deps

build: deps
	cmake --preset release
	cmake --build --preset release

run: build
	tools/run-launcher build/release/tarvel-launcher

test: deps
	cmake --preset debug
	cmake --build --preset debug
	ctest --preset debug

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
