# Two entry points for a fresh Debian machine:
#   make run   installs what is missing, builds and starts Vocarel
#   make test  installs what is missing, builds and runs the whole test suite
# and one for a release:
#   make package       builds the release preset and makes the .deb (with its -dbgsym) and .tar.gz
#   make test-package  unpacks that .deb and checks its size, licence, --version and its window
# and for Windows, cross-built here:
#   make windows-package   builds the Windows program and makes its .zip and installer
#   make test-windows-app  installs that installer under Wine, runs the program against the fakes, uninstalls
.PHONY: deps build run test test-default test-tsan test-asan check-windows test-windows format format-check lint screenshot bench clean package test-package test-fresh-clone windows-deps windows-app windows-package test-windows-app

JOBS ?= $(shell nproc)

# Every test program runs its tests in a shuffled order, and ctest the programs in a random
# one, so that no test leans on another having run first. The seed of the GoogleTest order is
# printed; `make test SEED=n` (or test-default, test-tsan, test-windows) replays it.
ifeq ($(SEED),)
SEED := $(shell shuf -i 1-99999 -n 1)
endif
export GTEST_SHUFFLE := 1
export GTEST_RANDOM_SEED := $(SEED)
SHUFFLED = @echo "make $@: tests shuffled with seed $(SEED) (replay: make $@ SEED=$(SEED))"

deps:
	bash scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

run: build
	./build/default/vocarel

test-default: build
	$(SHUFFLED)
	ctest --preset default --schedule-random

test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	$(SHUFFLED)
	ctest --preset tsan --schedule-random

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	$(SHUFFLED)
	ctest --preset asan --schedule-random

check-windows: deps
	bash scripts/check-windows-sources.sh

# Every tracked C++ file against .clang-format; first in `make test` because it takes seconds.
format-check: deps
	bash scripts/format-check.sh

format: deps
	bash scripts/format-check.sh --fix

# clang-tidy over base/, core/, platform/ and ui/ through the default build's compile database.
lint: build
	bash scripts/lint.sh

test-windows: deps
	$(SHUFFLED)
	bash scripts/test-windows.sh

# The libraries of the Windows program, cross-built once into ~/.cache/vocarel/windows-deps/<key>.
windows-deps: deps
	bash scripts/build-windows-deps.sh

# vocarel.exe and its DLLs in build/windows-app/stage/Vocarel.
windows-app: deps
	bash scripts/windows-package.sh --build-only

windows-package: deps
	bash scripts/windows-package.sh

test-windows-app: windows-package
	bash scripts/test-windows-app.sh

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

# The default suite in a clone of the committed state with nothing beside it.
test-fresh-clone:
	bash scripts/test-fresh-clone.sh

bench: build
	bash scripts/run-benchmarks.sh

clean:
	rm -rf build
