# make        build everything (installs missing Debian packages first)
# make demo   build, register Calvix.dll in the private Wine prefix, run the support report
#             (make demo PREFIX=64: in the 64-bit prefix, under WOW64)
# make test   build, then run every test lane through ctest
# make bench  build, run every benchmark, print one table of figures (bench/run.sh)
# make docs   regenerate the object reference from the registered type library
# make fuzz   build the fuzz targets with clang's libFuzzer and run each for FUZZ_SECONDS (60)
# make format apply the one formatter configuration (.clang-format) to every C++ file
BUILD  ?= build
JOBS   ?= $(shell nproc)
NATIVE := $(BUILD)/native
CROSS  := $(BUILD)/win32
FUZZ   := $(BUILD)/fuzz
FUZZ_SECONDS ?= 60
PREFIX ?= 32

.PHONY: all deps native cross demo test bench docs fuzz format clean
all: native cross

deps:
	@scripts/install-deps.sh

native: deps
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(NATIVE) -j $(JOBS)

cross: deps
	cmake -S . -B $(CROSS) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake
	cmake --build $(CROSS) -j $(JOBS)

demo: cross
	scripts/demo.sh $(CROSS) $(PREFIX)

test: native cross
	ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS)
	ctest --test-dir $(CROSS) --output-on-failure -j $(JOBS)

bench: native cross
	bench/run.sh $(CROSS) $(NATIVE)

# Regenerates docs/object-reference.md from the registered type library.
docs: cross
	scripts/wine-prefix.sh up $(CROSS)/wineprefix $(CROSS)/src/server/Calvix.dll
	scripts/object-reference.sh write $(CROSS)/wineprefix $(CROSS)/src/server/ObjectReference.exe docs/object-reference.md
	scripts/wine-prefix.sh down $(CROSS)/wineprefix

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=Debug \
	  -DCALVIX_FUZZ_RUNS=0 -DCALVIX_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(FUZZ) -j $(JOBS) --target fuzzers
	ctest --test-dir $(FUZZ) -L fuzz --verbose

format: deps
	git ls-files '*.cpp' '*.h' '*.inc' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
