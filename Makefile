# Two entry points for a fresh Debian machine:
#   make run   installs what is missing, builds and starts Vocarel
#   make test  installs what is missing, builds and runs the whole test suite
# and one for a release:
#   make package       builds the release preset and makes the .deb (with its -dbgsym) and .tar.gz
#   make test-package  unpacks that .deb and checks its size, --version and its window
.PHONY: deps build run test test-default test-tsan test-asan check-windows test-windows format format-check lint screenshot bench clean package test-package

JOBS ?= $(shell nproc)

deps:
	bash scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

run: build
	./build/default/vocarel

test-default: build
	ctest --preset default

test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

check-windows: deps
	bash scripts/check-windows-sources.sh

# Every tracked C++ file against .clang-format; first in `make test` because it takes seconds.
format-check: deps
	bash scripts/format-check.sh

format: deps
	bash scripts/format-check.sh --fix

# clang-tidy over core/, platform/ and ui/ through the default build's compile database.
lint: build
	bash scripts/lint.sh

test-windows: deps
	bash scripts/test-windows.sh

test: format-check test-default test-tsan check-windows test-windows

package: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	rm -rf build/packages
	cpack --preset release

test-package: package
	bash scripts/test-package.sh

screenshot: build
	bash scripts/screenshot.sh

bench: build
	bash scripts/run-benchmarks.sh

clean:
	rm -rf build
