# Two commands: `make run` builds the release and plays the programs; `make test` builds with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test through CTest. Both first
# install the Debian packages that are missing (tools/install-deps.sh).
#
# The build is kept quiet: CMake's configure messages go to configure.log in the build folder
# (shown when configuring fails), and with nothing to rebuild a build prints nothing but the
# line about optional libraries it was made without.
#
# `make bench` times every program's frame against the limit kernels of its loops (bench/).
#
# `make web` builds the programs for the browser into build-web/site, `make serve` shows it on
# 127.0.0.1.
#
# `make docs` builds the API reference of the public headers (Doxygen) into build/docs/html.
#
# `make install PREFIX=DIR` installs the release build into DIR (default /usr/local; DESTDIR is
# honoured), `make uninstall PREFIX=DIR` removes what it put there; `make deb` makes the Debian
# package build-deb/vga-suite_VERSION_ARCH.deb and checks it with lintian.
#
# `make test-without-chafa` builds the terminal backend as a machine without libchafa has it
# (half blocks only) into build-nochafa and runs the terminal's tests there; CI runs it too. `make fuzz` runs every fuzz target (clang and libFuzzer) for FUZZ_SECONDS each on
# FUZZ_JOBS processes; `make fuzz-coverage` reports the lines of each reader its corpus reaches.
#
# `make test-cross ARCH=arm64` (or s390x) builds for that processor with Debian's cross compiler
# (cmake/toolchain-ARCH.cmake) into build-ARCH and runs there, under qemu-user, the tests labelled
# cross: the unit tests of the arithmetic, fixed point, file readers and rasteriser, the golden
# pictures, and the programs' runs, conversions and asset pack against the release build's.
BUILD ?= build
TEST_BUILD ?= build-test
WEB_BUILD ?= build-web
NOCHAFA_BUILD ?= build-nochafa
FUZZ_BUILD ?= build-fuzz
COVERAGE_BUILD ?= build-fuzz-coverage
ARCH ?= arm64
CROSS_BUILD ?= build-$(ARCH)
DEB_BUILD ?= build-deb
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(JOBS)
MAKEFLAGS += --no-print-directory

# $(call configure,FOLDER,CMAKE ARGUMENTS)
configure = mkdir -p $(1) && cmake -S . -B $(1) -DCMAKE_TARGET_MESSAGES=OFF $(2) >$(1)/configure.log 2>&1 \
	|| { cat $(1)/configure.log; exit 1; }

.PHONY: all run test test-without-chafa test-cross build bench clean web serve fuzz fuzz-coverage \
	docs install uninstall deb

all: build

build:
	@tools/install-deps.sh build optional
	@$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DVGA_WEB_SITE=$(abspath $(WEB_BUILD))/site)
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@BUILD=$(BUILD) tools/showreel.sh

# With a browser build present, it is brought up to date first and the browser test runs too.
test:
	@tools/install-deps.sh build optional test docs
	@if [ -d $(WEB_BUILD)/site ]; then $(MAKE) web; fi
	@$(call configure,$(TEST_BUILD),-DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON \
	  -DVGA_WEB_SITE=$(abspath $(WEB_BUILD))/site -DVGA_WEB_BUILD=$(abspath $(WEB_BUILD)))
	@cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# The browser site (and the browser build's package) goes with the rest when make web has built
# it.
install: build
	@cmake --install $(BUILD) --prefix $(abspath $(PREFIX))

uninstall:
	@packaging/uninstall.sh $(BUILD) $(abspath $(PREFIX))

# A release build of its own, configured for the prefix /usr as Debian's packages are (the
# libraries in lib/<multiarch>/). The browser site goes in when make web has built it, but not
# the browser build's package: its archives are wasm, no code of the package's architecture to
# hold in lib/<multiarch>/ (lintian: no-code-sections). lintian's warnings are shown; an error
# fails.
deb:
	@tools/install-deps.sh build optional packaging
	@$(call configure,$(DEB_BUILD),-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr -DVGA_WEB_SITE=$(abspath $(WEB_BUILD))/site -DVGA_WEB_BUILD=)
	@cmake --build $(DEB_BUILD) -j $(JOBS)
	@cd $(DEB_BUILD) && cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; exit 1; }
	@deb=$$(ls -t $(DEB_BUILD)/vga-suite_*.deb | head -1) && echo "$$deb" && \
	  lintian --fail-on error "$$deb"

# Only what the terminal's tests need is built.
test-without-chafa:
	@tools/install-deps.sh build test
	@$(call configure,$(NOCHAFA_BUILD),-DCMAKE_BUILD_TYPE=Debug -DCMAKE_DISABLE_FIND_PACKAGE_Chafa=ON)
	@cmake --build $(NOCHAFA_BUILD) -j $(JOBS) --target keyloop terminal_backend_test terminal_pixels_test
	cd $(NOCHAFA_BUILD) && ctest -R '^Terminal(Backend|Pixels)[.]' --output-on-failure -j $(JOBS)

# The release build is the reference the cross build's programs and tables are held against. The
# s390x libraries come unpacked into a sysroot (tools/packages.txt says why).
test-cross: build
	@[ -f cmake/toolchain-$(ARCH).cmake ] || \
	  { echo "ARCH=$(ARCH): there is no cmake/toolchain-$(ARCH).cmake" >&2; exit 2; }
	@tools/install-deps.sh build test cross $(if $(filter s390x,$(ARCH)),sysroot)
	@cmake --build $(BUILD) -j $(JOBS) --target tables
	@$(call configure,$(CROSS_BUILD),-DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/toolchain-$(ARCH).cmake) \
	  -DCMAKE_BUILD_TYPE=Release -DVGA_REFERENCE_BUILD=$(abspath $(BUILD)))
	@cmake --build $(CROSS_BUILD) -j $(JOBS)
	cd $(CROSS_BUILD) && ctest -L cross --output-on-failure --no-tests=error -j $(JOBS)

# The release build's programs timed against the limit kernels of their loops; the table goes to
# standard output and $(BUILD)/bench.json. BENCH_FLAGS go to the benchmark (--quick, --check).
# Then meshview's frame against its faces and the million-face import (Google Benchmark's own
# report), when the build has meshview.
bench:
	@tools/install-deps.sh build optional bench
	@$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF)
	@cmake --build $(BUILD) -j $(JOBS) --target bench
	@$(BUILD)/bin/vga_bench --json=$(abspath $(BUILD))/bench.json $(BENCH_FLAGS)
	@if [ -x $(BUILD)/bin/meshview_bench ]; then $(BUILD)/bin/meshview_bench; fi

# Doxygen over the public headers; a warning fails it, as it fails the tests.
docs:
	@tools/install-deps.sh build docs
	@$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF)
	@cmake --build $(BUILD) --target docs

# The asset pack comes from the native build.
web: build
	@tools/install-deps.sh web
	BUILD=$(BUILD) WEB_BUILD=$(WEB_BUILD) JOBS=$(JOBS) web/build.sh

serve:
	@[ -f $(WEB_BUILD)/site/index.html ] || $(MAKE) --no-print-directory web
	@python3 web/serve.py $(WEB_BUILD)/site

fuzz:
	@tools/install-deps.sh build optional fuzz
	@$(call configure,$(FUZZ_BUILD),-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
	  -DBUILD_TESTING=OFF -DFUZZ=ON)
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@FUZZ_BUILD=$(FUZZ_BUILD) FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) fuzz/run.sh

fuzz-coverage:
	@tools/install-deps.sh build optional fuzz
	@$(call configure,$(COVERAGE_BUILD),-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
	  -DBUILD_TESTING=OFF -DFUZZ_COVERAGE=ON)
	@cmake --build $(COVERAGE_BUILD) -j $(JOBS)
	@COVERAGE_BUILD=$(COVERAGE_BUILD) fuzz/coverage.sh

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(WEB_BUILD) $(NOCHAFA_BUILD) $(FUZZ_BUILD) $(COVERAGE_BUILD) \
	  build-arm64 build-s390x $(DEB_BUILD)
