# Two commands: `make run` builds the release and plays the programs; `make test` builds with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test through CTest. Both first
# install the Debian packages that are missing (tools/install-deps.sh).
#
# The build is kept quiet: CMake's configure messages go to configure.log in the build folder
# (shown when configuring fails), and with nothing to rebuild a build prints nothing but the
# line about optional libraries it was made without.
#
# `make web` builds the programs for the browser into build-web/site, `make serve` shows it on
# 127.0.0.1.
BUILD ?= build
TEST_BUILD ?= build-test
WEB_BUILD ?= build-web
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory

# $(call configure,FOLDER,CMAKE ARGUMENTS)
configure = mkdir -p $(1) && cmake -S . -B $(1) -DCMAKE_TARGET_MESSAGES=OFF $(2) >$(1)/configure.log 2>&1 \
	|| { cat $(1)/configure.log; exit 1; }

.PHONY: all run test build clean web serve

all: build

build:
	@tools/install-deps.sh build optional
	@$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF)
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@BUILD=$(BUILD) tools/showreel.sh

# With a browser build present, it is brought up to date first and the browser test runs too.
test:
	@tools/install-deps.sh build optional test
	@if [ -d $(WEB_BUILD)/site ]; then $(MAKE) web; fi
	@$(call configure,$(TEST_BUILD),-DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON \
	  -DVGA_WEB_SITE=$(abspath $(WEB_BUILD))/site)
	@cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

# The asset pack comes from the native build.
web: build
	@tools/install-deps.sh web
	BUILD=$(BUILD) WEB_BUILD=$(WEB_BUILD) JOBS=$(JOBS) web/build.sh

serve:
	@[ -f $(WEB_BUILD)/site/index.html ] || $(MAKE) --no-print-directory web
	@python3 web/serve.py $(WEB_BUILD)/site

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(WEB_BUILD)
