# make        build everything (says which Debian packages are missing: make deps installs them)
# make deps   install the Debian packages the build and the tests need
# make demo   build, register Calvix.dll in the private Wine prefix, run the support report
#             (make demo PREFIX=64: in a 64-bit prefix with both DLLs registered, by the default,
#             64-bit cscript against the 64-bit DLL; PREFIX=wow64: the 32-bit DLL under WOW64,
#             by the 32-bit cscript)
# make test   build (the 64-bit DLL and host too), then run every test lane through ctest
# make check  the quick loop: build, then run some tests of both builds, chosen by
#             ROOM=files (a folder of src/, or examples, dist, scripts),
#             LANE=native|wine|com|script|com64|script64|wine64x|com64x|script64x
#             and TEST=regex (on test names); it leaves out the fuzz targets and the tests
#             labelled slow unless SLOW=1
# make bench  build, run every benchmark, print one table of figures (bench/run.sh): for the
#             32-bit and the 64-bit DLL in one 64-bit prefix, with their ratios; BENCH_ROWS=regex
#             and BENCH_QUICK=1 shorten the run (see bench/run.sh)
# make docs   regenerate the object reference from the registered type library
# make fuzz   build the fuzz targets with clang's libFuzzer and run each for FUZZ_SECONDS (60)
# make dist   build the packages into build/dist: Calvix-<version>.msi (x86),
#             Calvix-<version>-x64.msi and Calvix-<version>.zip (both builds)
# make format apply the one formatter configuration (.clang-format) to every C++ file
#             (resource scripts left out; make test fails on an unformatted file)
BUILD  ?= build
JOBS   ?= $(shell nproc)
NATIVE := $(BUILD)/native
CROSS  := $(BUILD)/win32
CROSS64 := $(BUILD)/win64
FUZZ   := $(BUILD)/fuzz
FUZZ_SECONDS ?= 60
PREFIX ?= 32
DIST   := $(BUILD)/dist
ROOM   ?=
LANE   ?=
TEST   ?=
SLOW   ?=
# The builds made here (and so the tests and CI) fail on warnings; cmake alone only reports them.
WERROR ?= ON
# Plain make only checks the Debian packages (a packager's machine brings its own); the targets
# that set up a fresh machine install what is missing.
DEPS_MODE := --check

.PHONY: all deps native cross cross64 demo test check bench docs dist fuzz format clean
all: native cross cross64

deps:
	@scripts/install-deps.sh

# A target-specific value holds for the prerequisites too: these reach the builds below.
demo test bench docs dist: DEPS_MODE :=

native:
	@scripts/install-deps.sh $(DEPS_MODE)
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Debug -DCALVIX_WARNINGS_AS_ERRORS=$(WERROR)
	cmake --build $(NATIVE) -j $(JOBS)

cross:
	@scripts/install-deps.sh $(DEPS_MODE)
	cmake -S . -B $(CROSS) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake \
	  -DCALVIX_WARNINGS_AS_ERRORS=$(WERROR) -DCALVIX_DIST_DIR=$(CURDIR)/$(DIST) -DCALVIX_WIN64_DIR=$(CURDIR)/$(CROSS64)
	cmake --build $(CROSS) -j $(JOBS)

# The same sources for 64-bit processes: the DLL, the host and the test programs, which the
# 32-bit build's ctest runs as the 64x lanes (CALVIX_WIN64_DIR) in a 64-bit prefix of its own.
cross64:
	@scripts/install-deps.sh $(DEPS_MODE)
	cmake -S . -B $(CROSS64) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-x86_64.cmake \
	  -DCALVIX_WARNINGS_AS_ERRORS=$(WERROR) -DBUILD_TESTING=ON
	cmake --build $(CROSS64) -j $(JOBS)

# The 64-bit demo registers the 64-bit build's DLL too.
demo: cross $(if $(filter 64,$(PREFIX)),cross64)
	scripts/demo.sh $(CROSS) $(PREFIX) $(CURDIR)/$(CROSS64)

test: native cross cross64
	ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS)
	ctest --test-dir $(CROSS) --output-on-failure -j $(JOBS)

# ctest's -L and -LE options must all hold (labels: the room; slow; fuzz); -R takes the lane and the name.
CHECK_NAMES := $(if $(LANE)$(TEST),-R '$(if $(LANE),^$(LANE)\..*)$(TEST)')
CHECK_TESTS := $(if $(ROOM),-L '^$(ROOM)$$') $(if $(SLOW),,-LE '^(slow|fuzz)$$') $(CHECK_NAMES)
check: native cross cross64
	ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS) $(CHECK_TESTS)
	ctest --test-dir $(CROSS) --output-on-failure -j $(JOBS) $(CHECK_TESTS)

bench: native cross cross64
	bench/run.sh $(CROSS) $(NATIVE) $(CROSS64)

# Regenerates docs/object-reference.md from the registered type library.
docs: cross
	scripts/wine-prefix.sh up $(CROSS)/wineprefix $(CROSS)/src/server/Calvix.dll
	scripts/object-reference.sh write $(CROSS)/wineprefix $(CROSS)/src/server/ObjectReference.exe docs/object-reference.md
	scripts/wine-prefix.sh down $(CROSS)/wineprefix

# The packages: built from both cross builds, their registry entries generated from the DLLs' own.
dist: cross cross64
	cmake --build $(CROSS) --target dist
	@ls -l $(DIST)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=Debug \
	  -DCALVIX_FUZZ_RUNS=0 -DCALVIX_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(FUZZ) -j $(JOBS) --target fuzzers
	ctest --test-dir $(FUZZ) -L fuzz --verbose

format: deps
	scripts/check-format.sh --fix

clean:
	rm -rf $(BUILD)
